/*
 * Builds the screen for starting a conversation: a greeting with the composer card centred over a
 * gap in it. The controls read and change the transient conversation and transient thread held by
 * the window state, and sending passes that state and the text input to start_conversation. The
 * card's height is computed from the message's rows and used twice, for the card's position and
 * for the greeting's gap, so the two have to come from the same function to stay aligned.
 */
#include "vovud-ai-chat/chat_window/conversation/new_conversation_section.hpp"

#include "../shared/keyed_element_state.hpp"
#include "rizu/div.hpp"
#include "rizu/window.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_controls.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_layout.hpp"
#include "vovud-ai-chat/chat_window/composer/thread_settings_drawer.hpp"
#include "vovud-ai-chat/chat_window/shared/actions.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::new_conversation_section {

namespace new_screen_detail {

using rizu::px;
using rizu::rems;
namespace controls = xconversation_input;

// Log target for the debug line in actions_row. It is spelled out by hand, so moving this code to
// another namespace does not change it.
constexpr std::string_view model_select_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::new_conversation_input_section::xcomponents::actions_section::"
    "xcomponents::provider_model_select";

// Looks up a step of the theme's spacing scale. Steps count from 1, so step 2 reads index 1, and
// step 0 is not allowed because the subtraction would wrap around.
float space(rizu::App& app, std::size_t step)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->space[step - 1];
    // Without a global theme the scale for factor 1 is used, so the screen can still be laid out.
    return theme::space_scale(1)[step - 1];
}

// Both the card's placement and the greeting's gap take their height from here; changing only one
// of them would let the heading and the card drift apart.
float card_height(const xmodels::AIChatWindowState& s)
{
    return conversation_input_section::composer_card_height(s.message_row_count, s.message_row_height);
}

std::string debug_text(const xmodels::TransientConversation& t)
{
    // Doubled braces print as single ones. The message is shown quoted and escaped inside
    // Some(...), or as None when there is no content, which keeps an empty message distinct from
    // an absent one.
    return fmt::format("TransientConversation {{ message_content: {}, is_web_search_enabled: {}, is_temporary: {}, "
                       "file_path_vec_entity: VecEntity {{ entity: {} }} }}",
                       t.message_content ? fmt::format("Some({:?})", t.message_content->view()) : "None",
                       t.is_web_search_enabled, t.is_temporary, t.file_path_vec_entity.entity.entity_id());
}

rizu::AnyElement actions_row(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                             const rizu::Entity<xmodels::AIChatWindowState>& state_entity,
                             const rizu::Entity<AppState>& app_state, const controls::CardBox& card, rizu::App& app)
{
    const auto& state = state_entity.read(app);
    // Copies of the entity handles, not of the data behind them: the click callbacks below keep
    // them and reach the live entities after this function has returned.
    const auto transient = state.transient_conversation;
    const auto thread = state.transient_thread;
    XLOG_DEBUG(model_select_target, "transient_conversation={}", debug_text(transient.read(app)));
    const auto& settings = thread.read(app);
    // Depends on the provider and model chosen for the thread, so it is worked out again on each
    // render and follows a change of model.
    const bool reasoning =
        controls::is_reasoning_supported(app, app_state, settings.provider_id, settings.model_id);
    const bool web = transient.read(app).is_web_search_enabled;
    return rizu::div()
        .flex()
        .flex_row()
        .items_center()
        .justify_center()
        .gap(rizu::DefiniteLength(px(space(app, 2))))
        .child(xthread::edit_thread::transient_model_select(state_entity, app_state, app))
        .child(xthread::edit_thread::transient_thread_settings_button(state_entity, app_state))
        .child(controls::reasoning_button(settings.reasoning_effort, reasoning,
                                          [thread](rizu::Window&, rizu::App& app) {
                                              // Steps on from the effort stored at the time of the
                                              // click, not from the one this row was drawn with,
                                              // so quick repeated clicks each advance it.
                                              thread.update(app, [](xmodels::TransientThread& t, auto&) {
                                                  t.reasoning_effort = xmodels::next_reasoning_effort(t.reasoning_effort);
                                              });
                                          }))
        .child(controls::quick_prompt_button(text_input, app_state, card, app))
        .child(controls::web_search_button(web,
                                           [transient](rizu::Window&, rizu::App& app) {
                                               // Flips the stored flag rather than writing the
                                               // negation of web, so two clicks before a redraw
                                               // cancel out as expected.
                                               transient.update(app, [](xmodels::TransientConversation& t, auto&) {
                                                   t.is_web_search_enabled = !t.is_web_search_enabled;
                                               });
                                           }))
        .into_any_element();
}

} // namespace new_screen_detail

