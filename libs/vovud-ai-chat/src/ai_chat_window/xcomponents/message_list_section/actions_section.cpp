/*
 * Builds a message's row of icon buttons and the work behind their clicks. The row asks
 * message_action_buttons which actions apply, fills one BarButton for each and has bar_button turn
 * it into an element, so the order and enabled state come from that list. Click handlers run long
 * after the row is built, so they capture ids, shared text and entity handles by value and look up
 * current state through the App they are given. Speech runs on the async runtime, and its result
 * comes back to a foreground task that logs a failure.
 */
#include "vovud-ai-chat/ai_chat_window/xcomponents/message_list_section/actions_section.hpp"

#include <functional>
#include <memory>

#include "ai/speech/speak_message.hpp"
#include "headless/components/tooltip/tooltip.hpp"
#include "rizu/div.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/ai_chat_window/xcomponents/message_list_section/message_actions.hpp"
#include "vovud-ai-chat/xerod/conversation.hpp"
#include "vovud-ai-chat/xmodels/store_operations.hpp"
#include "xlog/log.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

namespace actions_section_detail {

using tabler_icons::TablerIcon;
using Click = std::function<void(rizu::Window&, rizu::App&)>;
using TooltipText = std::function<rizu::SharedString()>;

// What one button needs before it becomes an element. An empty `tooltip` or `click` is allowed and
// means that no such handler is attached; `danger` only changes the colour.
struct BarButton {
    TablerIcon icon;
    TooltipText tooltip;
    bool enabled = true;
    bool danger = false;
    Click click;
};

// The theme is looked up on every build, so a changed theme shows the next time the row is built.
// Without a Theme global a fixed colour stands in, and the row can still be drawn.
rizu::Hsla muted_color(rizu::App& app)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->muted_scale().solid.step(11);
    return rizu::hsla_from_u32(0x60646cff);
}

rizu::Hsla danger_color(rizu::App& app)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->danger_scale().solid.step(11);
    return rizu::hsla_from_u32(0xce2c31ff);
}

// Handlers are attached only where the BarButton has them, and the pointer cursor comes with the
// click handler, so a button that does nothing on click doesn't show it.
rizu::AnyElement bar_button(rizu::ElementId id, BarButton b, rizu::App& app)
{
    auto color = b.danger ? danger_color(app) : muted_color(app);
    auto button = rizu::div()
                      .id(std::move(id))
                      .p(rizu::rems(0.25f))
                      .rounded(rizu::AbsoluteLength(rizu::Pixels(4)))
                      .text_color(color)
                      .child(tabler_icons::tabler_icon(b.icon).size(rizu::Length(rizu::rems(1))).into_any_element());
    // Leaves before any handler is attached: a disabled button is drawn at half opacity and has no
    // tooltip, no click and no pointer cursor, even when the BarButton carries them.
    if (!b.enabled)
        return std::move(button).opacity(0.5f).into_any_element();
    // The result of the chained call is dropped and `button` is used again below, which relies on
    // the builder methods changing the object they are called on. The click handler below and the
    // row in actions_section are built the same way.
    if (b.tooltip)
        std::move(button).tooltip([text = std::move(b.tooltip)](rizu::Window&, rizu::App& app) {
            // The text is made here, when the tooltip is built, not when the button is. A costly
            // text such as the token count is therefore not worked out for each drawn row.
            return rizu::AnyView::from(headless::Tooltip::text(text(), app));
        });
    if (b.click)
        std::move(button).cursor_pointer().on_click(
            [click = std::move(b.click)](const rizu::ClickEvent&, rizu::Window& w, rizu::App& a) { click(w, a); });
    return std::move(button).into_any_element();
}

// Keeps the pointer without copying the characters, so `text` must live as long as the program;
// pass string literals only.
TooltipText fixed(const char* text)
{
    return [text] { return rizu::SharedString::from_static(text); };
}

// Takes the task by value so that it lives in the coroutine's frame: the caller detaches this
// coroutine and returns, and a reference would be left dangling. `at` is handed in so that the log
// record names the place that started the speech, not this helper.
rizu::Task<void> log_speech(rizu::Task<xstd::Result<void>> speaking, std::source_location at)
{
    auto awaited = std::move(speaking);
    rizu::log_err(co_await awaited, at);
}

} // namespace actions_section_detail

using namespace actions_section_detail;

// No markdown means nothing to speak, and the call returns before it touches the runtime. The
// provider is read at the click, so a change made since the row was built is used.
void speak_markdown(rizu::App& app, const rizu::Entity<ai::provider::Provider>& provider,
                    const std::optional<rizu::SharedString>& markdown)
{
    if (!markdown)
        return;
    const auto& global = app.global<xruntime::AsyncRuntime>();
    auto speaking = xruntime::spawn_runtime(app.background_executor(), global.runtime(),
                                            ai::speech::speak_message(global.shared(), *markdown, provider.read(app)));
    // Nobody keeps this task, so it is detached to run on its own; the log record is the only sign
    // of a failed speech.
    app.foreground_executor().spawn(log_speech(std::move(speaking), std::source_location::current())).detach();
}

