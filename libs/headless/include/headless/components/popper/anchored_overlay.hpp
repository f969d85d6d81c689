#pragma once

// An element that takes its children out of the layout flow and moves them
// to a point of the window: the corner `corner` of their bounding box goes
// to the anchor point, then the box is kept inside the window by `fit`. The
// final displacement is rounded to whole pixels.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <rizu/element.hpp>
#include <rizu/geometry.hpp>

#include "headless/components/popper/popper_anchor.hpp"

namespace headless {

enum class AnchoredFitKind : std::uint8_t { Snap, SnapWithMargin, FlipCorner };

struct AnchoredFit {
    AnchoredFitKind kind = AnchoredFitKind::Snap;
    // Only for `SnapWithMargin`.
    rizu::Edges<rizu::Pixels> margins{};

    static AnchoredFit snap() { return {}; }
    static AnchoredFit snap_with_margin(rizu::Edges<rizu::Pixels> margins)
    {
        return {AnchoredFitKind::SnapWithMargin, margins};
    }
    static AnchoredFit flip_corner() { return {AnchoredFitKind::FlipCorner, {}}; }
};

enum class AnchoredPositionSpace : std::uint8_t { WindowCoordinates, LocalCoordinates };

// A second place for the box, on the other side of what it is anchored to:
// taken when the first place would leave the window's margins vertically and
// this one leaves them less (a list that cannot open above its trigger opens
// below it instead of being pushed over it).
struct AnchoredPlace {
    rizu::Point<rizu::Pixels> position;
    Corner corner = Corner::TopLeft;
};

class AnchoredOverlay {
public:
    struct Laid {
        std::vector<rizu::AnyElement> children;
        std::vector<rizu::LayoutId> ids;
    };
    using RequestLayoutState = Laid;
    using PrepaintState = std::monostate;

    AnchoredOverlay() = default;

    AnchoredOverlay&& child(rizu::AnyElement element) &&;
    AnchoredOverlay&& corner(Corner corner) &&;
    AnchoredOverlay&& fit(AnchoredFit fit) &&;
    AnchoredOverlay&& position(rizu::Point<rizu::Pixels> point) &&;
    AnchoredOverlay&& offset(rizu::Point<rizu::Pixels> offset) &&;
    AnchoredOverlay&& position_space(AnchoredPositionSpace space) &&;
    AnchoredOverlay&& flip_to(AnchoredPlace place) &&;
    rizu::AnyElement into_any_element() &&;

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, Laid> request_layout(const std::optional<rizu::UniqueElementId>&, rizu::Window& window,
                                                   rizu::App& app);
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels> bounds,
                            Laid& laid, rizu::Window& window, rizu::App& app);
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, Laid& laid, std::monostate&,
               rizu::Window& window, rizu::App& app);

private:
    std::vector<rizu::AnyElement> m_children;
    Corner m_corner = Corner::TopLeft;
    AnchoredFit m_fit;
    std::optional<rizu::Point<rizu::Pixels>> m_position;
    std::optional<rizu::Point<rizu::Pixels>> m_offset;
    AnchoredPositionSpace m_space = AnchoredPositionSpace::WindowCoordinates;
    std::optional<AnchoredPlace> m_flip_to;
};

// The placement rule alone, for a box of size `size` whose layout origin is
// `own_origin`, in a viewport of `viewport` with the window's client inset:
// the displacement from `own_origin`, rounded half away from zero.
rizu::Point<rizu::Pixels> anchored_displacement(rizu::Bounds<rizu::Pixels> children_box,
                                                rizu::Point<rizu::Pixels> own_origin, Corner corner,
                                                const AnchoredFit& fit,
                                                std::optional<rizu::Point<rizu::Pixels>> position,
                                                std::optional<rizu::Point<rizu::Pixels>> offset,
                                                AnchoredPositionSpace space, rizu::Size<rizu::Pixels> viewport,
                                                float client_inset, std::optional<AnchoredPlace> flip_to = std::nullopt);

} // namespace headless
