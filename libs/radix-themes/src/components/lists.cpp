#include "radix-themes/components/lists.hpp"

#include <radix-icons/radix_icon_element.hpp>

#include "kit-common/kit.hpp"
#include "radix-themes/components/overlays.hpp"
#include "radix-themes/overlay_style.hpp"

namespace radix_themes {

namespace lists_cpp {

std::optional<AccentColor> accent_of(std::uint8_t name)
{
    if (name >= palette::accent_color_count)
        return std::nullopt;
    return static_cast<AccentColor>(name);
}

// A row's colour name, else the content's.
ListRowLook row_look(const headless::ListItemBase& item, std::uint8_t size, std::uint8_t item_look,
                     ColorVariant variant, std::uint8_t content_color)
{
    return ListRowLook{
        .disabled = item.disabled,
        .size = size,
        .solid_highlight = item_look == 1,
        .color_variant = variant,
        .accent = item.color_name != headless::no_color_name ? accent_of(item.color_name) : accent_of(content_color),
    };
}

// The box, row container and separator entries shared by both lists.
template <typename State>
void style_list(State& s, KitEntries& e, const Theme& t, ListKind kind)
{
    using kit_common::refine_fn;
    e.content = set_kit_entry(s.content_styles, e.content, refine_fn(list_content_style({}, t, s.size)));
    e.rows = set_kit_entry(s.list_styles, e.rows, refine_fn(list_rows_style({}, t, s.size)));
    e.separator = set_kit_entry(s.separator_styles, e.separator, refine_fn(list_separator_style({}, t, kind, s.size)));
    if (e.items.size() != s.items.size())
        e.items.assign(s.items.size(), {0, 0, 0});
}

// A look's view around a new unstyled content.
template <typename View, typename Inner>
rizu::Entity<View> wrap_content(rizu::App& app)
{
    auto inner = Inner::create(app);
    auto state = app.read(inner).state();
    auto popper = app.read(inner).popper_state();
    return app.new_entity<View>([&] { return View(std::move(inner), std::move(state), std::move(popper)); });
}

} // namespace lists_cpp

rizu::Entity<SelectContent> SelectContent::create(rizu::App& app)
{
    return lists_cpp::wrap_content<SelectContent, headless::SelectContent>(app);
}

rizu::AnyElement SelectContent::render(rizu::Window&, rizu::Context<SelectContent>& cx)
{
    using namespace lists_cpp;
    using kit_common::refine_fn;
    const Theme& t = Theme::global(cx.app);
    headless::SelectContentState& s = *m_state;
    style_list(s, m_entries, t, ListKind::Select);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (!s.items[i].item)
            continue;
        headless::SelectItem& item = *s.items[i].item;
        const ListRowLook look = row_look(item, s.size, s.item_look, s.color_variant, s.color_name);
        auto& e = m_entries.items[i];
        e[0] = set_kit_entry(item.style, e[0], refine_fn(select_row_style({}, t, look)));
        e[1] = set_kit_entry(item.highlighted_style, e[1], refine_fn(highlighted_row_style({}, t, look)));
        e[2] = set_kit_entry(item.indicator_style, e[2], refine_fn(select_indicator_style({}, t, s.size)));
        if (!item.indicator) {
            // A check mark in the row's text colour.
            item.indicator = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
                [](rizu::Window&, rizu::App&) {
                    rizu::StyleRefinement icon;
                    icon.size.width = rizu::Length(rizu::Pixels(15));
                    icon.size.height = rizu::Length(rizu::Pixels(15));
                    return radix_icons::radix_icon(radix_icons::RadixIcon::Check).with_style(icon).into_any_element();
                });
        }
    }
    return rizu::AnyView::from(m_inner).into_any_element();
}

rizu::Entity<MenuContent> MenuContent::create(rizu::App& app)
{
    return lists_cpp::wrap_content<MenuContent, headless::MenuContent>(app);
}

rizu::AnyElement MenuContent::render(rizu::Window&, rizu::Context<MenuContent>& cx)
{
    using namespace lists_cpp;
    using kit_common::refine_fn;
    const Theme& t = Theme::global(cx.app);
    headless::MenuContentState& s = *m_state;
    style_list(s, m_entries, t, ListKind::Menu);
    for (std::size_t i = 0; i < s.items.size(); ++i) {
        if (!s.items[i].item)
            continue;
        headless::MenuItem& item = *s.items[i].item;
        const ListRowLook look = row_look(item, s.size, s.item_look, s.color_variant, s.color_name);
        auto& e = m_entries.items[i];
        e[0] = set_kit_entry(item.style, e[0], refine_fn(menu_row_style({}, t, look)));
        e[1] = set_kit_entry(item.highlighted_style, e[1], refine_fn(highlighted_row_style({}, t, look)));
    }
    return rizu::AnyView::from(m_inner).into_any_element();
}

} // namespace radix_themes