rizu::AnyElement actions_section(const xmodels::Message& message, const std::optional<rizu::SharedString>& markdown,
                                 const rizu::Entity<ai::provider::Provider>& provider,
                                 const rizu::Entity<xmodels::AIChatWindowState>& window_state,
                                 const rizu::Entity<AppState>& app_state, rizu::Window&, rizu::App& app)
{
    // Copied out because `message` is a reference good for this call only, while the handlers
    // below run later.
    const std::int64_t thread_id = message.thread_id;
    const std::int64_t id = message.id;
    auto row = rizu::div().flex().flex_row().gap(rizu::DefiniteLength(rizu::Pixels(8)));
    for (const ActionButton& b : message_action_buttons(message.role, message.async_status, markdown.has_value())) {
        // Starts from values each case overrides: the icon is already right for Copy, and a
        // tooltip or click left unset stays absent. Only `enabled` comes from the action list.
        BarButton button{TablerIcon::Copy, {}, b.enabled, false, {}};
        switch (b.action) {
        case MessageAction::Copy:
            button.tooltip = fixed("Copy");
            button.click = [markdown](rizu::Window&, rizu::App& app) { copy_markdown(app, markdown); };
            std::move(row).child(bar_button(rizu::ElementId("Copy"), std::move(button), app));
            break;
        case MessageAction::Bookmark:
            // An unset pin counts as not pinned, as the store writes NULL for a message without a
            // bookmark.
            button.icon = message.is_pinned.value_or(false) ? TablerIcon::BookmarkFilled : TablerIcon::Bookmark;
            button.tooltip = fixed("Bookmark");
            button.click = [window_state, thread_id, id](rizu::Window& w, rizu::App& app) {
                xmodels::message::change_bookmarked_message(app, window_state, thread_id, id);
                // The icon was chosen while the row was built, so the window has to draw again to
                // show the new bookmark state.
                w.refresh();
            };
            std::move(row).child(bar_button(rizu::ElementId("Bookmark"), std::move(button), app));
            break;
        case MessageAction::Edit:
            button.icon = TablerIcon::Edit;
            button.tooltip = fixed("Edit");
            std::move(row).child(bar_button(rizu::ElementId("Edit"), std::move(button), app));
            break;
        case MessageAction::Speak:
            button.icon = TablerIcon::Volume;
            button.tooltip = fixed("Speak");
            button.click = [markdown, provider](rizu::Window&, rizu::App& app) {
                speak_markdown(app, provider, markdown);
            };
            std::move(row).child(bar_button(rizu::ElementId("Speak"), std::move(button), app));
            break;
        case MessageAction::Tokens:
            button.icon = TablerIcon::Calculator;
            // Without markdown there is nothing to count and the button gets no tooltip. Otherwise
            // the lambda holds its own copy of the shared string and counts when the tooltip is
            // shown.
            if (markdown)
                button.tooltip = [markdown] { return token_count_text(markdown->view()); };
            std::move(row).child(bar_button(rizu::ElementId("Tokens"), std::move(button), app));
            break;
        case MessageAction::Regenerate:
            button.icon = TablerIcon::Refresh;
            button.tooltip = fixed("Regenerate message");
            // Needs `app_state` besides the window state, unlike the bookmark and stop handlers,
            // because regenerate_message takes both.
            button.click = [window_state, app_state, thread_id, id](rizu::Window&, rizu::App& app) {
                xerod::conversation::regenerate_message(app, window_state, app_state, thread_id, id);
            };
            std::move(row).child(bar_button(rizu::ElementId("Regenerate"), std::move(button), app));
            break;
        case MessageAction::Stop:
            button.icon = TablerIcon::PlayerStopFilled;
            button.danger = true;
            button.tooltip = fixed("Stop generation");
            button.click = [window_state, thread_id, id](rizu::Window& w, rizu::App& app) {
                xerod::conversation::stop_message(app, window_state, thread_id, id);
                w.refresh();
            };
            std::move(row).child(bar_button(rizu::ElementId("Stop"), std::move(button), app));
            break;
        case MessageAction::Delete:
            button.icon = TablerIcon::Trash;
            button.danger = true;
            button.tooltip = fixed("Delete");
            std::move(row).child(bar_button(rizu::ElementId("Delete"), std::move(button), app));
            break;
        }
    }
    // An empty action list still gives a valid element: a row without children.
    return std::move(row).into_any_element();
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
