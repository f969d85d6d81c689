#pragma once

// A shared string placed in an element tree: laid out, prepainted and
// painted as a text span in the current text style. A label cut with an
// ellipsis on one line (no wrapping, a text overflow, no line clamp) shows its
// line breaks as spaces and shapes only its first `truncated_label_limit`
// bytes, so that a name of any length costs the same.

#include <optional>
#include <utility>

#include <rizu/components/span/span.hpp>
#include <rizu/element.hpp>

namespace rizu {

// Wider than any window at the smallest type.
inline constexpr std::size_t truncated_label_limit = 4096;

// The text a one-line cut label shows: breaks as spaces, at most the first
// `truncated_label_limit` bytes, then an ellipsis when anything was left out.
SharedString one_line_label(const SharedString& text);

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
