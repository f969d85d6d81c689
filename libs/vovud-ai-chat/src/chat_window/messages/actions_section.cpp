/*
 * Builds the row of icon buttons that belongs to a chat message. Which buttons appear, in what
 * order and whether they are enabled is decided by message_action_buttons; the code here turns
 * each entry into an icon, a tooltip and a click handler. Copy, bookmark, speech, regenerate and
 * stop act directly, while edit and delete open a drawer or a dialog through a popper. Handlers
 * capture ids and entities by value, since they run long after the message reference passed in has
 * gone. Speech runs on the async runtime, and its outcome is awaited on the foreground executor
 * just to be logged.
 */
#include "vovud-ai-chat/chat_window/messages/actions_section.hpp"

#include <functional>
#include <memory>

#include "ai/speech/speak_message.hpp"
#include "headless/components/tooltip/tooltip.hpp"
#include "rizu/div.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/messages/message_actions.hpp"
#include "vovud-ai-chat/chat_window/messages/message_overlays.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "xlog/log.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

namespace actions_section_detail {

using tabler_icons::TablerIcon;
using Click = std::function<void(rizu::Window&, rizu::App&)>;
using TooltipText = std::function<rizu::SharedString()>;

// Describes one button before it is built. An empty tooltip or click is allowed and means that
// bar_button attaches none.
struct BarButton {
    TablerIcon icon;
    // A function rather than a string, so that costly text is worked out when the tooltip is built
    // and not on each draw of the bar.
    TooltipText tooltip;
    // Controls both the disabled look and whether the click is attached at all.
    bool enabled = true;
    bool danger = false;
    Click click;
};

// A small ghost icon button of the bar; `id` keeps the buttons apart, as
// they are all made here.
vovud_ui::Button bar_button(const char* id, BarButton b)
{
    auto button = vovud_ui::Button()
                      .radius(theme::Radius::Full)
                      .child_svg(tabler_icons::tabler_icon(b.icon).size(rizu::Length(rizu::Pixels(16))).flex_none())
                      .variant(vovud_ui::ButtonVariant::Ghost)
                      .color_variant(b.danger ? theme::ColorVariant::Danger : theme::ColorVariant::Muted)
                      .disabled(!b.enabled);
    // The id is set by hand because buttons created at one place in the code would otherwise be
    // hard to tell apart; it must be unique within the row.
    button.base_mut().element_id = rizu::ElementId(id);
    if (b.tooltip)
        button.base_mut().tooltip_builder = rizu::TooltipBuilder{
            std::make_shared<rizu::UniqueFunction<rizu::AnyView(rizu::Window&, rizu::App&)>>(
                [text = std::move(b.tooltip)](rizu::Window&, rizu::App& app) {
                    return rizu::AnyView::from(headless::Tooltip::text(text(), app));
                }),
            false};
    // A disabled button gets no listener, so its action cannot run even if a click event reaches
    // it.
    if (b.click && b.enabled)
        button.base_mut().click_listeners.push_back(
            std::make_shared<rizu::UniqueFunction<void(const rizu::ClickEvent&, rizu::Window&, rizu::App&)>>(
                [click = std::move(b.click)](const rizu::ClickEvent&, rizu::Window& w, rizu::App& a) { click(w, a); }));
    return button;
}

float bar_space(rizu::App& app, std::size_t step)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->space[step - 1];
    return theme::space_scale(1.0f)[step - 1];
}

// Keeps just the pointer, so the text has to live as long as the program; the callers pass string
// literals.
TooltipText fixed(const char* text)
{
    return [text] { return rizu::SharedString::from_static(text); };
}

// The task and the location are taken by value, so both live in the coroutine's own frame while it
// is suspended. The location comes from the caller so that a logged error names the place that
// started the speech and not this helper.
rizu::Task<void> log_speech(rizu::Task<xstd::Result<void>> speaking, std::source_location at)
{
    auto awaited = std::move(speaking);
    rizu::log_err(co_await awaited, at);
}

} // namespace actions_section_detail

using namespace actions_section_detail;

// Does nothing without markdown. The speech task is given to the async runtime, and a second,
// detached task on the foreground executor waits for it; the caller gets no result, and a failure
// ends up in the log.
void speak_markdown(rizu::App& app, const rizu::Entity<ai::provider::Provider>& provider,
                    const std::optional<rizu::SharedString>& markdown)
{
    if (!markdown)
        return;
    const auto& global = app.global<xruntime::AsyncRuntime>();
    auto speaking = xruntime::spawn_runtime(app.background_executor(), global.runtime(),
                                            ai::speech::speak_message(global.shared(), *markdown, provider.read(app)));
    app.foreground_executor().spawn(log_speech(std::move(speaking), std::source_location::current())).detach();
}

