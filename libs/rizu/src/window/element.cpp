#include <rizu/element.hpp>

#include <fmt/format.h>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/window.hpp>

namespace rizu {

std::string ElementId::to_string() const
{
    if (auto* integer = std::get_if<std::uint64_t>(&m_value))
        return fmt::format("{}", *integer);
    return std::get<std::string>(m_value);
}

std::string GlobalElementId::to_string() const
{
    std::string out;
    for (const ElementId& id : *m_path) {
        if (!out.empty())
            out += '.';
        out += id.to_string();
    }
    return out;
}

// --- drawable ---

LayoutId Drawable::request_layout(Window& window, App& app)
{
    if (m_phase != Phase::Start)
        xstd::panic("must call request_layout only once");
    m_layout_id = m_element->request_layout(window, app);
    m_phase = Phase::LayoutRequested;
    return m_layout_id;
}

Size<Pixels> Drawable::layout_as_root(Size<AvailableSpace> available, Window& window, App& app)
{
    if (m_phase == Phase::Start)
        request_layout(window, app);
    if (m_phase == Phase::Painted)
        xstd::panic("cannot measure after painting");
    window.compute_layout(m_layout_id, available, app);
    m_phase = Phase::LayoutComputed;
    return window.layout_engine().layout_bounds(m_layout_id, window.scale_factor()).size;
}

void Drawable::prepaint(Window& window, App& app)
{
    if (m_phase != Phase::LayoutRequested && m_phase != Phase::LayoutComputed)
        xstd::panic("must call request_layout before prepaint");
    m_bounds = window.layout_bounds(m_layout_id);
    m_element->prepaint(m_bounds, window, app);
    m_phase = Phase::Prepainted;
}

void Drawable::paint(Window& window, App& app)
{
    if (m_phase != Phase::Prepainted)
        xstd::panic("must call prepaint before paint");
    m_element->paint(m_bounds, window, app);
    m_phase = Phase::Painted;
}

AnyElement::AnyElement(std::unique_ptr<Element> element)
    : m_drawable(element_arena().alloc(Drawable(std::move(element))))
{
}

void AnyElement::prepaint_at(Point<Pixels> origin, Window& window, App& app)
{
    window.with_absolute_element_offset(origin, [&] { prepaint(window, app); });
}

void AnyElement::prepaint_as_root(Point<Pixels> origin, Size<AvailableSpace> available, Window& window, App& app)
{
    layout_as_root(available, window, app);
    prepaint_at(origin, window, app);
}

LayoutId EmptyElement::request_layout(Window& window, App&)
{
    return window.request_layout(m_style, {});
}

// --- views ---

namespace {

// What a cached view remembers of its last frame.
struct CachedViewState {
    Bounds<Pixels> bounds;
    ContentMask<Pixels> content_mask;
    std::size_t text_style_depth = 0;
    IndexRange<PrepaintIndex> prepaint_range;
    IndexRange<PaintIndex> paint_range;
    EntityIdSet accessed;
};

class ViewElement final : public Element {
public:
    explicit ViewElement(AnyView view, std::optional<Style> cache_style)
        : m_view(std::move(view)), m_cache_style(std::move(cache_style))
    {
    }

    LayoutId request_layout(Window& window, App& app) override
    {
        if (m_cache_style)
            return window.request_layout(*m_cache_style, {});
        window.push_rendered_view(m_view.entity_id());
        m_child = m_view.render(window, app);
        LayoutId id = m_child.request_layout(window, app);
        window.pop_rendered_view();
        return id;
    }

    void prepaint(Bounds<Pixels> bounds, Window& window, App& app) override
    {
        window.push_rendered_view(m_view.entity_id());
        if (m_cache_style)
            prepaint_cached(bounds, window, app);
        else
            prepaint_child(window, app, [&] { m_child.prepaint(window, app); });
        window.pop_rendered_view();
    }

