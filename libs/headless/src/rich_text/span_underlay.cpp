/*
 * Keeps highlight paths for a span's text from the moment they are set until that span is next
 * painted. set_span_underlay stores them in a per-thread map under the address of the span's
 * layout state, and the element made by underlaid_span takes them out in its paint step, just
 * ahead of the glyphs. An entry is used up by one paint, so paths must be set again, before the
 * paint, for each frame that should show them.
 */
#include "rich_text/span_underlay.hpp"

#include <memory>
#include <unordered_map>

#include <rizu/paint_context.hpp>
#include <rizu/window.hpp>

namespace headless::rich_text {

namespace underlay_impl {

struct Underlay {
    // A freed state's address may come back for a new span: the entry
    // counts only while its own state lives.
    std::weak_ptr<rizu::SpanLayoutState> state;
    std::vector<rizu::ScenePath<rizu::Pixels>> paths;
    rizu::Hsla color;
};

std::unordered_map<const rizu::SpanLayoutState*, Underlay>& underlays()
{
    // Each thread has its own map, so no lock is needed, but paths set on one thread are not found
    // by a paint on another.
    static thread_local std::unordered_map<const rizu::SpanLayoutState*, Underlay> map;
    return map;
}

class UnderlaidSpan {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    explicit UnderlaidSpan(rizu::Span span) : m_span(std::move(span)) {}

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>& id,
                                                             rizu::Window& window, rizu::App& app)
    {
        return m_span.request_layout(id, window, app);
    }
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
                            std::monostate& state, rizu::Window& window, rizu::App& app)
    {
        return m_span.prepaint(id, bounds, state, window, app);
    }
    void paint(const std::optional<rizu::UniqueElementId>& id, rizu::Bounds<rizu::Pixels> bounds,
               std::monostate& layout, std::monostate& prepaint, rizu::Window& window, rizu::App& app)
    {
        // Looks the paths up through the span's own layout, so they must have been set on a layout
        // that shares this state; otherwise the text is painted with no highlight.
        paint_span_underlay(m_span.layout(), window);
        m_span.paint(id, bounds, layout, prepaint, window, app);
    }

private:
    rizu::Span m_span;
};

} // namespace underlay_impl

void set_span_underlay(const rizu::SpanLayout& layout, std::vector<rizu::ScenePath<rizu::Pixels>> paths,
                       rizu::Hsla color)
{
    auto& map = underlay_impl::underlays();
    const rizu::SpanLayoutState* key = layout.shared_state().get();
    if (paths.empty()) {
        map.erase(key);
        return;
    }
    // The whole entry is replaced, weak pointer included, so an old entry left at a reused address
    // becomes valid for the new state.
    map[key] = {layout.shared_state(), std::move(paths), color};
}

void paint_span_underlay(const rizu::SpanLayout& layout, rizu::Window& window)
{
    auto& map = underlay_impl::underlays();
    auto found = map.find(layout.shared_state().get());
    if (found == map.end())
        return;
    // Moved out first because the erase destroys the entry. Erasing before the liveness check also
    // drops an entry whose state is gone.
    underlay_impl::Underlay underlay = std::move(found->second);
    map.erase(found);
    if (underlay.state.lock() != layout.shared_state())
        return;
    for (const auto& path : underlay.paths)
        window.paint_context().paint_path(path, rizu::Fill::solid(underlay.color));
}

rizu::AnyElement underlaid_span(rizu::Span span)
{
    return rizu::AnyElement::from(underlay_impl::UnderlaidSpan(std::move(span)));
}

} // namespace headless::rich_text