using namespace new_screen_detail;

// Builds the composer layer from the transient state: an upper row with the temporary toggle and
// attachments, the text area, and a lower row of actions. It also takes the send action, so its
// handler sits on the element that encloses the whole card.
rizu::AnyElement new_conversation_input_section(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                                const rizu::Entity<xmodels::AIChatWindowState>& state_entity,
                                                const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                                rizu::App& app)
{
    const auto& state = state_entity.read(app);
    const float c = card_height(state);
    const float h = window.viewport_size().height.value;
    const auto transient = state.transient_conversation;
    const bool temporary = transient.read(app).is_temporary;
    // Captures handles by value because it runs after this function returns. The send button and
    // the key action share this one closure, which keeps both routes on the same
    // start_conversation call.
    auto send = [text_input, state_entity, app_state](rizu::Window&, rizu::App& app) {
        xerod::conversation::start_conversation(app, text_input, state_entity, app_state);
    };
    // Shared bounds kept in element state across renders. The card holder and the quick prompt
    // button receive the same pointer, so both work with one box.
    const auto card_box = keyed_element_state<controls::CardBox>(
        window, "ComposerCardBox", [] { return std::make_shared<rizu::Bounds<rizu::Pixels>>(); });

    auto top_row = rizu::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .w_full()
                       .gap(rizu::DefiniteLength(rems(0.5f)))
                       .child(controls::temporary_toggle(temporary,
                                                         [transient](rizu::Window&, rizu::App& app) {
                                                             // Changes the transient conversation only; the
                                                             // toggle reads the new value through temporary on
                                                             // the next render.
                                                             transient.update(app, [](xmodels::TransientConversation& t,
                                                                                      auto&) {
                                                                 t.is_temporary = !t.is_temporary;
                                                             });
                                                         }))
                       .child(controls::attachment_row(state_entity, app));
    // Justifying between pushes the actions to the left end and the send button to the right end
    // of the card.
    auto bottom_row = rizu::div()
                          .flex()
                          .flex_row()
                          .items_center()
                          .justify_between()
                          .w_full()
                          .gap(rizu::DefiniteLength(rems(1)))
                          .child(actions_row(text_input, state_entity, app_state, card_box, app))
                          .child(controls::send_button(send, window, app));
    auto card = rizu::div()
                    .debug_selector("ComposerCard")
                    .relative()
                    .flex()
                    .flex_col()
                    .items_start()
                    .w_full()
                    .rounded(rizu::AbsoluteLength(rems(1)))
                    .shadow(controls::medium_shadow())
                    .border_1()
                    .border_color(controls::border_color(app))
                    .bg(controls::background_color(app))
                    .p(rizu::DefiniteLength(rems(0.75f)))
                    .gap(rizu::DefiniteLength(rems(0.75f)))
                    .child(std::move(top_row))
                    .child(controls::message_text_area(text_input, state_entity, app))
                    .child(std::move(bottom_row))
                    .child(controls::toasts_keep_clear(state_entity, app));
    // Centres the card in the height below the title bar: with a 800 px viewport, a 40 px title
    // bar and a 160 px card, top is (800 - 40 - 160) / 2 = 300, leaving 300 px below as well. This
    // holds when the layer starts right under the title bar. No left edge is given, so the
    // parent's item centring places the card once the panel is wider than 32 rem.
    auto placement = controls::card_holder(rizu::div(), card_box)
                         .debug_selector("ComposerPlacement")
                         .absolute()
                         .top(rizu::Length(px((h - state.title_bar_height - c) / 2)))
                         .w_full()
                         .max_w(rizu::Length(rems(32)))
                         .h(rizu::Length(px(c)))
                         .p(rizu::DefiniteLength(px(space(app, 2))))
                         .flex()
                         .flex_col()
                         .items_center()
                         .justify_center()
                         .child(std::move(card));
    // Covers its layer, padding and all, as the open conversation's composer
    // covers its own: the card's top is then measured from the same edge on
    // both screens and does not jump when the conversation takes over.
    return rizu::div()
        .id(rizu::ElementId("NewConversationSection"))
        .key_context(rizu::KeyContext::parse("NewConversationInput"))
        .on_action<NewConversationInputSend>(
            [send, text_input](const NewConversationInputSend&, rizu::Window& w, rizu::App& a) {
                // Passes the text input along with the closure, unlike the button, which is given
                // the closure alone.
                controls::send_from_text(text_input, send, w, a);
            })
        .absolute()
        .inset_0()
        .flex()
        .flex_col()
        .items_center()
        .child(std::move(placement))
        .into_any_element();
}