    void paint(Bounds<Pixels>, Window& window, App& app) override
    {
        window.push_rendered_view(m_view.entity_id());
        if (m_cache_style)
            paint_cached(window, app);
        else
            paint_child(window, app);
        window.pop_rendered_view();
    }

private:
    template <typename F>
    void prepaint_child(Window& window, App&, F&& prepaint)
    {
        DispatchTree& tree = window.next_dispatch_tree();
        m_node = tree.push_node();
        tree.set_view_id(m_view.entity_id());
        prepaint();
        window.next_dispatch_tree().pop_node();
    }

    void paint_child(Window& window, App& app)
    {
        DispatchTree& tree = window.next_dispatch_tree();
        std::optional<DispatchNodeId> outer = tree.active_node();
        tree.set_active_node(m_node);
        m_child.paint(window, app);
        if (outer)
            window.next_dispatch_tree().set_active_node(*outer);
    }

    GlobalElementId state_id(Window& window) const
    {
        return window.with_element_id(ElementId(m_view.entity_id().as_u64()),
                                      [&] { return window.global_element_id(); });
    }

    void prepaint_cached(Bounds<Pixels> bounds, Window& window, App& app)
    {
        window.with_element_state<CachedViewState>(
            state_id(window), [&](std::optional<CachedViewState> previous, Window& w) {
                ContentMask<Pixels> mask = w.paint_context().content_mask();
                std::size_t depth = w.paint_context().text_style_stack().size();
                if (previous && previous->bounds == bounds && previous->content_mask == mask &&
                    previous->text_style_depth == depth && !w.dirty_views().contains(m_view.entity_id()) &&
                    !w.is_refreshing()) {
                    m_reused = true;
                    w.reuse_prepaint(previous->prepaint_range);
                    w.add_accessed_entities(previous->accessed);
                    return std::pair(0, std::move(*previous));
                }
                // Render afresh, and so do the cached views inside.
                bool was_refreshing = w.is_refreshing();
                w.set_refreshing(true);
                EntityIdSet outer = app.entities().take_accessed();
                CachedViewState state{bounds, mask, depth, {w.prepaint_index(), {}}, {}, {}};
                prepaint_child(w, app, [&] {
                    m_child = m_view.render(w, app);
                    m_child.layout_as_root({AvailableSpace::definite(bounds.size.width),
                                            AvailableSpace::definite(bounds.size.height)},
                                           w, app);
                    m_child.prepaint_at(bounds.origin, w, app);
                });
                state.prepaint_range.end = w.prepaint_index();
                state.accessed = app.entities().take_accessed();
                w.add_accessed_entities(state.accessed);
                w.add_accessed_entities(outer);
                w.set_refreshing(was_refreshing);
                return std::pair(0, std::move(state));
            });
    }

    void paint_cached(Window& window, App& app)
    {
        window.with_element_state<CachedViewState>(
            state_id(window), [&](std::optional<CachedViewState> previous, Window& w) {
                CachedViewState state = previous ? std::move(*previous) : CachedViewState{};
                if (m_reused) {
                    w.reuse_paint(state.paint_range);
                    return std::pair(0, std::move(state));
                }
                EntityIdSet outer = app.entities().take_accessed();
                state.paint_range.start = w.paint_index();
                paint_child(w, app);
                state.paint_range.end = w.paint_index();
                EntityIdSet read = app.entities().take_accessed();
                state.accessed.insert(read.begin(), read.end());
                w.add_accessed_entities(state.accessed);
                w.add_accessed_entities(outer);
                return std::pair(0, std::move(state));
            });
    }

    AnyView m_view;
    std::optional<Style> m_cache_style;
    AnyElement m_child;
    DispatchNodeId m_node = 0;
    bool m_reused = false;
};

} // namespace

AnyElement AnyView::into_element() const
{
    return AnyElement::from(ViewElement(*this, m_cache_style));
}

} // namespace rizu
