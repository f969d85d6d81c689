#include "brisel-ui/components/select_trigger.hpp"

#include <rizu-image/svg.hpp>
#include <rizu/div.hpp>

#include "brisel-ui/components/button.hpp"
#include "headless/component_element.hpp"
#include "kit-common/kit.hpp"

namespace brisel_ui {

rizu::AnyElement SelectTrigger::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        "brisel_ui::components::select::select_trigger::select_trigger::SelectTrigger",
        [inner = std::move(m_inner), label = std::move(m_label)](rizu::Window&, rizu::App& app) mutable {
            const theme::Theme& theme = theme::Theme::global(app);
            apply_button_look(inner, theme, false);
            rizu::Div box;
            box.style() = kit_common::truncate(std::move(box.style()));
            box.style().flex_grow = 1;
            for (auto& child : label)
                box.child(std::move(child));
            // The svg element has no size of its own: the chevron takes a
            // 16-pixel square and never gives way to the label.
            rizu::StyleRefinement icon;
            icon.size.width = rizu::Length(rizu::Pixels(16));
            icon.size.height = rizu::Length(rizu::Pixels(16));
            icon.flex_shrink = 0;
            return std::move(inner)
                .child(std::move(box).into_any_element())
                .child(rizu_image::set_svg_icon_path(rizu_image::svg(), theme.icons.chevron_down.view())
                           .with_style(icon)
                           .into_any_element())
                .into_any_element();
        }));
}

} // namespace brisel_ui
