/*
 * Takes a view through layout, prepaint and paint, replaying the previous frame's output where it
 * can. An uncached view renders during layout and hands its element on to the later phases. A
 * cached view lays out only a styled box and decides in prepaint: either it replays its old
 * records and returns no element, or it renders and stores a new key. Paint follows that choice,
 * painting the element if there is one and replaying otherwise. ElementState, kept under the
 * element id, carries the key and the record ranges between frames.
 */
#include <fmt/format.h>
#include <cmath>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/window.hpp>


namespace rizu::components::any_view::element_state {

// What a cached view remembers of the frame it last rendered in: the key its
// output depends on and where that output sits in the frame's records.
struct ElementState {
    TextStyle text_style;
    Bounds<Pixels> bounds;
    ContentMask<Pixels> content_mask;
    // Filled by prepaint and extended by paint; nested views' reads are included, so a change deep
    // inside invalidates this view too.
    EntityIdSet accessed_entities;
    IndexRange<PrepaintIndex> prepaint_range;
    // Empty from a fresh prepaint until the paint that follows it fills it in.
    IndexRange<PaintIndex> paint_range;
};

// The height a view cached at its drawn height last measured its output at.
struct DrawnHeight {
    // Stays 0 until prepaint has measured the content once.
    float value = 0;
};

} // namespace rizu::components::any_view::element_state

