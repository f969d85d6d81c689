#pragma once

// The span as an element: plain or styled text laid out as a measured leaf,
// wrapped by the line-box layer and painted paragraph by paragraph.

#include <memory>
#include <vector>

#include "rizu/components/span/span_builder.hpp"
#include "rizu/components/span/span_layout.hpp"
#include "rizu/element.hpp"

namespace rizu {

class Span final : public Element {
public:
    explicit Span(SharedString text, std::vector<SpanStyleRun> runs = {});
    explicit Span(SpanContent content) : Span(std::move(content.text), std::move(content.runs)) {}

    // The layout state shared with whoever needs the laid-out text.
    SpanLayout layout() const { return SpanLayout(m_state); }

    LayoutId request_layout(Window& window, App& app) override;
    void prepaint(Bounds<Pixels> bounds, Window& window, App& app) override;
    void paint(Bounds<Pixels> bounds, Window& window, App& app) override;

private:
    SharedString m_text;
    std::vector<SpanStyleRun> m_runs;
    std::optional<TextOverflow> m_text_overflow;
    std::shared_ptr<SpanLayoutState> m_state = std::make_shared<SpanLayoutState>();
};

} // namespace rizu
