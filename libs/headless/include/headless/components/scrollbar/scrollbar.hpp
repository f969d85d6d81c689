#pragma once

// The thumb of one scroll axis over a scrollable area: dragged, clicked on
// its track, turned with the wheel. It owns no position; it reads and writes
// its scroll source's. The thumb shows while the pointer moves over the
// scrolled viewport and hides one second after the last such move.

#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>
#include <variant>

#include <rizu/app.hpp>
#include <rizu/components/list/list_state.hpp>
#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/task.hpp>

#include "headless/components/uniform_list/uniform_list_scroll_handle.hpp"

namespace headless {

class ScrollbarRenderer;

// The scroll source: a scroll handle, a uniform list's handle or a list.
class ScrollbarHandle {
public:
    ScrollbarHandle(rizu::ScrollHandle handle) : m_source(std::move(handle)) {}
    ScrollbarHandle(UniformListScrollHandle handle) : m_source(std::move(handle)) {}
    ScrollbarHandle(rizu::ListState list) : m_source(std::move(list)) {}

    rizu::Size<rizu::Pixels> max_offset() const;
    rizu::Bounds<rizu::Pixels> bounds() const;
    rizu::Point<rizu::Pixels> offset() const;
    void set_offset(rizu::Point<rizu::Pixels> offset) const;
    // A list keeps its content height frozen while its thumb is dragged.
    void begin_drag() const;
    void end_drag() const;

private:
    std::variant<rizu::ScrollHandle, UniformListScrollHandle, rizu::ListState> m_source;
};

enum class ScrollbarAxis : std::uint8_t { Vertical, Horizontal };
enum class ThumbState : std::uint8_t { Ready, Hover, Dragging };
enum class ScrollbarVisibility : std::uint8_t { Initial, Invisible, Visible };
std::string_view debug_form(ThumbState state);

// What every window draws scrollbars with.
struct ScrollbarStyle {
    rizu::Hsla ready{0, 0, 0.64f, 0.5f};
    rizu::Hsla hover{0, 0, 0.64f, 0.2f};
    rizu::Hsla dragging{0, 0, 0.64f, 0.5f};
    rizu::Pixels thickness{12};
    rizu::Pixels track_margin{5};

    rizu::Hsla thumb_color(ThumbState state) const;
};
inline constexpr ScrollbarStyle scrollbar_style{};

struct Scrollbar {
    // Vertical, no insets.
    Scrollbar(rizu::ElementId id, ScrollbarHandle handle);
    // Horizontal, identified by the caller's place.
    static Scrollbar horizontal(ScrollbarHandle handle, std::source_location at = std::source_location::current());

    rizu::AnyElement into_any_element() &&;

    rizu::Interactivity interactivity;
    ScrollbarHandle handle;
    // Shorten the track along the axis (top and bottom, or left and right).
    std::optional<rizu::Edges<rizu::AbsoluteLength>> insets;
    std::optional<rizu::Entity<ScrollbarRenderer>> renderer;
    ScrollbarAxis axis = ScrollbarAxis::Vertical;
};

class ScrollbarRenderer {
public:
    std::optional<Scrollbar> props;
    ThumbState thumb_state = ThumbState::Ready;
    // The pointer's distance from the thumb's start when a drag began.
    float grab_offset = 0;
    // Replacing it cancels the previous hide.
    std::optional<rizu::Task<void>> hide_task;
    ScrollbarVisibility visibility = ScrollbarVisibility::Initial;

    // Shows the thumb while the pointer is over the scrolled viewport and
    // hides it one second after the last such move.
    void on_mouse_move(rizu::Point<rizu::Pixels> position, rizu::Context<ScrollbarRenderer>& cx);
};

} // namespace headless
