/*
 * Assembles the composer in two arrangements: a horizontal band with a card that slides from the
 * middle of the window to its bottom, and a vertical panel with the controls above the text. Both
 * bundle their entities in Handles and share the same top actions, bottom actions, text area and
 * send action. In the horizontal one an animator steps through three entrance positions, writing
 * offset, width and border color into InputSection, which then builds the band from them. The
 * card's bounds are recorded in a shared box that the quick prompt menu uses as its anchor.
 */
#include "vovud-ai-chat/chat_window/composer/conversation_input_section.hpp"

#include "../shared/keyed_element_state.hpp"
#include "headless/components/animator/animator.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_controls.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_layout.hpp"
#include "vovud-ai-chat/chat_window/composer/thread_settings_drawer.hpp"
#include "vovud-ai-chat/chat_window/shared/actions.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section {

namespace composer_detail {

using rizu::Entity;
using rizu::px;
using rizu::rems;
using tabler_icons::TablerIcon;
namespace controls = xconversation_input;
namespace edit = xthread::edit_thread;

constexpr std::string_view model_select_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section::xcomponents::provider_model_select";

rizu::SharedString tabler_path(TablerIcon icon) { return rizu::SharedString(tabler_icons::tabler_icon_asset_path(icon)); }

// Keeps an unset id apart from an empty one in the log: an unset id prints as None, an empty one
// as Some("").
std::string debug_id(const std::optional<rizu::SharedString>& id)
{
    return id ? fmt::format("Some({:?})", id->view()) : std::string("None");
}

// What both arrangements hand their pieces. The attached files are the
// composer's list, taken once: every key changes the record that holds it.
struct Handles {
    Entity<xmodels::TextInputRenderer> text_input;
    Entity<xmodels::AIChatWindowState> state;
    Entity<AppState> app_state;
    xmodels::VecEntity<xmodels::AttachedFile> files;
    // Kept in element state: the rows' cached views hold the same box.
    controls::CardBox card;

    static Handles of(const Entity<xmodels::TextInputRenderer>& text_input,
                      const Entity<xmodels::AIChatWindowState>& state, const Entity<AppState>& app_state,
                      rizu::Window& window, rizu::App& app)
    {
        // The attachment list is fetched here, outside the cached rows, so the rows don't have to
        // read the transient conversation to find it.
        return {text_input, state, app_state, state.read(app).transient_conversation.read(app).file_path_vec_entity,
                keyed_element_state<controls::CardBox>(
                    window, "ComposerCardBox", [] { return std::make_shared<rizu::Bounds<rizu::Pixels>>(); })};
    }