rizu::AnyElement actions_section(const xmodels::Message& message, const std::optional<rizu::SharedString>& markdown,
                                 const rizu::Entity<ai::provider::Provider>& provider,
                                 const rizu::Entity<xmodels::AIChatWindowState>& window_state,
                                 const rizu::Entity<AppState>& app_state, rizu::Window&, rizu::App& app)
{
    // Copied out of the message because the handlers below must not hold on to the reference.
    const std::int64_t thread_id = message.thread_id;
    const std::int64_t id = message.id;
    // Wraps in narrow columns rather than cutting off the last buttons.
    auto row = rizu::div().flex().flex_row().flex_wrap().items_center().gap(
        rizu::DefiniteLength(rizu::Pixels(bar_space(app, 2))));
    for (const ActionButton& b : message_action_buttons(message.role, message.async_status, markdown.has_value())) {
        // Starts from the Copy icon with no tooltip, no danger colour and no click; each case
        // below replaces what it needs. The enabled flag comes straight from the list.
        BarButton button{TablerIcon::Copy, {}, b.enabled, false, {}};
        switch (b.action) {
        case MessageAction::Copy:
            button.tooltip = fixed("Copy");
            button.click = [markdown](rizu::Window&, rizu::App& app) { copy_markdown(app, markdown); };
            std::move(row).child(bar_button("Copy", std::move(button)).into_any_element());
            break;
        case MessageAction::Bookmark:
            // A message whose pinned flag is unset counts as not bookmarked and shows the outline
            // icon.
            button.icon = message.is_pinned.value_or(false) ? TablerIcon::BookmarkFilled : TablerIcon::Bookmark;
            button.tooltip = fixed("Bookmark");
            button.click = [window_state, thread_id, id](rizu::Window& w, rizu::App& app) {
                xmodels::message::change_bookmarked_message(app, window_state, thread_id, id);
                // Asks the window to draw again, so that the icon can follow the changed bookmark
                // state.
                w.refresh();
            };
            std::move(row).child(bar_button("Bookmark", std::move(button)).into_any_element());
            break;
        case MessageAction::Edit:
            button.icon = TablerIcon::Edit;
            button.tooltip = fixed("Edit");
            // No click is set on this button: the popper root around it does the opening, and the
            // drawer is created in the content callback with the ids captured here.
            std::move(row).child(
                vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer()
                    .child(bar_button("Edit", std::move(button)).into_any_element())
                    .content([window_state, thread_id, id](rizu::Window&, rizu::App& app) {
                        return std::optional(edit_message_drawer(window_state, thread_id, id, app));
                    })
                    .into_any_element());
            break;
        case MessageAction::Speak:
            button.icon = TablerIcon::Volume;
            button.tooltip = fixed("Speak");
            button.click = [markdown, provider](rizu::Window&, rizu::App& app) {
                speak_markdown(app, provider, markdown);
            };
            std::move(row).child(bar_button("Speak", std::move(button)).into_any_element());
            break;
        case MessageAction::Tokens:
            button.icon = TablerIcon::Calculator;
            // Starts building the encoder ahead of time, so that the first tooltip is less likely
            // to have to wait for it. Calling this on each draw is cheap, as the calls after the
            // first return at once.
            warm_token_encoder(app);
            // The count is made when the tooltip is shown, not while the row is drawn. Without
            // markdown there is nothing to count and the button has no tooltip.
            if (markdown)
                button.tooltip = [markdown] { return token_count_text(markdown->view()); };
            std::move(row).child(bar_button("Tokens", std::move(button)).into_any_element());
            break;
        case MessageAction::Regenerate:
            button.icon = TablerIcon::Refresh;
            button.tooltip = fixed("Regenerate message");
            button.click = [window_state, app_state, thread_id, id](rizu::Window&, rizu::App& app) {
                xerod::conversation::regenerate_message(app, window_state, app_state, thread_id, id);
            };
            std::move(row).child(bar_button("Regenerate", std::move(button)).into_any_element());
            break;
        case MessageAction::Stop:
            button.icon = TablerIcon::PlayerStopFilled;
            button.danger = true;
            button.tooltip = fixed("Stop generation");
            // Stop is enabled just while the message is awaiting, as set by
            // message_action_buttons; the refresh afterwards lets the row show the new state.
            button.click = [window_state, thread_id, id](rizu::Window& w, rizu::App& app) {
                xerod::conversation::stop_message(app, window_state, thread_id, id);
                w.refresh();
            };
            std::move(row).child(bar_button("Stop", std::move(button)).into_any_element());
            break;
        case MessageAction::Delete:
            button.icon = TablerIcon::Trash;
            button.danger = true;
            button.tooltip = fixed("Delete");
            // As with Edit, the popper opens the dialog. Nothing is deleted until the dialog's own
            // Delete button is pressed.
            std::move(row).child(
                vovud_ui::PopperRoot<vovud_ui::DialogContent>::center()
                    .child(bar_button("Delete", std::move(button)).into_any_element())
                    .content([window_state, thread_id, id](rizu::Window&, rizu::App& app) {
                        return std::optional(delete_message_dialog(window_state, thread_id, id, app));
                    })
                    .into_any_element());
            break;
        }
    }
    return std::move(row).into_any_element();
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
