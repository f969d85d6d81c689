/*
 * Picks the screen that fills the chat content area from the window state's content tab: welcome,
 * new conversation or open conversation. Converting an AIChatContent wraps its two entity handles
 * in a component whose callback calls render. There the message text input is fetched first and
 * handed to both conversation screens, so a draft carries over from one to the other.
 */
#include "vovud-ai-chat/chat_window/conversation/ai_chat_content.hpp"

#include "headless/component_element.hpp"
#include "headless/components/text_input/text_input_renderer.hpp"
#include "rizu/div.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/chat_window/conversation/conversation_section.hpp"
#include "vovud-ai-chat/chat_window/conversation/new_conversation_section.hpp"
#include "vovud-ai-chat/chat_window/conversation/welcome_section.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_content {

namespace content_detail {

using rizu::AnyElement;
using rizu::App;
using rizu::Entity;
using rizu::Window;

constexpr const char* type_path = "vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_content::AIChatContent";

AnyElement render(Window& window, App& app, const Entity<xmodels::AIChatWindowState>& window_state,
                  const Entity<AppState>& app_state)
{
    // The composer's text outlives every screen switch.
    auto text = headless::element_state_renderer<headless::TextInputRenderer>(
        rizu::ElementId("AIChatContent"), window, app, [&] { return headless::TextInputRenderer(window, app); },
        "message_text_area_renderer_entity");

    // A plain number rather than an enum class, so any value other than the two named cases takes
    // the default branch and shows the open conversation.
    const std::uint8_t tab = window_state.read(app).content_tab.read(app).value;
    auto screen = [&] {
        switch (tab) {
        case xmodels::AIChatContentTab::welcome:
            return welcome_section::WelcomeSection(window_state, app_state).into_any_element();
        case xmodels::AIChatContentTab::new_conversation:
            return new_conversation_section::new_conversation_section(text, window_state, app_state, window, app);
        default:
            return conversation_section::ConversationSection(text, window_state, app_state).into_any_element();
        }
    }();
    // Mirrors the switch above, fallback included. A new tab has to be added in both places, or
    // its screen is labelled ConversationScreen.
    const char* name = tab == xmodels::AIChatContentTab::welcome             ? "WelcomeScreen"
                       : tab == xmodels::AIChatContentTab::new_conversation ? "NewConversationScreen"
                                                                            : "ConversationScreen";
    return rizu::div()
        .debug_selector(name)
        .absolute()
        .inset_0()
        .flex()
        .flex_col()
        .child(std::move(screen))
        .into_any_element();
}

} // namespace content_detail

// Consumes the component: the handles move into the callback, which passes them to render by const
// reference and so still holds them afterwards.
rizu::AnyElement AIChatContent::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        content_detail::type_path,
        [window_state = std::move(m_window_state), app_state = std::move(m_app_state)](rizu::Window& window,
                                                                                        rizu::App& app) {
            return content_detail::render(window, app, window_state, app_state);
        }));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_content
