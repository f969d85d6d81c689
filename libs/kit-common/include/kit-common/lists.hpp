#pragma once

// What both looks' select and menu lists share: the appearance a row reads
// (its own options and those its content hands down), a look's table of
// style functions, and the hooks that lay a look's styles over the copy of
// a list's state that one frame draws. The shared state keeps only the
// caller's styles, so a look switch leaves nothing of the other look behind.

#include <cstdint>
#include <functional>
#include <optional>

#include <rizu/element.hpp>
#include <rizu/style.hpp>

#include "theme/theme.hpp"

namespace headless {
struct ListItemBase;
struct SelectContentState;
struct MenuContentState;
} // namespace headless

namespace kit_common {

using theme::AccentColor;
using theme::ColorVariant;
using theme::Theme;

enum class ListKind : std::uint8_t { Select, Menu };

// The box of a list: what its content, row container and separator read.
struct ListBoxLook {
    ListKind kind = ListKind::Select;
    // 0 to 2.
    std::uint8_t size = 1;
    ColorVariant color_variant = ColorVariant::Muted;
};

struct ListRowLook {
    theme::Radius radius = theme::Radius::Medium;
    float radius_custom = 0;
    bool disabled = false;
    bool high_contrast = false;
    // 0 to 2.
    std::uint8_t size = 1;
    // A solid highlight (step 9) or a soft one (alpha 4).
    bool solid_highlight = true;
    ColorVariant color_variant = ColorVariant::Muted;
    // The row's own colour name, else its content's.
    std::optional<AccentColor> accent;
};

// A row as its content hands its options down: item look 1 highlights
// solid, any other value soft.
ListRowLook list_row_look(const headless::ListItemBase& item, std::uint8_t size, std::uint8_t item_look,
                          ColorVariant variant, std::uint8_t content_color, bool high_contrast = false);

// One look's styles of both lists, each computed from the theme at render.
struct ListLook {
    using BoxStyle = rizu::StyleRefinement (*)(rizu::StyleRefinement, const Theme&, const ListBoxLook&);
    using RowStyle = rizu::StyleRefinement (*)(rizu::StyleRefinement, const Theme&, const ListRowLook&);
    BoxStyle content;
    BoxStyle rows;
    BoxStyle separator;
    RowStyle select_row;
    // Reads the row's size only.
    RowStyle select_indicator;
    RowStyle menu_row;
    RowStyle highlighted;
    // The check mark of the chosen select row, unless the row brings one;
    // drawn from the theme's check icon.
    rizu::AnyElement (*check_mark)(const Theme& t);
};

// Hooks of the unstyled contents that add `look`'s styles (which must
// outlive them) to each frame's copy.
// (`headless::SelectLook` and `headless::MenuLook`.)
std::function<void(headless::SelectContentState&, rizu::App&)> select_list_look(const ListLook& look);
std::function<void(headless::MenuContentState&, rizu::App&)> menu_list_look(const ListLook& look);

} // namespace kit_common
