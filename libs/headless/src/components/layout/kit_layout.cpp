/*
 * Turns sizes and flags into layout styles for sliders, text areas, select rows and tables. The
 * style functions take a StyleRefinement by value, overwrite the fields they rule on and return
 * it, so what the caller set in other fields comes through. Lengths arrive as pixels or are read
 * from a scale through step, which panics when the scale is too short for the size asked. The box
 * functions work the other way round: they put defaults on a new Div, refine it with the caller's
 * style, which therefore wins, and move the given elements in.
 */
#include "headless/components/layout/kit_layout.hpp"

#include <xstd/panic.hpp>

namespace headless {

namespace kit_layout_impl {

using rizu::AbsoluteLength;
using rizu::DefiniteLength;
using rizu::Length;
using rizu::Pixels;

const Length full = Length(DefiniteLength::fraction(1.0f));

void fully_rounded(rizu::StyleRefinement& s)
{
    // One large radius serves for bars of different thickness, so the callers need not work out
    // half of the side.
    const AbsoluteLength r(rizu::Pixels(9999));
    s.corner_radii.top_left = r;
    s.corner_radii.top_right = r;
    s.corner_radii.bottom_right = r;
    s.corner_radii.bottom_left = r;
}

// Step k of a scale counts from 1.
rizu::Pixels step(std::span<const rizu::Pixels> scale, std::size_t k)
{
    // Zero needs its own test: k - 1 would wrap round to a huge index. A scale of four entries
    // accepts 1 to 4.
    if (k == 0 || k > scale.size())
        xstd::panic("scale step out of range");
    return scale[k - 1];
}

} // namespace kit_layout_impl


// Fills the main axis and makes the cross axis a + b thick: 16 and 4 give 20 pixels. Display and
// flex direction stay as s brought them.
rizu::StyleRefinement slider_container_style(rizu::StyleRefinement s, bool horizontal, rizu::Pixels a, rizu::Pixels b)
{
    using namespace kit_layout_impl;
    // Keeps the container from being squeezed below that thickness when its parent runs short of
    // room.
    s.flex_shrink = 0.0f;
    if (horizontal) {
        s.size.width = full;
        s.size.height = Length(a + b);
        s.align_items = rizu::AlignItems::Center;
    } else {
        s.size.width = Length(a + b);
        s.size.height = full;
        s.justify_content = rizu::AlignContent::Center;
    }
    return s;
}

// Setting the least and the greatest thickness both to t pins the bar at t, even if s carries
// another size for that axis. The relative position lets an absolutely placed fill, as
// slider_fill_style describes it, take its insets from the bar.
rizu::StyleRefinement slider_bar_style(rizu::StyleRefinement s, Axis axis, rizu::Pixels t)
{
    using namespace kit_layout_impl;
    s.position = rizu::Position::Relative;
    fully_rounded(s);
    if (axis == Axis::Horizontal) {
        s.size.width = full;
        s.min_size.height = Length(t);
        s.max_size.height = Length(t);
    } else {
        s.size.height = full;
        s.min_size.width = Length(t);
        s.max_size.width = Length(t);
    }
    return s;
}

// l is the filled length along the main axis; the other axis is filled whole. With from_end the
// fill grows back from the right or bottom edge: 30 pixels in a bar 100 wide cover 70 to 100.
rizu::StyleRefinement slider_fill_style(rizu::StyleRefinement s, bool from_end, bool horizontal, rizu::Pixels l)
{
    using namespace kit_layout_impl;
    s.position = rizu::Position::Absolute;
    fully_rounded(s);
    if (horizontal) {
        s.size.width = Length(l);
        s.size.height = full;
    } else {
        s.size.width = full;
        s.size.height = Length(l);
    }
    const Length zero = Length(rizu::Rems(0));
    // Two insets are set so that one branch serves both directions. The one on the axis that is
    // filled whole changes nothing there.
    if (from_end) {
        s.inset.right = zero;
        s.inset.bottom = zero;
    } else {
        s.inset.top = zero;
        s.inset.left = zero;
    }
    return s;
}

// The thumb is a square with sides of a + b plus 6 pixels, made round by its corners: 12 and 2
// give 20.
rizu::StyleRefinement slider_thumb_style(rizu::StyleRefinement s, rizu::Pixels a, rizu::Pixels b)
{
    using namespace kit_layout_impl;
    const Length side = Length(a + b + rizu::Pixels(6));
    s.size.width = side;
    s.size.height = side;
    fully_rounded(s);
    return s;
}

rizu::StyleRefinement text_area_padding_style(rizu::StyleRefinement s, std::size_t size, std::span<const rizu::Pixels> space)
{
    using namespace kit_layout_impl;
    s.position = rizu::Position::Relative;
    s.size.width = full;
    s.size.height = full;
    rizu::Pixels v;
    rizu::Pixels h;
    // Sizes 0 and 1 share the smallest padding, and sizes above 2 share the largest. With a scale
    // of 4, 8, 12 the vertical and horizontal paddings are 4 and 6, then 6 and 8, then 8 and 12.
    // The largest needs three entries in the scale.
    if (size <= 1) {
        v = step(space, 1);
        h = step(space, 1) * 1.5f;
    } else if (size == 2) {
        v = step(space, 1) * 1.5f;
        h = step(space, 2);
    } else {
        v = step(space, 2);
        h = step(space, 3);
    }
    s.padding.top = DefiniteLength(v);
    s.padding.bottom = DefiniteLength(v);
    s.padding.left = DefiniteLength(h);
    s.padding.right = DefiniteLength(h);
    return s;
}

// size counts from 0 while step counts from 1, so size 0 takes the first font size. A size past
// the end of either scale panics.
rizu::StyleRefinement text_size_style(rizu::StyleRefinement s, std::size_t size, std::span<const rizu::Pixels> font_sizes,
                                      std::span<const rizu::Pixels> line_heights)
{
    using namespace kit_layout_impl;
    s.text.font_size = AbsoluteLength(step(font_sizes, size + 1));
    s.text.line_height = DefiniteLength(step(line_heights, size + 2));
    return s;
}

rizu::StyleRefinement select_item_row_style(rizu::StyleRefinement s, std::size_t size, std::span<const rizu::Pixels> space)
{
    using namespace kit_layout_impl;
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Row;
    s.align_items = rizu::AlignItems::Center;
    s.justify_content = rizu::AlignContent::Start;
    // Caps the offset at 2, so larger sizes look like size 2. Size 1 reads step 6 for the height
    // and step 5 for the right padding; size 2 and up need a scale of at least seven entries.
    const std::size_t k = size == 0 ? 0 : size == 1 ? 1 : 2;
    s.size.height = Length(step(space, 5 + k));
    s.padding.left = DefiniteLength(rizu::Rems(0));
    s.padding.right = DefiniteLength(step(space, 4 + k));
    return s;
}

// The mark's box is a square of step 5 when large and step 4 otherwise, with its content centred
// both ways.
rizu::StyleRefinement select_item_indicator_style(rizu::StyleRefinement s, bool large, std::span<const rizu::Pixels> space)
{
    using namespace kit_layout_impl;
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Row;
    s.align_items = rizu::AlignItems::Center;
    s.justify_content = rizu::AlignContent::Center;
    const Length side = Length(step(space, large ? 5 : 4));
    s.size.width = side;
    s.size.height = side;
    // A long label beside it gives way, not the mark.
    s.flex_shrink = 0.0f;
    return s;
}

rizu::Div table_cell_box(std::optional<rich_text::ColumnAlignment> alignment, std::size_t column_count,
                         const rizu::StyleRefinement& style, std::vector<rizu::AnyElement> children)
{
    using namespace kit_layout_impl;
    // An equal share of the row, but never narrower than its longest word:
    // words and numbers do not break inside a cell. The rich text gives the
    // cells of a column one least width, so that rows line up.
    (void)column_count;
    rizu::Div cell;
    cell.style().text.overflow_wrap = rizu::OverflowWrap::WrapNormal;
    // A zero basis with equal grow factors shares out the whole row width evenly. With a basis
    // taken from the content, cells with longer text would get more.
    cell.style().flex_basis = Length(Pixels(0));
    cell.style().flex_grow = 1.0f;
    cell.style().flex_shrink = 1.0f;
    // No alignment at all leaves text_align unset, so it can still come from elsewhere, while an
    // explicit None is treated as Left.
    if (alignment) {
        switch (*alignment) {
        case rich_text::ColumnAlignment::None:
        case rich_text::ColumnAlignment::Left: cell.style().text.text_align = rizu::TextAlign::Left; break;
        case rich_text::ColumnAlignment::Center: cell.style().text.text_align = rizu::TextAlign::Center; break;
        case rich_text::ColumnAlignment::Right: cell.style().text.text_align = rizu::TextAlign::Right; break;
        }
    }
    // Refined after the defaults, so the caller's style can override the shares, the wrapping and
    // even the column's alignment.
    cell.style().refine(style);
    for (rizu::AnyElement& child : children)
        cell.child(std::move(child));
    return cell;
}

// Two nested boxes do the work: the outer one scrolls and takes the caller's style, the inner one
// stacks the rows.
rizu::Div table_box(const rizu::StyleRefinement& style, std::vector<rizu::AnyElement> rows)
{
    using namespace kit_layout_impl;
    // A table wider than its place scrolls sideways inside it; the wheel's
    // vertical turns still scroll what holds it.
    rizu::Div table;
    table.style().display = rizu::Display::Flex;
    table.style().overflow.x = rizu::Overflow::Scroll;
    table.style().restrict_scroll_to_axis = true;
    table.style().refine(style);
    rizu::Div column;
    column.style().display = rizu::Display::Flex;
    column.style().flex_direction = rizu::FlexDirection::Column;
    // Lets the rows stretch over the full width when the table is narrower than its place.
    column.style().flex_grow = 1.0f;
    for (rizu::AnyElement& row : rows)
        column.child(std::move(row));
    table.child(std::move(column));
    return table;
}

// Lays the children side by side in the order given. Since style is refined last, it can change
// even the direction.
rizu::Div row_box(const rizu::StyleRefinement& style, std::vector<rizu::AnyElement> children)
{
    using namespace kit_layout_impl;
    rizu::Div row;
    row.style().display = rizu::Display::Flex;
    row.style().flex_direction = rizu::FlexDirection::Row;
    row.style().refine(style);
    for (rizu::AnyElement& child : children)
        row.child(std::move(child));
    return row;
}

} // namespace headless
