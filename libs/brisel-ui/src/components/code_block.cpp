#include "brisel-ui/components/code_block.hpp"

#include <lucide-icons/lucide_icon_element.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>

#include "brisel-ui/colors.hpp"
#include "brisel-ui/components/button.hpp"
#include "headless/components/code_block/code_block.hpp"
#include "kit-common/kit.hpp"
#include "kit-common/rich_text.hpp"

namespace brisel_ui {

namespace code_block_cpp {

rizu::StyleFns only(rizu::StyleRefinement style)
{
    return std::vector<rizu::StyleFn>{kit_common::refine_fn(std::move(style))};
}

// 8 pixels above and below, 16 at the sides, at the theme's scaling.
void pad(rizu::StyleRefinement& style, const Theme& t)
{
    kit_common::set_padding_y(style, 8 * t.scaling);
    kit_common::set_padding_x(style, 16 * t.scaling);
}

} // namespace code_block_cpp

rizu::AnyElement copy_button(rizu::SharedString code)
{
    Button button{rizu::ElementId("Copy")};
    button.appearance().size = 0;
    button.appearance().variant = headless::ButtonVariant::Link;
    button.appearance().underline = headless::LinkUnderline::None;
    kit_common::make_copy_button(button.inner(), std::move(code));
    // What the size 0 square leaves inside its padding, so the icon keeps
    // its proportions.
    rizu::StyleRefinement icon;
    icon.size.width = rizu::Length(rizu::Pixels(12));
    icon.size.height = rizu::Length(rizu::Pixels(12));
    return std::move(button)
        .icon(lucide_icons::lucide_icon(lucide_icons::LucideIcon::Copy).with_style(icon).into_any_element())
        .into_any_element();
}

rizu::AnyElement code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                            rizu::SpanLayout layout, const CodeBlockLook& look, rizu::Window& window, rizu::App& app)
{
    using namespace code_block_cpp;
    const Theme& t = Theme::global(app);
    const theme::BriselUIPolychromy& p = polychromy(t);
    const VariantColors colors = variant_colors(t, look.color_variant);
    const rizu::AbsoluteLength small_text{rizu::rems(0.875f)};

    // The frame sits on muted step 3, which shows under the header.
    rizu::StyleRefinement frame;
    frame.background = rizu::Background(solid(t, ColorVariant::Muted, 3));
    frame.text.font_size = small_text;
    kit_common::set_border(frame, 1, colors.outline);
    kit_common::set_corners(frame, radius_px(t, look.radius, 6));
    frame.corner_superellipse = 0.5f;
    frame.overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};

    rizu::StyleRefinement header;
    header.text.font_size = small_text;
    header.border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    header.border_color = p.base.border;
    pad(header, t);

    rizu::StyleRefinement body;
    body.text.font_size = small_text;
    body.text.white_space = rizu::WhiteSpace::Normal;
    pad(body, t);
    body.background = rizu::Background(colors.soft);

    rizu::Div actions;
    actions.style().display = rizu::Display::Flex;
    actions.style().flex_direction = rizu::FlexDirection::Row;
    actions.style().align_items = rizu::AlignItems::Center;
    actions.style().justify_content = rizu::AlignContent::Center;
    actions.child(copy_button(code));

    rizu::Interactivity interactivity;
    interactivity.element_id = std::move(id);
    return headless::CodeBlock(std::move(code), language, std::move(layout))
        .interactivity(std::move(interactivity))
        .style(only(std::move(frame)))
        .header_style(only(std::move(header)))
        .body_style(only(std::move(body)))
        .trailing(std::move(actions).into_any_element())
        .render(window, app);
}

} // namespace brisel_ui
