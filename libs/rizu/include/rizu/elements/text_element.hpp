#pragma once

// A shared string placed in an element tree: laid out, prepainted and
// painted as a text span in the current text style.

#include <optional>
#include <utility>

#include <rizu/components/span/span.hpp>
#include <rizu/element.hpp>

namespace rizu {

struct TextElement {
    using RequestLayoutState = Span;
    using PrepaintState = Span;

    SharedString text;

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, Span> request_layout(const std::optional<UniqueElementId>&, Window& window, App& app);
    Span prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, Span& span, Window& window, App& app);
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, Span&, Span& span, Window& window, App& app);
};

} // namespace rizu