    controls::Handler send() const
    {
        // Captures a copy of the whole struct, so the handler stays valid after the Handles it was
        // made from is gone.
        return [h = *this](rizu::Window&, rizu::App& app) {
            xerod::conversation::send_handler(app, h.state, h.text_input, h.app_state);
        };
    }
};

// The row shared by both arrangements: layout toggle, temporary toggle and attachments. It reads
// the layout and the conversation, so a change to either is what calls for drawing it again.
rizu::AnyElement top_actions(const Handles& h, rizu::App& app)
{
    const auto& state = h.state.read(app);
    const auto layout = state.conversation_section_layout;
    const bool horizontal = layout.read(app).value == xmodels::ConversationSectionLayout::horizontal;
    const auto& conversation = state.conversation.read(app);
    const bool temporary = conversation.is_temporary;
    const std::int64_t id = conversation.id;
    // Icon and tooltip both show the layout a click would switch to, not the present one.
    auto toggle = controls::icon_button(controls::IconButton{
        .icon = tabler_path(horizontal ? TablerIcon::LayoutSidebarRight : TablerIcon::LayoutBottombar),
        .tooltip = rizu::SharedString(horizontal ? "Switch to vertical layout" : "Switch to horizontal layout"),
        .on_click =
            [layout](rizu::Window&, rizu::App& app) {
                layout.update(app, [](xmodels::ConversationSectionLayout& l,
                                      rizu::Context<xmodels::ConversationSectionLayout>& cx) {
                    // Flips the value found at the time of the click instead of the one captured
                    // when drawing, so two quick clicks return to the starting layout even if no
                    // draw came between them.
                    l.value = l.value == xmodels::ConversationSectionLayout::horizontal
                                  ? xmodels::ConversationSectionLayout::vertical
                                  : xmodels::ConversationSectionLayout::horizontal;
                    // The views that chose their arrangement from this entity learn of the switch
                    // through this call.
                    cx.notify();
                });
            },
        .selector = "LayoutToggle",
    });
    return rizu::div()
        .flex()
        .flex_row()
        .items_center()
        .w_full()
        .gap(rizu::DefiniteLength(rems(0.5f)))
        .child(std::move(toggle))
        .child(controls::temporary_toggle(temporary,
                                          [state = h.state, id, temporary](rizu::Window&, rizu::App& app) {
                                              // Passes the value as it was drawn, not its
                                              // opposite. The id is captured too, so the click
                                              // applies to the conversation the button was drawn
                                              // for.
                                              xmodels::conversation::update_conversation_is_temporary(app, state, id,
                                                                                                      temporary);
                                          }))
        .child(controls::attachment_row(h.state, h.files, app))
        .into_any_element();
}

// The model, thread settings and reasoning controls act on a single thread, so they appear just
// when there is exactly one. Quick prompts and web search concern the whole conversation and are
// shown in either case.
rizu::AnyElement actions(const Handles& h, rizu::App& app)
{
    const auto& state = h.state.read(app);
    const auto& conversation = state.conversation.read(app);
    auto row = rizu::div().flex().flex_row().items_center().justify_center().gap(rizu::DefiniteLength(rems(0.5f)));
    // A copy of the list, so the handles in it don't depend on the entity staying unchanged while
    // the controls are built.
    const auto threads = conversation.thread_vec_entity.read(app);
    // An id of 0 leaves the thread controls out even with one thread present. A conversation with
    // two threads leaves them out as well, since one button couldn't stand for both.
    if (conversation.id != 0 && threads.size() == 1) {
        const auto thread = threads.front();
        const auto& t = thread.read(app);
        XLOG_DEBUG(model_select_target, "provider_id={}, model_id={}", debug_id(t.provider_id), debug_id(t.model_id));
        const bool reasoning = controls::is_reasoning_supported(app, h.app_state, t.provider_id, t.model_id);
        (void)std::move(row)
                  .child(edit::composer_model_select(h.state, h.app_state, t.id, app))
                  .child(edit::thread_settings_button(h.state, h.app_state, t.id))
                  .child(controls::reasoning_button(t.reasoning_effort, reasoning,
                                                    [thread](rizu::Window&, rizu::App& app) {
                                                        // Captures the thread's handle rather than its
                                                        // effort, so the step starts from the value the
                                                        // thread has when clicked.
                                                        xmodels::thread::step_reasoning_effort(app, thread);
                                                    }));
    }
    const bool web = conversation.is_web_search_enabled;
    return std::move(row)
        .child(controls::quick_prompt_button(h.text_input, h.app_state, h.card, app))
        .child(controls::web_search_button(web,
                                           [state = h.state, id = conversation.id, web](rizu::Window&, rizu::App& app) {
                                               // As with the temporary toggle, the drawn value and
                                               // the conversation id are what the call receives.
                                               xmodels::conversation::update_conversation_is_web_search_enabled(
                                                   app, state, id, web);
                                           }))
        .into_any_element();
}

// The card's two rows of controls as views of their own, cached at the
// height they drew at: they render again only for what they read (the
// conversation, its thread, the layout, the attachments, a button's hover),
// so a key typed into the text area between them replays them.
struct ComposerTopRow {
    Handles handles;
    // Takes its context from the handles alone. Whatever top_actions reads through cx.app is what
    // this view depends on, so a read added there of something that changes with typing would undo
    // the caching.
    rizu::AnyElement render(rizu::Window&, rizu::Context<ComposerTopRow>& cx) { return top_actions(handles, cx.app); }
};

struct ComposerBottomRow {
    Handles handles;
    rizu::AnyElement render(rizu::Window& window, rizu::Context<ComposerBottomRow>& cx)
    {
        // The send button sits here rather than in actions, because the vertical arrangement uses
        // actions too but places its send button over the text.
        return rizu::div()
            .flex()
            .flex_row()
            .items_center()
            .justify_between()
            .w_full()
            .gap(rizu::DefiniteLength(rems(1)))
            .child(actions(handles, cx.app))
            .child(controls::send_button(handles.send(), window, cx.app))
            .into_any_element();
    }
};

// Row must be constructible from a Handles and have a render method. The two callers pass
// different keys, so that each row keeps its own entity, and with it its cached drawing, from one
// frame to the next.
template <typename Row>
rizu::AnyElement cached_row(const char* key, const Handles& handles, rizu::Window& window, rizu::App& app)
{
    auto row = window.use_state_entity<Row>(rizu::ElementId(rizu::SharedString::from_static(key)), app,
                                            [&] { return Row{handles}; });
    rizu::StyleRefinement wide;
    wide.size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    // Without this the flex column could squeeze the row when the card runs short of room, and the
    // row would no longer match the height it was cached at.
    wide.flex_shrink = 0.0f;
    return rizu::AnyView::from(row).cached_at_drawn_height(std::move(wide)).into_any_element();
}

// The band and its card, placed by the entrance animation's current values.
struct InputSection {
    Handles handles;
    // Distance in pixels from the top of the containing section to the band. The scenes overwrite
    // it as the animation runs.
    float top = 0;
    // Starts at 32, the width entrance_frame gives for the middle position, and grows to 48 on the
    // way to the bottom.
    float max_width_rem = 32;
    // The theme's border color with the alpha replaced by the entrance's border alpha, so the line
    // is invisible until the last step.
    rizu::Hsla border_color;

