#include "headless/typography/list.hpp"

#include <fmt/format.h>

#include <rizu/window.hpp>

#include "headless/component_element.hpp"

namespace headless {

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
    if (auto folded = rizu::fold_style_fns(m_style_fns))
        box.style().refine(*folded);
    std::size_t p = 0;
    for (Entry& entry : m_items) {
        if (entry.spacer) {
            box.child(std::move(*entry.spacer));
            p += entry.count;
            continue;
        }
        std::string marker = list_marker(m_kind, m_level, m_start.value_or(0) + p);
        ++p;
        box.child(rizu::AnyElement::from(ComponentElement(
            "headless::typography::list::list_item::list_item::ListItem",
            [content = std::move(*entry.content), marker = std::move(marker)](rizu::Window&, rizu::App&) mutable {
                rizu::Div row;
                row.style().display = rizu::Display::Flex;
                row.style().flex_direction = rizu::FlexDirection::Row;
                row.style().flex_grow = 1.0f;
                rizu::Div marker_box;
                marker_box.style().min_size.width = rizu::Length(rizu::Rems(1));
                marker_box.style().text.white_space = rizu::WhiteSpace::Nowrap;
                marker_box.child(rizu::SharedString(marker));
                row.child(std::move(marker_box));
                row.child(std::move(content));
                return row.into_any_element();
            })));
    }
    return box.into_any_element();
}

} // namespace headless
