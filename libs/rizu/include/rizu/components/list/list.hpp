#pragma once

// The per-frame half of a virtual vertical list: rebuilt every frame from a
// style, the shared `ListState` and an item renderer. Only the items inside
// the viewport are rendered, prepainted and painted; the state keeps every
// item's measured height valid for the list's current width, and scroll-wheel
// input over the list moves its anchor and redraws the view.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <rizu/components/list/list_state.hpp>
#include <rizu/element.hpp>
#include <rizu/frame.hpp>
#include <rizu/interactivity/styled.hpp>
#include <rizu/style.hpp>

namespace rizu {

// How the list finds its own size.
enum class ListSizing : std::uint8_t {
    // A measured leaf: as wide as its widest measured item when no width is
    // given, as tall as its content but capped by a definite height.
    FromItems,
    // A plain box sized by its style alone.
    FromStyle,
};

// Builds the element of item `index`; called many times a frame, for any
// index below the item count. It must not touch the list it renders for.
using ListItemRenderer = std::function<AnyElement(std::size_t index, Window& window, App& app)>;

class List : public Styled<List> {
public:
    using RequestLayoutState = std::monostate;
    struct PrepaintState {
        Hitbox hitbox;
        ItemLayoutResult layout;
    };

    List(ListState state, ListItemRenderer renderer, ListSizing sizing = ListSizing::FromItems);

    // builders
    StyleRefinement& style() { return m_style; }
    List&& with_style(const StyleRefinement& refinement) &&
    {
        m_style.refine(refinement);
        return std::move(*this);
    }
    List&& with_sizing(ListSizing sizing) &&
    {
        m_sizing = sizing;
        return std::move(*this);
    }
    AnyElement into_any_element() &&;

    // element
    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, RequestLayoutState> request_layout(const std::optional<UniqueElementId>& id, Window& window,
                                                           App& app);
    PrepaintState prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, RequestLayoutState&,
                           Window& window, App& app);
    void paint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, RequestLayoutState&,
               PrepaintState& prepaint, Window& window, App& app);

private:
    Style resolved_style() const;

    StyleRefinement m_style;
    ListState m_state;
    // Shared so that the element stays cheap to move between frame steps.
    std::shared_ptr<ListItemRenderer> m_renderer;
    ListSizing m_sizing;
};

List list(ListState state, ListItemRenderer renderer);

// What the measured node of a `FromItems` list answers: the known width, else
// a definite available width, else the widest item; the content height,
// capped by a definite available height (a known height is not consulted).
Size<Pixels> list_measured_size(Size<std::optional<Pixels>> known, Size<AvailableSpace> available,
                                Pixels max_item_width, Pixels content_height);

// Whether a wheel event with `delta` (pixels) over `hitbox` scrolls it, by the
// window's last mouse hit test.
bool hitbox_accepts_scroll(HitboxId hitbox, Point<Pixels> delta, const Window& window);

} // namespace rizu
