/*
 * Builds the elements of one chat message: a user bubble against the right edge, or an assistant
 * column over the full width. Each view wraps itself in a component element whose closure hands
 * the view to its render function. That function enters the view's element id, fetches the rich
 * text renderer kept under it, computes the markdown and stacks text, status and action buttons.
 * Parsing is not done here: a subscription made by message_rich_text_state feeds the renderer when
 * the message notifies, so the state has to be fetched inside the element id.
 */
#include "vovud-ai-chat/chat_window/messages/message_views.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "headless/component_element.hpp"
#include "headless/components/async_pattern/async_pattern.hpp"
#include "headless/components/tooltip/tooltip.hpp"
#include "headless/rich_text/rich_text.hpp"
#include "kit-common/kit.hpp"
#include "rizu/div.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/messages/actions_section.hpp"
#include "vovud-ai-chat/chat_window/messages/message_rich_text.hpp"
#include "vovud-ui/components/rich_text/rich_text.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

namespace message_views_detail {

using xmodels::AsyncStatus;

constexpr const char* user_type_path =
    "vovud_ai_chat::ai_chat_window::xcomponents::message_list_section::user_message::user_message::UserMessage";
constexpr const char* assistant_type_path = "vovud_ai_chat::ai_chat_window::xcomponents::message_list_section::"
                                            "assistant_message::assistant_message::AssistantMessage";
// The targets must stay string literals: message_rich_text_state stores the view in a long-lived
// observer, which would dangle on a temporary string.
constexpr std::string_view user_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::message_list_section::user_message::user_message";
constexpr std::string_view assistant_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::message_list_section::assistant_message::assistant_message";

// Steps count from 1, so step 1 reads index 0 and step 2 index 1. Never pass 0: the unsigned
// subtraction would wrap round and read far outside the scale.
float view_space(rizu::App& app, std::size_t step)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->space[step - 1];
    // With no theme installed, the default scale at factor 1 keeps the spacing usable.
    return theme::space_scale(1.0f)[step - 1];
}

// The user's bubble: a faint primary border in the Brisel look, the accent's
// third alpha step as its fill in the Radix look.
rizu::Div view_bubble(rizu::Div bubble, rizu::App& app)
{
    const auto* t = app.try_global<theme::Theme>();
    // Without a theme the bubble keeps just the padding and rounding its caller gave it.
    if (!t)
        return bubble;
    if (t->variant == theme::ThemeVariant::BriselUI) {
        rizu::Hsla border = t->polychromy().base.primary;
        // Scales the colour's own alpha instead of setting it, so an opaque primary ends at 0.1
        // and one at 0.5 ends at 0.05.
        border.a *= 0.1f;
        bubble.style().corner_superellipse = 0.5f;
        return std::move(bubble).border_1().border_color(border);
    }
    return std::move(bubble).bg(t->radix.accent_hue().scales.alpha.step(3));
}

rizu::Hsla view_danger(rizu::App& app)
{
    // The failure mark and its words share this colour; the fixed value below serves when there is
    // no theme global.
    if (const auto* t = app.try_global<theme::Theme>())
        return t->danger_scale().solid.step(11);
    return rizu::hsla_from_u32(0xce2c31ff);
}

// A failed reply says why in its own place: the alert mark and the failure
// on one line, cut with an ellipsis; the whole text in its tooltip.
rizu::AnyElement view_failure(const xmodels::Message& m, rizu::App& app)
{
    auto mark = rizu::div()
                    .id(rizu::ElementId("ErroredMark"))
                    .debug_selector(fmt::format("errored-{}", m.id))
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(rizu::DefiniteLength(rizu::Pixels(view_space(app, 2))))
                    .max_w(rizu::Length(rizu::DefiniteLength::fraction(1.0f)))
                    .text_color(view_danger(app))
                    .child(tabler_icons::tabler_icon(tabler_icons::TablerIcon::AlertCircle)
                               .size(rizu::Length(rizu::rems(1)))
                               .flex_none()
                               .into_any_element());
    // A reply can fail without a reason given; then the icon stands alone, with no words and no
    // tooltip.
    if (!m.failure)
        return std::move(mark).into_any_element();
    // The zero minimum width lets the words shrink below their natural length inside the flex row.
    // Without it a long failure would push past the row instead of being cut.
    rizu::Div words = rizu::div().debug_selector(fmt::format("failure-{}", m.id)).min_w(rizu::Length(rizu::Pixels(0)));
    words.style() = kit_common::truncate(std::move(words.style()));
    std::move(mark).child(std::move(words).child(*m.failure).into_any_element());
    // The closure keeps its own copy of the text, because it runs on a later hover, when the
    // message this function was given by reference may be gone.
    std::move(mark).tooltip([text = *m.failure](rizu::Window&, rizu::App& app) {
        return rizu::AnyView::from(headless::Tooltip::text(text, app));
    });
    return std::move(mark).into_any_element();
}

using headless::rich_text::RichTextRenderer;

// The fixed id "RichText" can be the same in each message, since the row around it carries the
// message's own id.
rizu::AnyElement view_markdown(const rizu::SharedString& markdown, const rizu::Entity<RichTextRenderer>& renderer)
{
    return vovud_ui::RichText::markdown(rizu::SharedString::from_static("RichText"), markdown)
        .renderer(renderer)
        .into_any_element();
}

