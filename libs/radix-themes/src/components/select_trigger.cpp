#include "radix-themes/components/select_trigger.hpp"

#include <rizu-image/svg.hpp>
#include <rizu/div.hpp>

#include "headless/component_element.hpp"
#include "kit-common/kit.hpp"
#include "radix-themes/components/button.hpp"

namespace radix_themes {

rizu::AnyElement SelectTrigger::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::select::select_trigger::select_trigger::SelectTrigger",
        [inner = std::move(m_inner), label = std::move(m_label)](rizu::Window&, rizu::App& app) mutable {
            const theme::Theme& theme = theme::Theme::global(app);
            apply_button_look(inner, theme, false);
            rizu::Div box;
            box.style() = kit_common::truncate(std::move(box.style()));
            box.style().flex_grow = 1;
            for (auto& child : label)
                box.child(std::move(child));
            // The radix icons' own 15-pixel square; it never shrinks.
            rizu::StyleRefinement icon;
            icon.size.width = rizu::Length(rizu::Pixels(15));
            icon.size.height = rizu::Length(rizu::Pixels(15));
            icon.flex_shrink = 0;
            return std::move(inner)
                .child(std::move(box).into_any_element())
                .child(rizu_image::set_svg_icon_path(rizu_image::svg(), theme.icons.chevron_down.view())
                           .with_style(icon)
                           .into_any_element())
                .into_any_element();
        }));
}

} // namespace radix_themes
