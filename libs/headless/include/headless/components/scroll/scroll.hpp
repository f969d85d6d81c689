#pragma once

// The scroll container: it keeps the first scroll handle it was drawn with
// under its element id, scrolls its own box as "ScrollContent" on both axes,
// and lays the scrollbars of its axes over it.

#include <cstdint>
#include <optional>
#include <utility>

#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>

#include "headless/child_element.hpp"
#include "headless/components/scrollbar/scrollbar_settings.hpp"

namespace headless {

enum class ScrollAxis : std::uint8_t { Vertical = 0, Horizontal = 1, Both = 2 };

struct ScrollElementState {
    std::optional<rizu::ScrollHandle> handle;
};

class Scroll : public ChildElement {
public:
    Scroll(rizu::ElementId id, rizu::Div content, ScrollAxis axis, bool fill, std::optional<rizu::ScrollHandle> handle,
           std::optional<ScrollbarSettings> vertical = std::nullopt,
           std::optional<ScrollbarSettings> horizontal = std::nullopt)
        : m_id(std::move(id)), m_content(std::move(content)), m_handle(std::move(handle)),
          m_vertical(std::move(vertical)), m_horizontal(std::move(horizontal)), m_axis(axis), m_fill(fill)
    {
    }

    struct Rendered {
        rizu::AnyElement container;
        rizu::ScrollHandle handle;
    };
    // Builds the container node: `own_box` as the scrolling "ScrollContent"
    // box, and the overlay with the scrollbars. A kept handle wins over the
    // builder's.
    static Rendered render_content(rizu::Div own_box, ScrollAxis axis, bool fill,
                                   std::optional<rizu::ScrollHandle> builder_handle,
                                   std::optional<rizu::ScrollHandle> kept,
                                   std::optional<ScrollbarSettings> vertical_settings = std::nullopt,
                                   std::optional<ScrollbarSettings> horizontal_settings = std::nullopt);

    std::optional<rizu::ElementId> id() const { return m_id; }
    std::pair<rizu::LayoutId, rizu::AnyElement> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                               rizu::Window& window, rizu::App& app);

private:
    rizu::ElementId m_id;
    rizu::Div m_content;
    std::optional<rizu::ScrollHandle> m_handle;
    std::optional<ScrollbarSettings> m_vertical;
    std::optional<ScrollbarSettings> m_horizontal;
    ScrollAxis m_axis;
    bool m_fill;
};

} // namespace headless