rizu::AnyElement render_user(UserMessage self, rizu::Window& window, rizu::App& app)
{
    // Keyed state is stored under the current element-id path, so this scope is what gives each
    // message its own renderer and subscription. Outside it, messages would share one.
    return window.with_element_id(self.id, [&] {
        const xmodels::Message& m = self.inputs.message;
        // Fetched before the content is looked at, so a message that has no text yet is already
        // observed when its first text arrives.
        const auto renderer = message_rich_text_state(self.inputs.entity, user_target, window, app);
        auto markdown = message_markdown(m);
        XLOG_DEBUG(user_target, "message_id={}, content_md={}", m.id, debug_markdown(markdown));

        auto bubble = view_bubble(rizu::div().p(rizu::rems(1)).rounded(rizu::AbsoluteLength(rizu::rems(1))), app);
        // Content may be missing; the padded bubble is still drawn, but empty.
        if (markdown)
            std::move(bubble).child(view_markdown(*markdown, renderer));

        // Shown under the pointer, and while the keyboard is on one of its
        // buttons: unseen, they stay tab stops, drawn see-through.
        auto actions = rizu::div()
                           .id(rizu::ElementId("actions_section"))
                           .focusable()
                           .flex()
                           .direction(rizu::FlexDirection::RowReverse)
                           .opacity(0)
                           .group_hover(rizu::SharedString::from_static("UserMessage"),
                                        [](rizu::StyleBuilder s) { return std::move(s).opacity(1); })
                           .focus_within([](rizu::StyleBuilder s) { return std::move(s).opacity(1); })
                           .child(actions_section(m, markdown, self.inputs.provider, self.inputs.window_state,
                                                  self.inputs.app_state, window, app));

        // The group name has to match the one in group_hover above, or hovering the row would no
        // longer reveal the buttons. The reversed row puts the column on the right, at most 0.7 of
        // the width: 560 pixels in a row of 800.
        return rizu::div()
            .id(rizu::ElementId(static_cast<std::uint64_t>(m.id)))
            .debug_selector(fmt::format("message-{}", m.id))
            .group(rizu::SharedString::from_static("UserMessage"))
            .w_full()
            .flex()
            .direction(rizu::FlexDirection::RowReverse)
            .child(rizu::div()
                       .flex()
                       .flex_col()
                       .max_w(rizu::Length(rizu::DefiniteLength::fraction(0.7f)))
                       .gap(rizu::DefiniteLength(rizu::Pixels(view_space(app, 1))))
                       .child(std::move(bubble))
                       .child(std::move(actions)))
            .into_any_element();
    });
}

// A probe installed by the benches hears of every build of an ended reply.
void report_ended_reply(const xmodels::Message& m, rizu::App& app)
{
    // Other states, such as a reply still awaited, are not reported.
    if (m.async_status != AsyncStatus::Succeeded && m.async_status != AsyncStatus::Errored)
        return;
    // The probe global and its callback are both optional, so each is checked before the call.
    if (auto* probe = app.try_global<EndedReplyProbe>(); probe && probe->built)
        probe->built(m.id);
}

rizu::AnyElement render_assistant(AssistantMessage self, rizu::Window& window, rizu::App& app)
{
    return window.with_element_id(self.id, [&] {
        const xmodels::Message& m = self.inputs.message;
        const auto renderer = message_rich_text_state(self.inputs.entity, assistant_target, window, app);
        // Called on each build, not once per reply, so the probe can count rebuilds of the same
        // message id.
        report_ended_reply(m, app);
        auto markdown = message_markdown(m);
        XLOG_DEBUG(assistant_target, "message_id={}, markdown={}", m.id, debug_markdown(markdown));

        // No automatic minimum width: it would lay the whole reply out at
        // its narrowest (a long code block wrapped to a few characters a
        // row) every frame, only to learn it fits.
        auto column = rizu::div()
                          .flex()
                          .flex_col()
                          .w_full()
                          .min_w(rizu::Length(rizu::Pixels(0)))
                          .py(rizu::rems(0.5f))
                          .px(rizu::rems(1))
                          .gap(rizu::DefiniteLength(rizu::Pixels(view_space(app, 1))));
        // Text and status are tested separately: an awaited reply can show what has arrived above
        // the spinner, and a failed one keeps its partial text above the failure.
        if (markdown)
            std::move(column).child(view_markdown(*markdown, renderer));
        if (m.async_status == AsyncStatus::Awaiting)
            std::move(column).child(
                rizu::div()
                    .debug_selector(fmt::format("spinner-{}", m.id))
                    .child(headless::AsyncPattern{.frames = headless::braille_spinner_frames()}.into_any_element()));
        if (m.async_status == AsyncStatus::Errored)
            std::move(column).child(view_failure(m, app));
        // Added last so the buttons sit below the text and any status. Unlike the user's, they are
        // not hidden until hovered.
        std::move(column).child(actions_section(m, markdown, self.inputs.provider, self.inputs.window_state,
                                                         self.inputs.app_state, window, app));
        return rizu::div()
            .id(rizu::ElementId(static_cast<std::uint64_t>(m.id)))
            .debug_selector(fmt::format("message-{}", m.id))
            .flex()
            .flex_row()
            .w_full()
            .child(std::move(column))
            .into_any_element();
    });
}


} // namespace message_views_detail

using namespace message_views_detail;

rizu::AnyElement UserMessage::into_any_element() &&
{
    // The closure owns the view and moves it out when called, so it can render once; a second call
    // would find a moved-from view.
    return rizu::AnyElement::from(headless::ComponentElement(
        user_type_path, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            return render_user(std::move(self), window, app);
        }));
}

rizu::AnyElement AssistantMessage::into_any_element() &&
{
    // Single use as well, for the same reason as the user's closure.
    return rizu::AnyElement::from(headless::ComponentElement(
        assistant_type_path, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            return render_assistant(std::move(self), window, app);
        }));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