    // Callable on an expiring section only, because the section is moved into the closure that
    // draws it.
    rizu::AnyElement into_any_element() &&;
};

rizu::AnyElement InputSection::into_any_element() &&
{
    // Built at paint time from the values the animation set this frame; the
    // app is reached through the window's current update.
    return rizu::AnyElement::from(headless::ComponentElement(
        rizu::SharedString::from_static("InputSection"), [self = std::move(*this)](rizu::Window& window, rizu::App& app) {
            const auto& state = self.handles.state.read(app);
            // The same formula entrance_scene uses for the band's top. The two must agree: the top
            // is the viewport height less the title bar and this height, so a different value here
            // would leave a gap below the card or push it past the edge.
            const float c = composer_card_height(state.message_row_count, state.message_row_height);
            // The text area lies between the two cached rows and is itself not cached, so it is
            // the part that is built again as the text changes.
            auto card = app.global<theme::Theme>()
                            .rounded(rizu::div())
                            .debug_selector("ComposerCard")
                            .relative()
                            .flex()
                            .flex_col()
                            .items_start()
                            .w_full()
                            .shadow(controls::medium_shadow())
                            .border_1()
                            .border_color(controls::border_color(app))
                            .bg(controls::background_color(app))
                            .p(rizu::DefiniteLength(rems(0.75f)))
                            .gap(rizu::DefiniteLength(rems(0.75f)))
                            .child(cached_row<ComposerTopRow>("ComposerTopRow", self.handles, window, app))
                            .child(controls::message_text_area(self.handles.text_input, self.handles.state, app))
                            .child(cached_row<ComposerBottomRow>("ComposerBottomRow", self.handles, window, app))
                            .child(controls::toasts_keep_clear(self.handles.state, app));
            // The card has to stay the first child of this holder, since card_holder records the
            // bounds of the first child and the quick prompt menu is attached to them.
            auto box = controls::card_holder(rizu::div(), self.handles.card)
                           .flex()
                           .flex_col()
                           .items_center()
                           .justify_center()
                           .w_full()
                           .max_w(rizu::Length(rems(self.max_width_rem)))
                           .h(rizu::Length(px(c)))
                           .px(rizu::DefiniteLength(px(app.global<theme::Theme>().space[1])))
                           .child(std::move(card));
            // The top border is a line over the band rather than a border, so
            // the card's box starts at the band's top, where the new-conversation
            // screen's card stood.
            auto border = rizu::div()
                              .absolute()
                              .top(rizu::Length(px(0)))
                              .left(rizu::Length(px(0)))
                              .right(rizu::Length(px(0)))
                              .h(rizu::Length(px(1)))
                              .bg(self.border_color);
            // The top moves while the bottom stays pinned at 0, so the band grows shorter as it
            // slides down and its background covers whatever lies behind it. The border is added
            // after the box so that it is painted over it.
            return rizu::div()
                .debug_selector("ComposerBand")
                .absolute()
                .top(rizu::Length(px(self.top)))
                .left(rizu::Length(px(0)))
                .right(rizu::Length(px(0)))
                .bottom(rizu::Length(px(0)))
                .w_full()
                .flex()
                .flex_col()
                .items_center()
                .justify_start()
                .bg(controls::background_color(app))
                .child(std::move(box))
                .child(std::move(border))
                .into_any_element();
        }));
}

using Animator = headless::Animator<EntranceAnimatorStep, InputSection>;
using Scene = headless::AnimatorScene<InputSection>;

// Ties one entrance step to a duration and to the function that turns progress into the section's
// values. A step without a duration, such as the middle position, has nothing to run through:
// entrance_frame ignores progress there.
Scene entrance_scene(EntranceAnimatorStep step, std::optional<rizu::Duration> duration)
{
    Scene scene;
    scene.duration = duration;
    scene.on_animate = std::make_shared<const std::function<void(InputSection&, float, rizu::Window&, rizu::App&)>>(
        [step](InputSection& section, float progress, rizu::Window& window, rizu::App& app) {
            // State and viewport are read on each call instead of being captured, so the position
            // follows a resized window or a growing message. At the bottom position, one more row
            // of 24 px puts the top 24 px higher.
            const auto& state = section.handles.state.read(app);
            const float c = composer_card_height(state.message_row_count, state.message_row_height);
            const EntranceFrame frame =
                entrance_frame(step, progress, window.viewport_size().height.value, c);
            section.top = frame.top;
            section.max_width_rem = frame.max_width_rem;
            // The color has to be set first, because this assignment also overwrites the alpha
            // that the next line puts in.
            section.border_color = controls::border_color(app);
            section.border_color.a = frame.border_alpha;
        });
    return scene;
}

} // namespace composer_detail

