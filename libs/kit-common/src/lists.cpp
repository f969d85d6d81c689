/*
 * Turns a ListLook, a set of style functions, into the callbacks that style the content of a
 * select or a menu. A callback reads the global theme, pushes the styles of the surrounding boxes,
 * then walks the rows and pushes styles worked out per item. Both kinds build their inputs with
 * the same helpers, so sizes are clamped and accents chosen alike.
 */
#include "kit-common/lists.hpp"

#include <memory>

#include "headless/components/menu/menu_content.hpp"
#include "headless/components/select/select_content.hpp"
#include "headless/component_element.hpp"
#include "kit-common/kit.hpp"

namespace kit_common {

namespace lists_cpp {

std::optional<AccentColor> accent_of(std::uint8_t name)
{
    // Checked before the cast, so a number past the palette gives no accent rather than an enum
    // value outside it.
    if (name >= palette::accent_color_count)
        return std::nullopt;
    return static_cast<AccentColor>(name);
}

template <typename State>
ListBoxLook box_look(const State& s, ListKind kind)
{
    // Sizes stop at 2: a state of size 3 is styled as 2.
    return {.kind = kind, .size = std::min<std::uint8_t>(s.size, 2), .color_variant = s.color_variant};
}

template <typename State>
void add_box_styles(State& s, const Theme& t, const ListLook& look, ListKind kind)
{
    const ListBoxLook box = box_look(s, kind);
    headless::push_style_fn(s.content_styles, refine_fn(look.content({}, t, box)));
    headless::push_style_fn(s.list_styles, refine_fn(look.rows({}, t, box)));
    headless::push_style_fn(s.separator_styles, refine_fn(look.separator({}, t, box)));
}

} // namespace lists_cpp

// An item's own colour wins over the content's. One that is set but out of range gives no accent;
// it does not fall back to content_color.
ListRowLook list_row_look(const headless::ListItemBase& item, std::uint8_t size, std::uint8_t item_look,
                          ColorVariant variant, std::uint8_t content_color, bool high_contrast)
{
    using lists_cpp::accent_of;
    return ListRowLook{
        .radius = item.radius,
        .radius_custom = item.radius_custom,
        .disabled = item.disabled,
        .high_contrast = high_contrast,
        .size = std::min<std::uint8_t>(size, 2),
        .solid_highlight = item_look == 1,
        .color_variant = variant,
        .accent = item.color_name != headless::no_color_name ? accent_of(item.color_name) : accent_of(content_color),
    };
}

headless::SelectLook select_list_look(const ListLook& look)
{
    // Holds the look by reference, so the ListLook must outlive the returned function.
    return [&look](headless::SelectContentState& s, rizu::App& app) {
        const Theme& t = Theme::global(app);
        lists_cpp::add_box_styles(s, t, look, ListKind::Select);
        for (headless::SelectRow& row : s.items) {
            if (!row.item)
                continue;
            headless::SelectItem& item = *row.item;
            const ListRowLook r = list_row_look(item, s.size, s.item_look, s.color_variant, s.color_name,
                                                s.high_contrast);
            headless::push_style_fn(item.style, refine_fn(look.select_row({}, t, r)));
            headless::push_style_fn(item.highlighted_style, refine_fn(look.highlighted({}, t, r)));
            headless::push_style_fn(item.indicator_style, refine_fn(look.select_indicator({}, t, r)));
            // An indicator already set is kept. The default copies check_mark and reads the theme
            // when called, not when the row is styled.
            if (!item.indicator)
                item.indicator = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
                    [mark = look.check_mark](rizu::Window&, rizu::App& app) { return mark(Theme::global(app)); });
        }
    };
}

headless::MenuLook menu_list_look(const ListLook& look)
{
    // The look is held by reference here too. Menu rows get no indicator style or default mark.
    return [&look](headless::MenuContentState& s, rizu::App& app) {
        const Theme& t = Theme::global(app);
        lists_cpp::add_box_styles(s, t, look, ListKind::Menu);
        for (headless::MenuRow& row : s.items) {
            if (!row.item)
                continue;
            headless::MenuItem& item = *row.item;
            const ListRowLook r = list_row_look(item, s.size, s.item_look, s.color_variant, s.color_name,
                                                s.high_contrast);
            headless::push_style_fn(item.style, refine_fn(look.menu_row({}, t, r)));
            headless::push_style_fn(item.highlighted_style, refine_fn(look.highlighted({}, t, r)));
        }
    };
}

} // namespace kit_common