namespace rizu {

namespace {

using components::any_view::element_state::DrawnHeight;
using components::any_view::element_state::ElementState;

// Float equality per field: a NaN bound never matches, so such a view always
// renders afresh.
bool same_bounds(const Bounds<Pixels>& a, const Bounds<Pixels>& b)
{
    return a.origin.x.value == b.origin.x.value && a.origin.y.value == b.origin.y.value &&
           a.size.width.value == b.size.width.value && a.size.height.value == b.size.height.value;
}

// Sets the window's refreshing flag for a scope, so cached views nested in
// a freshly rendered one render afresh too.
class Refreshing {
public:
    explicit Refreshing(Window& window) : m_window(window), m_was(window.is_refreshing())
    {
        window.set_refreshing(true);
    }
    // Restores the earlier value instead of clearing the flag, so an inner scope doesn't end the
    // refresh of an outer one.
    ~Refreshing() { m_window.set_refreshing(m_was); }
    Refreshing(const Refreshing&) = delete;
    Refreshing& operator=(const Refreshing&) = delete;

private:
    Window& m_window;
    bool m_was;
};

// Whether the view read any entity notified or changed since the last frame.
bool read_changed(const EntityIdSet& read, const EntityIdSet& changed)
{
    // Walks the smaller set and looks up in the larger, which keeps the test cheap when either one
    // is small.
    const EntityIdSet& small = read.size() < changed.size() ? read : changed;
    const EntityIdSet& large = read.size() < changed.size() ? changed : read;
    for (EntityId id : small) {
        if (large.contains(id))
            return true;
    }
    return false;
}

// Keeps the view on the window's rendered-view stack for a scope, so the push is matched by a pop
// on early returns as well.
class RenderedView {
public:
    RenderedView(Window& window, EntityId view) : m_window(window) { window.push_rendered_view(view); }
    ~RenderedView() { m_window.pop_rendered_view(); }
    RenderedView(const RenderedView&) = delete;
    RenderedView& operator=(const RenderedView&) = delete;

private:
    Window& m_window;
};

} // namespace

AnyElement AnyView::into_any_element() const
{
    return AnyElement::from(*this);
}

std::pair<LayoutId, AnyView::RequestLayoutState> AnyView::request_layout(const std::optional<UniqueElementId>& id,
                                                                         Window& window, App& app)
{
    RenderedView rendered(window, entity_id());
    if (m_cached_style) {
        Style style;
        style.refine(*m_cached_style);
        if (m_drawn_height) {
            if (!id)
                xstd::panic("a cached view needs its unique element id");
            // Hands back the stored height and stores it again unchanged. The first layout has
            // nothing stored and asks for height 0; prepaint then measures the real height.
            const float height = window.with_element_state<DrawnHeight>(
                *id, [](std::optional<DrawnHeight> drawn, Window&) {
                    const DrawnHeight kept = drawn.value_or(DrawnHeight{});
                    return std::pair(kept.value, kept);
                });
            style.size.height = Length(Pixels(height));
        }
        // The empty element tells prepaint that nothing has been rendered yet. The box has no
        // children, so its size comes from the style alone.
        return {window.request_layout(style, {}), std::nullopt};
    }
    window.note_view_render(entity_id());
    AnyElement element = render(window, app);
    LayoutId layout_id = element.request_layout(window, app);
    return {layout_id, std::move(element)};
}

AnyView::PrepaintState AnyView::prepaint(const std::optional<UniqueElementId>& id, Bounds<Pixels> bounds,
                                         RequestLayoutState& element, Window& window, App& app)
{
    // Set ahead of the branches, so the dispatch tree gets the view id whether the view is
    // uncached, replayed or rendered.
    window.next_dispatch_tree().set_view_id(entity_id());
    RenderedView rendered(window, entity_id());
    if (element) {
        (void)element->prepaint(window, app);
        return element;
    }
    if (!id)
        xstd::panic("a cached view needs its unique element id");

    return window.with_element_state<ElementState>(
        *id, [&](std::optional<ElementState> previous, Window& w) -> std::pair<PrepaintState, ElementState> {
            ContentMask<Pixels> mask = w.paint_context().content_mask();
            TextStyle text_style = w.paint_context().text_style();
            // Replay needs everything the output depends on to be unchanged: box, clip mask, text
            // style, the view itself and each entity it read. The refreshing flag rules out replay
            // inside a freshly rendered view, and can_reuse must accept the old ranges.
            if (previous && same_bounds(previous->bounds, bounds) && previous->content_mask == mask &&
                previous->text_style == text_style && !w.dirty_views().contains(entity_id()) &&
                !w.is_refreshing() && !read_changed(previous->accessed_entities, w.notified_entities()) &&
                w.can_reuse(previous->prepaint_range, previous->paint_range)) {
                PrepaintIndex start = w.prepaint_index();
                w.reuse_prepaint(previous->prepaint_range);
                // What the replayed output read still dirties the window and
                // the cached views around this one.
                app.entities().extend_accessed(previous->accessed_entities);
                // The replayed records now sit at a new place in this frame, so the range is moved
                // there for the next frame to find. The paint range stays as it was, because paint
                // still has to replay from it.
                previous->prepaint_range = {start, w.prepaint_index()};
                // Returning no element is what makes paint replay instead of painting.
                return {std::nullopt, std::move(*previous)};
            }
            previous.reset();

            Refreshing refreshing(w);
            PrepaintIndex start = w.prepaint_index();
            // What the render reads (nested views' reads included) is
            // collected apart from what the frame read before it, then both
            // go back to the frame.
            EntityIdSet outer = app.entities().take_accessed();
            w.note_view_render(entity_id());
            AnyElement content = render(w, app);
            if (m_drawn_height) {
                // Laid out at its own height; a height other than the box's
                // lays the view out again at the next frame.
                const Size<Pixels> size =
                    content.measure({AvailableSpace::definite(bounds.size.width), AvailableSpace::max_content()}, w, app);
                const float height = size.height.value;
                w.with_element_state<DrawnHeight>(*id, [&](std::optional<DrawnHeight>, Window&) {
                    return std::pair(0, DrawnHeight{height});
                });
                // Negating the less-than makes a NaN height count as a mismatch. If the box was
                // laid out at 0 and the content measures 120, this asks for another layout; the
                // deferred notify runs only when lay_out_again returns false. It captures the id
                // by value because it runs after this call.
                if (!(std::fabs(height - bounds.size.height.value) < 0.5f) && !w.lay_out_again(entity_id()))
                    app.defer([view = entity_id()](App& app) { app.notify(view); });
            } else {
                content.measure(
                    {AvailableSpace::definite(bounds.size.width), AvailableSpace::definite(bounds.size.height)}, w, app);
            }
            (void)content.prepaint_at(bounds.origin, w, app);
            EntityIdSet read = app.entities().take_accessed();
            app.entities().extend_accessed(outer);
            // Has to come before the set is moved into the state below.
            app.entities().extend_accessed(read);
            // start was taken before rendering, so the range spans all records added since, nested
            // views' included.
            ElementState state{std::move(text_style), bounds, mask, std::move(read), {start, w.prepaint_index()}, {}};
            return {std::move(content), std::move(state)};
        });
}

void AnyView::paint(const std::optional<UniqueElementId>& id, Bounds<Pixels>, RequestLayoutState& element,
                    PrepaintState& rendered, Window& window, App& app)
{
    RenderedView rendered_view(window, entity_id());
    // An uncached view keeps no state between frames, so it needs no element id and paints the
    // element it was given.
    if (!m_cached_style) {
        if (!rendered)
            xstd::panic("an uncached view must have been prepainted before it paints");
        rendered->paint(window, app);
        return;
    }
    (void)element;
    if (!id)
        xstd::panic("a cached view needs its unique element id");
    window.with_element_state<ElementState>(*id, [&](std::optional<ElementState> previous, Window& w) {
        if (!previous)
            xstd::panic("a cached view must have its state when it paints");
        // Taken before either branch adds records, so the new range covers exactly what this view
        // contributes to the frame.
        PaintIndex start = w.paint_index();
        if (rendered) {
            Refreshing refreshing(w);
            EntityIdSet outer = app.entities().take_accessed();
            rendered->paint(w, app);
            EntityIdSet read = app.entities().take_accessed();
            // Painting can read entities that prepaint did not. Without adding them to the key, a
            // change to one would go unnoticed and stale output would be replayed.
            previous->accessed_entities.insert(read.begin(), read.end());
            app.entities().extend_accessed(outer);
            app.entities().extend_accessed(read);
        } else {
            // Reads the old range, so it must run before the assignment below replaces it.
            w.reuse_paint(previous->paint_range);
        }
        previous->paint_range = {start, w.paint_index()};
        // The state has to be handed back to be kept for the next frame; the 0 only fills the
        // result slot, which is not used.
        return std::pair(0, std::move(*previous));
    });
}

std::string debug_form(const AnyView& view)
{
    // The style is nested in its own debug form, with None marking an uncached view.
    std::string cached = view.cached_style() ? fmt::format("Some({})", debug_form(*view.cached_style())) : "None";
    return fmt::format("AnyView {{ entity: {}, render: {}, cached_style: {} }}", view.entity(),
                       fmt::ptr(reinterpret_cast<const void*>(view.render_fn())), cached);
}

} // namespace rizu