using namespace composer_detail;

// The horizontal arrangement. It covers its parent with an absolute, clipped layer and lets the
// animator place the band within it. The parent therefore has to be positioned and to have a size
// of its own.
rizu::AnyElement conversation_input_section(const Entity<xmodels::TextInputRenderer>& text_input,
                                            const Entity<xmodels::AIChatWindowState>& state,
                                            const Entity<AppState>& app_state, rizu::Window& window, rizu::App& app)
{
    const Handles handles = Handles::of(text_input, state, app_state, window, app);
    Animator animator(rizu::ElementId::code_location());
    // Offset, width and color keep their defaults here, since the scenes fill them in.
    animator.child = InputSection{.handles = handles};
    animator.initial_step = EntranceAnimatorStep::EntrancePositionMiddle;
    animator.advance = true;
    animator.next_step = std::make_shared<const std::function<std::optional<EntranceAnimatorStep>(
        EntranceAnimatorStep, rizu::App&)>>([](EntranceAnimatorStep step, rizu::App&) -> std::optional<EntranceAnimatorStep> {
        // The chain is middle, bottom, border, and nullopt then ends it, so the entrance doesn't
        // loop.
        switch (step) {
        case EntranceAnimatorStep::EntrancePositionMiddle: return EntranceAnimatorStep::EntrancePositionBottom;
        case EntranceAnimatorStep::EntrancePositionBottom: return EntranceAnimatorStep::EntranceBorderVisible;
        case EntranceAnimatorStep::EntranceBorderVisible: return std::nullopt;
        }
        // Reached just for a value outside the three enumerators; it ends the animation as well.
        return std::nullopt;
    });
    // Used for both the slide and the border fade, so the two timed steps come to one second
    // together.
    const auto half_second = std::chrono::milliseconds(500);
    auto element = std::move(animator)
                       .scene(EntranceAnimatorStep::EntrancePositionMiddle,
                              entrance_scene(EntranceAnimatorStep::EntrancePositionMiddle, std::nullopt))
                       .scene(EntranceAnimatorStep::EntrancePositionBottom,
                              entrance_scene(EntranceAnimatorStep::EntrancePositionBottom, half_second))
                       .scene(EntranceAnimatorStep::EntranceBorderVisible,
                              entrance_scene(EntranceAnimatorStep::EntranceBorderVisible, half_second))
                       .into_any_element();
    // The key context and the action handler belong to the outer layer, so the send action reaches
    // this handler from a focused element inside it. The context name is the same in both
    // arrangements, which lets one key binding serve the two.
    return rizu::div()
        .id(rizu::ElementId("ConversationInputSection"))
        .key_context(rizu::KeyContext::parse("ConversationInput"))
        .on_action<ConversationInputSend>(
            [send = handles.send(), text_input](const ConversationInputSend&, rizu::Window& w, rizu::App& a) {
                // The keyboard path checks that the text input has the focus, while the send
                // button calls the same send handler directly.
                controls::send_from_text(text_input, send, w, a);
            })
        .absolute()
        .inset_0()
        .overflow_hidden()
        .child(std::move(element))
        .into_any_element();
}

