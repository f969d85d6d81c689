/*
 * Shows a string through a Span made at layout, which moves through prepaint into the state that
 * paint uses. Text meant for one unwrapped line is shortened before it is laid out.
 */
#include <rizu/elements/text_element.hpp>

#include <algorithm>
#include <string>

#include <xstd/text.hpp>

#include <rizu/window.hpp>

namespace rizu {

SharedString one_line_label(const SharedString& text)
{
    const std::string_view view = text.view();
    const bool breaks = view.find_first_of("\r\n") != std::string_view::npos;
    if (view.size() <= truncated_label_limit && !breaks)
        return text;
    // Steps back to a character boundary, so a multi-byte character at the limit is dropped whole
    // rather than split.
    std::string shown(view.substr(0, xstd::floor_char_boundary(view, truncated_label_limit)));
    // Each break character becomes one space, so a carriage return with a line feed gives two and
    // the length stays the same; the size test below then detects only a cut.
    std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    // Said even when what is kept fits its box.
    if (shown.size() < view.size())
        shown += "\u2026";
    return SharedString(shown);
}

std::pair<LayoutId, Span> TextElement::request_layout(const std::optional<UniqueElementId>&, Window& window,
                                                      App& app)
{
    const TextStyle style = window.paint_context().text_style();
    // A line clamp or wrapping needs the full text with its breaks.
    const bool one_line = style.text_overflow && style.white_space == WhiteSpace::Nowrap && !style.line_clamp;
    Span span(one_line ? one_line_label(text) : text);
    LayoutId layout_id = span.request_layout(window, app);
    return {layout_id, std::move(span)};
}

Span TextElement::prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, Span& span, Window& window,
                           App& app)
{
    span.prepaint(bounds, window, app);
    return std::move(span);
}

void TextElement::paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, Span&, Span& span, Window& window,
                        App& app)
{
    span.paint(window, app);
}

AnyElement into_any_element(SharedString text)
{
    return AnyElement::from(TextElement{std::move(text)});
}

} // namespace rizu