// Stacks two layers over the same panel: the greeting, then the composer, which is added last so
// that it lies above. The greeting leaves a hole of the card's height rather than containing the
// card.
rizu::AnyElement new_conversation_section(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                          const rizu::Entity<xmodels::AIChatWindowState>& state_entity,
                                          const rizu::Entity<AppState>& app_state, rizu::Window& window,
                                          rizu::App& app)
{
    const float c = card_height(state_entity.read(app));
    rizu::Hsla rule = controls::border_color(app);
    // Works on a copy of the colour, so the heading's line is half as opaque as the card's border:
    // an alpha of 0.8 becomes 0.4 here while the card keeps 0.8.
    rule.a *= 0.5f;
    // Applied to the greeting column instead of the heading, so the heading and the blank row
    // below it take the same font and size.
    auto serif = [](rizu::Div d) {
        d.style().text.font_family = rizu::SharedString::from_static("IBM Plex Serif");
        d.style().text.font_size = rizu::AbsoluteLength(rems(2));
        d.style().text.white_space = rizu::WhiteSpace::Nowrap;
        return d;
    };
    auto heading = rizu::div()
                       .debug_selector("NewConversationHeading")
                       .flex()
                       .justify_center()
                       .px(rizu::DefiniteLength(px(space(app, 4))))
                       .border_widths(rizu::AbsoluteLength(px(0)))
                       .border_color(rule)
                       .child(rizu::SharedString::from_static("What can I help with?"));
    // Has to follow the chain that sets the widths to zero, which would otherwise clear this edge
    // too. What remains is a 1 px line under the heading.
    heading.style().border_widths.bottom = rizu::AbsoluteLength(px(1));
    // The blank row is about as tall as the heading, so the middle of the centred column falls in
    // the middle of the gap, where the card sits. With c at 160 the gap is 176, about 8 px clear
    // on either side. Dropping the blank row would move the heading down into the card.
    auto greeting = serif(rizu::div())
                        .absolute()
                        .inset_0()
                        .flex()
                        .flex_col()
                        .items_center()
                        .justify_center()
                        .gap(rizu::DefiniteLength(px(c + 16)))
                        .child(std::move(heading))
                        .child(rizu::div().child(rizu::SharedString::from_static(" ")));
    // Spans the panel like the greeting does, so both layers are centred against the same area.
    auto composer = rizu::div()
                        .id(rizu::ElementId::code_location())
                        .absolute()
                        .inset_0()
                        .w_full()
                        .py(rizu::DefiniteLength(rems(0.75f)))
                        .px(rizu::DefiniteLength(rems(1.25f)))
                        .child(new_conversation_input_section(text_input, state_entity, app_state, window, app));
    // Fills the content panel, as every screen of the content does.
    return rizu::div()
        .id(rizu::ElementId("NewConversationSection"))
        .absolute()
        .inset_0()
        .overflow_hidden()
        .child(std::move(greeting))
        .child(std::move(composer))
        .into_any_element();
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::new_conversation_section