// The arrangement for a side column: controls on top, and a text area that takes up the remaining
// height. Nothing is animated and the control rows are not cached, so they are built again along
// with the section.
rizu::AnyElement vertical_conversation_input_section(const Entity<xmodels::TextInputRenderer>& text_input,
                                                     const Entity<xmodels::AIChatWindowState>& state,
                                                     const Entity<AppState>& app_state, rizu::Window& window,
                                                     rizu::App& app)
{
    // Not const, unlike in the horizontal arrangement, because the card is dropped below. That has
    // to happen before actions is called, which copies the box into the quick prompt button.
    Handles handles = Handles::of(text_input, state, app_state, window, app);
    // No card here: the menu opens at its button.
    handles.card.reset();
    auto upper = rizu::div()
                     .flex()
                     .flex_col()
                     .items_start()
                     .p(rizu::DefiniteLength(rems(0.75f)))
                     .gap(rizu::DefiniteLength(rems(0.5f)))
                     .border_color(controls::border_color(app))
                     .child(top_actions(handles, app))
                     .child(rizu::div().flex().flex_row().justify_between().w_full().child(actions(handles, app)));
    // Just the bottom edge gets a width, which makes the border a dividing line between the
    // controls and the text.
    upper.style().border_widths.bottom = rizu::AbsoluteLength(px(1));
    // The box is relative so that the send button can be pinned to its bottom right corner, inset
    // by the same 0.75 rem as the padding. The button comes after the text area and so lies on top
    // of it.
    auto text_box = rizu::div()
                        .relative()
                        .flex_grow()
                        .overflow_hidden()
                        .p(rizu::DefiniteLength(rems(0.75f)))
                        .child(controls::message_text_area(text_input, state, app, true))
                        .child(rizu::div()
                                   .absolute()
                                   .right(rizu::Length(rems(0.75f)))
                                   .bottom(rizu::Length(rems(0.75f)))
                                   .child(controls::send_button(handles.send(), window, app)));
    // Lays the section out in normal flow at its parent's full size, where the horizontal
    // arrangement floats over its parent. The toast marker is a child of the whole section here,
    // not of a card.
    return rizu::div()
        .id(rizu::ElementId("VerticalConversationInputSection"))
        .key_context(rizu::KeyContext::parse("ConversationInput"))
        .on_action<ConversationInputSend>(
            [send = handles.send(), text_input](const ConversationInputSend&, rizu::Window& w, rizu::App& a) {
                controls::send_from_text(text_input, send, w, a);
            })
        .relative()
        .flex()
        .flex_col()
        .size_full()
        .overflow_hidden()
        .child(std::move(upper))
        .child(std::move(text_box))
        .child(controls::toasts_keep_clear(state, app))
        .into_any_element();
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section
