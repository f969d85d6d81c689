/*
 * Creates a window's root with its content, a focus handle and a style function that sets the
 * kit's font, text colour and background from the global theme. A separate helper adjusts a style
 * for truncated text.
 */
#include "vovud-ui/components/window/window_root.hpp"

#include <rizu/app.hpp>
#include <rizu/div.hpp>

#include "kit-common/kit.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

namespace {
// The theme carries no font family of its own; this is the program's.
constexpr const char* kit_font_family = "IBM Plex Sans";
} // namespace

rizu::Entity<rizu::WindowRoot> WindowRoot::create(rizu::AnyView content, rizu::App& app)
{
    rizu::FocusHandle focus(app.focus_table());
    return app.new_entity<rizu::WindowRoot>([&] {
        rizu::WindowRoot root(std::move(content));
        root.focus_handle() = std::move(focus);
        // The function is stored, not a finished style, so the theme and look are read when it
        // runs rather than at creation.
        root.set_root_style(&root_style);
        return root;
    });
}

rizu::Div root_style(rizu::Div box, rizu::Window&, rizu::App& app)
{
    const theme::Theme& theme = theme::Theme::global(app);
    rizu::StyleRefinement& style = box.style();
    style.text.font_family = rizu::SharedString::from_static(kit_font_family);
    style.text.color = active_look(app) == Look::Brisel ? theme.polychromy().base.foreground
                                                        : radix_themes::gray(theme, 12);
    style.background = rizu::Background(theme.background());
    return box;
}

rizu::StyleRefinement ellipsis_text_style(rizu::StyleRefinement style)
{
    style = kit_common::truncate(std::move(style));
    // Set after truncate, so Start wins over whatever justification the style held before.
    style.justify_content = rizu::AlignContent::Start;
    return style;
}

} // namespace vovud_ui
