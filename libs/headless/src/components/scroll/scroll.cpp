/*
 * Lays a scrolling content box and a layer of scrollbars over each other inside a clipping
 * container. request_layout looks up the state kept under the element's id, lets render_content
 * build the tree around the handle found there, and stores that handle again for the next layout.
 * The content box and the bars share this one handle: it tracks the box, and the bars read extent
 * and offset from it, so neither side has to know the other.
 */
#include "headless/components/scroll/scroll.hpp"

#include <xlog/log.hpp>
#include <xstd/panic.hpp>

#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/components/scrollbar/scrollbar.hpp"

namespace headless {

namespace {

constexpr const char* scroll_log_target = "headless::components::scroll::scroll";
constexpr const char* scroll_handle_log_target = "rizu::components::scroll::scroll_handle";

// Takes the box out of the flow and ties its four edges to the positioned ancestor, so its size
// comes from that ancestor and not from its own children. The container in render_content is
// Relative to serve as that ancestor.
void cover(rizu::StyleRefinement& style)
{
    style.position = rizu::Position::Absolute;
    style.inset.top = rizu::Length(rizu::Pixels(0));
    style.inset.right = rizu::Length(rizu::Pixels(0));
    style.inset.bottom = rizu::Length(rizu::Pixels(0));
    style.inset.left = rizu::Length(rizu::Pixels(0));
}

void full_size(rizu::StyleRefinement& style)
{
    style.size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    style.size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
}

// The horizontal bar is anchored left as well: the vertical bar's anchors
// would give it no width.
rizu::Div scroll_bar_box(bool vertical)
{
    // The third edge decides the direction in which the box stretches. A vertical box spans top to
    // bottom and gets its width from the bar inside; a horizontal one is the reverse. Flex display
    // makes the grow and shrink factors requested by ScrollbarElement apply.
    rizu::Div box;
    box.style().position = rizu::Position::Absolute;
    box.style().display = rizu::Display::Flex;
    box.style().inset.right = rizu::Length(rizu::Pixels(0));
    box.style().inset.bottom = rizu::Length(rizu::Pixels(0));
    if (vertical)
        box.style().inset.top = rizu::Length(rizu::Pixels(0));
    else
        box.style().inset.left = rizu::Length(rizu::Pixels(0));
    return box;
}

} // namespace

// Returns the handle it used along with the tree. The caller has to store it: a handle made here
// would otherwise be replaced by a fresh one at the next layout, and the scroll position would be
// lost.
Scroll::Rendered Scroll::render_content(rizu::Div own_box, ScrollAxis axis, bool fill,
                                        std::optional<rizu::ScrollHandle> builder_handle,
                                        std::optional<rizu::ScrollHandle> kept,
                                        std::optional<ScrollbarSettings> vertical_settings,
                                        std::optional<ScrollbarSettings> horizontal_settings)
{
    // The kept handle wins over the builder's, so a builder's handle counts until state exists
    // under this id and is ignored after that.
    const rizu::ScrollHandle handle = kept ? *kept : builder_handle ? *builder_handle : rizu::ScrollHandle();
    XLOG_DEBUG(scroll_log_target, "bounds={}", handle.bounds());
    const bool vertical = axis != ScrollAxis::Horizontal;
    const bool horizontal = axis != ScrollAxis::Vertical;

    // The own box itself scrolls: its children's bounds give the scroll
    // extent, which a box wrapped around it would hide.
    rizu::Div content = std::move(own_box);
    content.interactivity().element_id = rizu::ElementId("ScrollContent");
    content.track_scroll(handle);
    // Offsets run from 0 at the start down to -max_offset at the end. They are read before this
    // layout is computed, so they are what the handle held beforehand.
    const rizu::Point<rizu::Pixels> offset = handle.offset();
    const rizu::Size<rizu::Pixels> max = handle.max_offset();
    // Within range, the content keeps wheel input on its axes from what lies behind.
    if (vertical) {
        XLOG_DEBUG(scroll_handle_log_target, "offset.y={}, max_offset.height={}", offset.y.value, max.height.value);
        // With a maximum of 300, an offset of -120 passes, while 10 or -310 leaves the hitbox as
        // it was. A box with nothing to scroll (0 and 0) passes as well.
        if (-max.height.value <= offset.y.value && offset.y.value <= 0)
            content.hitbox_behavior(content.interactivity().hitbox_behavior == rizu::HitboxBehavior::BlockScrollX
                                        ? rizu::HitboxBehavior::BlockScroll
                                        : rizu::HitboxBehavior::BlockScrollY);
    }
    // With both axes in range the vertical step has already set BlockScrollY, which is widened
    // here to BlockScroll instead of being replaced.
    if (horizontal && -max.width.value <= offset.x.value && offset.x.value <= 0)
        content.hitbox_behavior(content.interactivity().hitbox_behavior == rizu::HitboxBehavior::BlockScrollY
                                    ? rizu::HitboxBehavior::BlockScroll
                                    : rizu::HitboxBehavior::BlockScrollX);
    // Set for both axes whatever `axis` says; the axis decides on the bars and the hitbox.
    content.style().overflow.x = rizu::Overflow::Scroll;
    content.style().overflow.y = rizu::Overflow::Scroll;
    if (fill)
        full_size(content.style());
    else
        cover(content.style());
    // A parent whose height is only capped (a list's box) leaves 100 %
    // unresolved: as a shrinking flex item the box still fits within it.
    if (fill) {
        content.style().flex_shrink = 1.0f;
        content.style().min_size.height = rizu::Length(rizu::Pixels(0));
    }

    rizu::Div overlay;
    cover(overlay.style());
    if (vertical) {
        Scrollbar bar(rizu::ElementId("VerticalScrollbar"), ScrollbarHandle(handle));
        if (vertical_settings)
            bar.insets = vertical_settings->insets;
        overlay.child(scroll_bar_box(true).child(std::move(bar)));
    }
    if (horizontal) {
        Scrollbar bar = Scrollbar::horizontal(ScrollbarHandle(handle));
        // Replaces the code-location id from the factory, so the two bars carry fixed, different
        // ids. Their renderers are resolved by id.
        bar.interactivity.element_id = rizu::ElementId("HorizontalScrollbar");
        if (horizontal_settings)
            bar.insets = horizontal_settings->insets;
        overlay.child(scroll_bar_box(false).child(std::move(bar)));
    }

    rizu::Div container;
    full_size(container.style());
    if (fill) {
        // The container must be able to shrink too, or the content box could not. The flex column
        // makes that box a flex item, without which its flex_shrink would have no effect.
        container.style().display = rizu::Display::Flex;
        container.style().flex_direction = rizu::FlexDirection::Column;
        container.style().flex_shrink = 1.0f;
        container.style().min_size.height = rizu::Length(rizu::Pixels(0));
    }
    container.style().position = rizu::Position::Relative;
    container.style().overflow.x = rizu::Overflow::Hidden;
    container.style().overflow.y = rizu::Overflow::Hidden;
    container.child(std::move(content)).child(std::move(overlay));
    return {container.into_any_element(), handle};
}

std::pair<rizu::LayoutId, rizu::AnyElement> Scroll::request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                                   rizu::Window& window, rizu::App& app)
{
    // The state is stored under the id, so an id is a precondition.
    if (!id)
        xstd::panic("unique_element_id should be provided for scroll");
    rizu::AnyElement container = window.with_element_state<ScrollElementState>(
        *id, [&](std::optional<ScrollElementState> state, rizu::Window&) {
            // The members are moved out, so the tree can be built once per Scroll object.
            // std::exchange leaves the settings empty, where a plain move would leave an engaged
            // optional engaged.
            Rendered rendered = render_content(std::move(m_content), m_axis, m_fill, std::move(m_handle),
                                               state ? state->handle : std::nullopt, std::exchange(m_vertical, {}),
                                               std::exchange(m_horizontal, {}));
            return std::pair(std::move(rendered.container), ScrollElementState{rendered.handle});
        });
    // Requested after with_element_state has returned, so elements further down do not use their
    // own state from inside this callback.
    const rizu::LayoutId layout = container.request_layout(window, app);
    return {layout, std::move(container)};
}

} // namespace headless
