#pragma once

// Geometry the styled kits share, so both looks lay their sliders, text
// boxes, select items and rich-text tables out alike; the kits then add
// colours, borders and fonts. Each function sets the fields it names and
// leaves the others as the caller set them. Sizes index scales the caller
// passes (the kit's space, font-size and line-height scales).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <rizu/div.hpp>
#include <rizu/geometry.hpp>
#include <rizu/style.hpp>

#include "headless/rich_text/rich_text_markup.hpp"

namespace headless {

enum class Axis : std::uint8_t { Horizontal = 0, Vertical = 1 };

// --- slider pieces ---
rizu::StyleRefinement slider_container_style(rizu::StyleRefinement style, bool horizontal, rizu::Pixels a,
                                             rizu::Pixels b);
rizu::StyleRefinement slider_bar_style(rizu::StyleRefinement style, Axis axis, rizu::Pixels thickness);
rizu::StyleRefinement slider_fill_style(rizu::StyleRefinement style, bool from_end, bool horizontal,
                                        rizu::Pixels length);
rizu::StyleRefinement slider_thumb_style(rizu::StyleRefinement style, rizu::Pixels a, rizu::Pixels b);

// --- text boxes ---
rizu::StyleRefinement text_area_padding_style(rizu::StyleRefinement style, std::size_t size,
                                              std::span<const rizu::Pixels> space);
rizu::StyleRefinement text_size_style(rizu::StyleRefinement style, std::size_t size,
                                      std::span<const rizu::Pixels> font_sizes,
                                      std::span<const rizu::Pixels> line_heights);

// --- select items ---
rizu::StyleRefinement select_item_row_style(rizu::StyleRefinement style, std::size_t size,
                                            std::span<const rizu::Pixels> space);
rizu::StyleRefinement select_item_indicator_style(rizu::StyleRefinement style, bool large,
                                                  std::span<const rizu::Pixels> space);

// --- rich-text tables ---
rizu::Div table_cell_box(std::optional<rich_text::ColumnAlignment> alignment, std::size_t column_count,
                         const rizu::StyleRefinement& style, std::vector<rizu::AnyElement> children);
rizu::Div table_box(const rizu::StyleRefinement& style, std::vector<rizu::AnyElement> rows);
rizu::Div row_box(const rizu::StyleRefinement& style, std::vector<rizu::AnyElement> children);

} // namespace headless
