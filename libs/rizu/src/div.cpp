/*
 * Carries a container element and its children through layout, prepaint and paint. Each phase runs
 * inside the image cache the div provides, if any, and with stack room ensured, and it hands the
 * work on the children to m_interactivity as a callback. The layout ids gathered in the first
 * phase are the state that prepaint reads to find the children's bounds, and the hitbox prepaint
 * returns goes to paint.
 */
#include <rizu/div.hpp>

#include <utility>
#include <limits>

#include <rizu/layout_engine.hpp>

#include <rizu/app.hpp>
#include <rizu/window.hpp>

namespace rizu {

namespace {

// Deep trees continue on a fresh stack instead of overflowing this one.
constexpr std::size_t min_stack_room = 128 * 1024;
constexpr std::size_t grown_stack_size = 2 * 1024 * 1024;

template <typename F>
void with_stack_room(F&& f)
{
    xstd::with_stack_room(min_stack_room, grown_stack_size, std::forward<F>(f));
}

} // namespace

Div Div::with_interactivity(Interactivity interactivity)
{
    Div div;
    div.m_interactivity = std::move(interactivity);
    return div;
}

StatefulElement<Div> Div::id(ElementId id)
{
    // Copied here before the move below, which takes both the div and the id.
    m_interactivity.element_id = id;
    return StatefulElement<Div>(std::move(*this), std::move(id));
}

namespace {

// From the smallest child origin to the largest far corner, which starts at (0, 0).
struct ContentExtent {
    // The minima start at the largest float so that the first child replaces them. A child from 10
    // to 30 gives 20, while one from -50 to -30 gives 50, because the maxima never fall below 0.
    float min_x = std::numeric_limits<float>::max(), min_y = std::numeric_limits<float>::max();
    float max_x = 0, max_y = 0;

    void add(const Bounds<Pixels>& b)
    {
        min_x = std::min(min_x, b.origin.x.value);
        min_y = std::min(min_y, b.origin.y.value);
        max_x = std::max(max_x, b.origin.x.value + b.size.width.value);
        max_y = std::max(max_y, b.origin.y.value + b.size.height.value);
    }
    // With no child added the result is a huge negative size, so callers test for an empty list
    // first.
    Size<Pixels> size() const { return {Pixels(max_x - min_x), Pixels(max_y - min_y)}; }
};

} // namespace

Size<Pixels> content_size(std::span<const Bounds<Pixels>> children, Size<Pixels> own)
{
    if (children.empty())
        return own;
    ContentExtent extent;
    for (const Bounds<Pixels>& b : children)
        extent.add(b);
    return extent.size();
}

AnyElement Div::into_any_element()
{
    return AnyElement::from(std::move(*this));
}

std::pair<LayoutId, Div::RequestLayoutState> Div::request_layout(const std::optional<UniqueElementId>& id,
                                                                  Window& window, App& app)
{
    RequestLayoutState ids;
    LayoutId layout_id;
    std::shared_ptr<AnyImageCache> image_cache = provided_image_cache(window, app);
    with_stack_room([&] {
        window.with_image_cache(std::move(image_cache), [&] {
            layout_id = m_interactivity.request_layout(id, window, app, [&](Style& style, Window& w, App& a) {
                PaintContext& cx = w.paint_context();
                bool pushed = !style.text.is_empty();
                // The children inherit this div's text style, so it must be on the stack while
                // they are laid out and off it before a sibling is.
                if (pushed)
                    cx.push_text_style(style.text);
                // Children come first because the div's own node is built from their ids.
                for (AnyElement& child : m_children)
                    ids.push_back(child.request_layout(w, a));
                LayoutId node = w.request_layout(style, std::span<const LayoutId>(ids.data(), ids.size()));
                if (pushed)
                    cx.pop_text_style();
                return node;
            });
        });
    });
    return {layout_id, std::move(ids)};
}

Div::PrepaintState Div::prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds,
                                 RequestLayoutState& layout_ids, Window& window, App& app)
{
    std::shared_ptr<AnyImageCache> image_cache = provided_image_cache(window, app);
    // The children's bounds are kept only for those who read them.
    std::vector<Bounds<Pixels>> child_bounds;
    // A div without children counts its own size as its content.
    Size<Pixels> content = bounds.size;
    if (!layout_ids.empty()) {
        bool keep = m_interactivity.tracked_scroll_handle || m_children_prepainted;
        if (keep)
            child_bounds.reserve(layout_ids.size());
        ContentExtent extent;
        for (LayoutId layout_id : layout_ids) {
            Bounds<Pixels> b = window.layout_bounds(layout_id);
            extent.add(b);
            if (keep)
                child_bounds.push_back(b);
        }
        content = extent.size();
        // Set before interactive_prepaint, so the handle holds this layout's bounds while the
        // interactivity and the children prepaint.
        if (m_interactivity.tracked_scroll_handle)
            m_interactivity.tracked_scroll_handle->set_child_bounds(child_bounds);
    }
    with_stack_room([&] {
        window.with_image_cache(std::move(image_cache),
                                [&] { interactive_prepaint(id, bounds, content, child_bounds, window, app); });
    });
    // Read after the interactivity has prepainted, and passed on to paint.
    return m_interactivity.prepaint_hitbox;
}

void Div::interactive_prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds,
                               Size<Pixels> content, const std::vector<Bounds<Pixels>>& child_bounds, Window& window,
                               App& app)
{
    m_interactivity.prepaint(
        id, bounds, content, window, app,
        [&](Style&, Point<Pixels> scroll_offset, const std::optional<Hitbox>&, Window& w, App& a) {
            auto prepaint_children = [&] {
                // A custom order chooses which children are prepainted and when; an index past the
                // last child is ignored.
                if (m_prepaint_order) {
                    for (std::size_t index : (*m_prepaint_order)(w, a)) {
                        if (index < m_children.size())
                            m_children[index].prepaint(w, a);
                    }
                } else {
                    for (AnyElement& child : m_children)
                        child.prepaint(w, a);
                }
            };
            // Added to the current offset, so that nested scrolling adds up. A zero scroll needs
            // no change of offset.
            if (scroll_offset != Point<Pixels>{})
                w.with_absolute_element_offset(w.element_offset() + scroll_offset, prepaint_children);
            else
                prepaint_children();
            // Runs after the children and outside the scroll offset; the bounds it gets were read
            // before that offset applied.
            if (m_children_prepainted)
                (*m_children_prepainted)(child_bounds, w, a);
            return 0;
        });
}

void Div::paint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds, RequestLayoutState&,
                PrepaintState& hitbox, Window& window, App& app)
{
    std::shared_ptr<AnyImageCache> image_cache = provided_image_cache(window, app);
    with_stack_room([&] {
        window.with_image_cache(std::move(image_cache), [&] {
            m_interactivity.paint(id, bounds, hitbox, window, app, [&](Style&, Window& w, App& a) {
                // Follows the child list whatever the prepaint order was, so later children paint
                // over earlier ones.
                for (AnyElement& child : m_children)
                    child.paint(w, a);
            });
        });
    });
}

std::shared_ptr<AnyImageCache> Div::provided_image_cache(Window& window, App& app)
{
    // Asked anew in each phase; without a provider the cache is null.
    return m_image_cache_provider ? (*m_image_cache_provider)(window, app) : nullptr;
}

} // namespace rizu
