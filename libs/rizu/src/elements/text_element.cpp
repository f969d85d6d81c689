#include <rizu/elements/text_element.hpp>

#include <rizu/window.hpp>

namespace rizu {

std::pair<LayoutId, Span> TextElement::request_layout(const std::optional<UniqueElementId>&, Window& window,
                                                      App& app)
{
    Span span(text);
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
