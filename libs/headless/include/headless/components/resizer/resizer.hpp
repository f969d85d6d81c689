#pragma once

// A row or column of resizable panels, each with a drag handle on its
// trailing edge. Panel sizes live in the panels' renderers; the resizer's
// renderer maps panel ids to them, fills unsized panels and spreads any
// change of its own extent over the panels at each prepaint, and turns a
// handle drag into new sizes: the panels nearest the handle move first,
// those further away once the nearer ones reach their limits.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>
#include <rizu/style.hpp>

#include "headless/components/resizer/resizer_components.hpp"

namespace headless {

// Horizontal panels sit side by side and change width; vertical ones are
// stacked and change height.
enum class ResizerAxis : std::uint8_t { Vertical = 0, Horizontal = 1 };

struct ResizableRenderer {
    // Along the axis, in pixels; none until first set.
    std::optional<float> size;
    std::uint64_t index = 0;
    std::optional<float> min_size = 100.0f;
    std::optional<float> max_size;
};

using ResizeStart = std::shared_ptr<std::function<void(const rizu::ElementId&, rizu::Window&, rizu::App&)>>;

// One panel: the caller's children at the size its renderer keeps.
class Resizable {
public:
    explicit Resizable(std::optional<rizu::ElementId> id = std::nullopt) : m_id(std::move(id)) {}

    rizu::StyleRefinement& style() { return m_style; }
    Resizable&& child(rizu::AnyElement element) &&;
    Resizable&& min_size(std::optional<float> size) &&;
    Resizable&& max_size(std::optional<float> size) &&;
    Resizable&& default_size(std::optional<float> size) &&;
    Resizable&& fill(bool fill) &&;
    Resizable&& handle_renderer(std::shared_ptr<HandleRenderer> renderer) &&;
    Resizable&& renderer(rizu::Entity<ResizableRenderer> renderer) &&;
    rizu::AnyElement into_any_element() &&;

private:
    friend class Resizer;
    friend struct ResizableRender;

    std::optional<rizu::ElementId> m_id;
    rizu::StyleRefinement m_style;
    std::optional<float> m_min_size = 100.0f;
    std::optional<float> m_max_size;
    std::optional<float> m_default_size;
    std::optional<rizu::Entity<ResizableRenderer>> m_renderer;
    std::vector<rizu::AnyElement> m_children;
    ResizeStart m_on_resize_start;
    std::shared_ptr<HandleRenderer> m_handle_renderer;
    bool m_fill = false;
    ResizerAxis m_axis = ResizerAxis::Vertical;
};

// Orders element ids by kind, then by their fields.
struct ElementIdOrder {
    bool operator()(const rizu::ElementId& a, const rizu::ElementId& b) const;
};

struct ResizerRenderer {
    std::optional<rizu::ElementId> resizing_element_id;
    rizu::Bounds<rizu::Pixels> bounds{};
    // Panels are added on first render and never removed.
    std::map<rizu::ElementId, rizu::Entity<ResizableRenderer>, ElementIdOrder> panels;
};

using ResizeCallback = std::shared_ptr<std::function<void(const rizu::Entity<ResizerRenderer>&, rizu::App&)>>;

class Resizer {
public:
    static constexpr const char* type_path = "headless::components::resizer::resizer::Resizer";

    explicit Resizer(std::optional<rizu::ElementId> id = std::nullopt) : m_id(std::move(id)) {}

    rizu::StyleRefinement& style() { return m_style; }
    Resizer&& axis(ResizerAxis axis) &&;
    Resizer&& panel(Resizable panel) &&;
    Resizer&& on_resize(ResizeCallback callback) &&;
    Resizer&& on_resize_end(ResizeCallback callback) &&;
    Resizer&& renderer(rizu::Entity<ResizerRenderer> renderer) &&;
    rizu::AnyElement into_any_element() &&;

private:
    std::optional<rizu::ElementId> m_id;
    rizu::StyleRefinement m_style;
    std::vector<ResizeCallback> m_on_resize;
    std::vector<ResizeCallback> m_on_resize_end;
    std::vector<Resizable> m_panels;
    std::optional<rizu::Entity<ResizerRenderer>> m_renderer;
    ResizerAxis m_axis = ResizerAxis::Vertical;

    rizu::AnyElement render(rizu::Window& window, rizu::App& app) &&;
};

// A panel's size, or none when the map holds no such panel.
std::optional<float> resizable_size(const ResizerRenderer& resizer, const rizu::ElementId& panel, rizu::App& app);

// The two passes over the panels, exposed for the application's own use:
// keeping the panels filling `extent`, and moving the handle of `panel` to
// `position` (both along the axis, relative to the resizer's start). The
// first answers whether it spread a difference over the panels.
bool resizer_sync_bounds(const rizu::Entity<ResizerRenderer>& resizer, rizu::Bounds<rizu::Pixels> bounds,
                         ResizerAxis axis, rizu::App& app);
void resizer_drag(const rizu::Entity<ResizerRenderer>& resizer, float pointer, ResizerAxis axis, rizu::App& app);

} // namespace headless
