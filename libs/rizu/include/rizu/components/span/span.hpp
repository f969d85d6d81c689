#pragma once

// The span as an element: plain or styled text laid out as a measured leaf,
// wrapped by the line-box layer and painted paragraph by paragraph.

#include <memory>
#include <vector>

#include "rizu/components/span/span_builder.hpp"
#include "rizu/components/span/span_layout.hpp"
#include "rizu/element.hpp"

namespace rizu {

// As an element it has no id and no states of its own; the text element
// (a shared string placed in a tree) drives the same three steps.
class Span {
public:
    explicit Span(SharedString text, std::vector<SpanStyleRun> runs = {});
    // Lays out into a layout state shared with its owner (a code block's
    // record keeps it across frames).
    Span(SharedString text, std::vector<SpanStyleRun> runs, const SpanLayout& layout);
    explicit Span(SpanContent content) : Span(std::move(content.text), std::move(content.runs)) {}
    // Styled by runs that index `styles`, each style laid over the inherited
    // text style (none: the inherited style alone). A frame that brings the
    // same text, the same runs list and the same resolved styles as the last
    // keeps the last frame's lines, so a long text that does not change costs
    // no layout work per frame.
    Span(SharedString text, std::vector<SpanStyle> styles, std::shared_ptr<const std::vector<IndexedStyleRun>> runs,
         const SpanLayout& layout);

    // The layout state shared with whoever needs the laid-out text.
    SpanLayout layout() const { return SpanLayout(m_state); }

    LayoutId request_layout(Window& window, App& app);
    void prepaint(Bounds<Pixels> bounds, Window& window, App& app);
    void paint(Window& window, App& app);

    // element
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;
    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App& app)
    {
        return {request_layout(window, app), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, std::monostate&,
                            Window& window, App& app)
    {
        prepaint(bounds, window, app);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, std::monostate&, std::monostate&,
               Window& window, App& app)
    {
        paint(window, app);
    }

private:
    SharedString m_text;
    std::vector<SpanStyleRun> m_runs;
    std::vector<SpanStyle> m_styles;
    std::shared_ptr<const std::vector<IndexedStyleRun>> m_indexed_runs;
    std::optional<TextOverflow> m_text_overflow;
    std::shared_ptr<SpanLayoutState> m_state = std::make_shared<SpanLayoutState>();
};

} // namespace rizu
