#pragma once

// A bulleted or numbered list: a column of rows, each a marker beside the
// item's content. Bullets change with the nesting level; numbers count from
// the start number and end in a full stop. The marker box is at least 1 rem
// wide, and as wide as the list's widest number and a gap, so the contents
// of all items line up clear of their markers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <rizu/div.hpp>

#include "headless/components/text_input/text_input_props.hpp"

namespace headless {

inline constexpr std::uint8_t list_kind_bulleted = 2;

// The marker of an item: the level's bullet for a bulleted list, else the
// number followed by ".".
std::string list_marker(std::uint8_t kind, std::uint64_t level, std::uint64_t number);

class TypographyList {
public:
    TypographyList& style_fn(rizu::StyleFn fn);
    TypographyList& start(std::optional<std::uint64_t> start)
    {
        m_start = start;
        return *this;
    }
    TypographyList& level(std::uint64_t level)
    {
        m_level = level;
        return *this;
    }
    TypographyList& kind(std::uint8_t kind)
    {
        m_kind = kind;
        return *this;
    }
    // One item: its row style and its content.
    TypographyList& item(rizu::Div content);
    // `count` items left out, with `spacer` in their place: the items after
    // them keep their numbers.
    TypographyList& skipped(rizu::AnyElement spacer, std::size_t count);
    rizu::AnyElement into_any_element() &&;

private:
    struct Entry {
        std::optional<rizu::Div> content;
        std::optional<rizu::AnyElement> spacer;
        std::size_t count = 1;
    };
    std::optional<StyleFns> m_style_fns;
    std::optional<std::uint64_t> m_start;
    std::uint64_t m_level = 0;
    std::uint8_t m_kind = 0;
    std::vector<Entry> m_items;
};

} // namespace headless
