/*
 * Builds a link's box, with the caller's text style refined over an optional size.
 */
#include "kit-common/link.hpp"

namespace kit_common {

// Steps above 6 become 0, which sets no size: 7 gives 0.
std::uint8_t link_size(std::uint8_t size) { return size <= 6 ? size : 0; }

rizu::Div link_div(rizu::TextStyleRefinement text, const Theme& theme, const LinkOptions& options)
{
    rizu::Div box;
    if (const std::uint8_t size = link_size(options.size); size != 0)
        box.style() = text_size_style(std::move(box.style()), theme, static_cast<TextSize>(size));
    box.style().text.refine(text);
    box.style().mouse_cursor = rizu::CursorStyle::PointingHand;
    return box;
}

} // namespace kit_common
