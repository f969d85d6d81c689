/*
 * Builds a list as a flex column with one row per item, each row a marker box followed by the
 * item's content. item and skipped append entries in display order; into_any_element then goes
 * over them once to find the width of the widest number and once to build the rows. A skipped
 * entry stands for several items that get no row of their own, yet it counts in full, so numbers
 * and marker width stay the same as if those items were there.
 */
#include "headless/typography/list.hpp"

#include <fmt/format.h>

#include <rizu/window.hpp>

#include "headless/component_element.hpp"

namespace headless {

// Every kind but the bulleted one is numbered: 7 gives "7." whatever the level. Bulleted levels 0
// to 4 index the table, and deeper ones fall back to its first glyph.
std::string list_marker(std::uint8_t kind, std::uint64_t level, std::uint64_t number)
{
    if (kind != list_kind_bulleted)
        return fmt::format("{}.", number);
    static constexpr const char* bullets[] = {"▪", "•", "◦", "‣", "⁃"};
    return level < 5 ? bullets[level] : "▪";
}

TypographyList& TypographyList::style_fn(rizu::StyleFn fn)
{
    if (!m_style_fns)
        m_style_fns.emplace();
    m_style_fns->push_back(std::move(fn));
    return *this;
}

TypographyList& TypographyList::item(rizu::Div content)
{
    // A real item counts as one number, and only one of content and spacer is set in an entry.
    m_items.push_back({std::move(content), std::nullopt, 1});
    return *this;
}

TypographyList& TypographyList::skipped(rizu::AnyElement spacer, std::size_t count)
{
    m_items.push_back({std::nullopt, std::move(spacer), count});
    return *this;
}

rizu::AnyElement TypographyList::into_any_element() &&
{
    rizu::Div box;
    box.style().display = rizu::Display::Flex;
    box.style().flex_direction = rizu::FlexDirection::Column;
    box.style().align_items = rizu::AlignItems::FlexStart;
    // Folded in after the defaults above, so the caller's styles win over them.
    if (auto folded = rizu::fold_style_fns(m_style_fns))
        box.style().refine(*folded);
    // The digits of the list's last, widest, number.
    std::size_t digits = 0;
    if (m_kind != list_kind_bulleted) {
        std::uint64_t count = 0;
        for (const Entry& entry : m_items)
            count += entry.count;
        // The check keeps count - 1 from wrapping round in an empty list. With a start of 8 and 5
        // items the last number is 12, so digits is 2.
        if (count > 0)
            digits = fmt::formatted_size("{}", m_start.value_or(0) + count - 1);
    }
    // Offset of the next item from the list's start, skipped items included.
    std::size_t p = 0;
    for (Entry& entry : m_items) {
        if (entry.spacer) {
            box.child(std::move(*entry.spacer));
            // After 3 items and a spacer for 20, the next item has offset 23.
            p += entry.count;
            continue;
        }
        std::string marker = list_marker(m_kind, m_level, m_start.value_or(0) + p);
        ++p;
        // The callback moves content into the row it returns, so it can give a full row only once.
        box.child(rizu::AnyElement::from(ComponentElement(
            "headless::typography::list::list_item::list_item::ListItem",
            [content = std::move(*entry.content), marker = std::move(marker),
             digits](rizu::Window&, rizu::App&) mutable {
                rizu::Div row;
                row.style().display = rizu::Display::Flex;
                row.style().flex_direction = rizu::FlexDirection::Row;
                row.style().flex_grow = 1.0f;
                rizu::Div marker_box;
                marker_box.style().min_size.width = rizu::Length(rizu::Rems(1));
                // Content wider than the row (a long paragraph) shrinks, not
                // the marker under it.
                marker_box.style().flex_shrink = 0.0f;
                marker_box.style().text.white_space = rizu::WhiteSpace::Nowrap;
                marker_box.child(rizu::SharedString(marker));
                if (digits > 1) {
                    // Laid out but not drawn: a marker of the list's widest
                    // number and a gap, so every marker column of the list
                    // is as wide as its longest number needs, and the items'
                    // text lines up clear of it. One-digit markers fit the
                    // 1 rem column.
                    rizu::Div room;
                    room.style().visibility = rizu::Visibility::Hidden;
                    // Zero height keeps the hidden text from making the row taller; only its width
                    // counts.
                    room.style().size.height = rizu::Length(rizu::Pixels(0));
                    room.style().padding.right = rizu::DefiniteLength(rizu::Rems(0.25f));
                    // For digits 3 this measures "000.".
                    room.child(rizu::SharedString(std::string(digits, '0') + "."));
                    marker_box.style().display = rizu::Display::Flex;
                    marker_box.style().flex_direction = rizu::FlexDirection::Column;
                    marker_box.child(std::move(room));
                }
                row.child(std::move(marker_box));
                row.child(std::move(content));
                return row.into_any_element();
            })));
    }
    return box.into_any_element();
}

} // namespace headless
