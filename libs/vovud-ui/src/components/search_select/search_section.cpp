#include "search_section.hpp"

#include <rizu/div.hpp>

#include "headless/components/text_input/text_input.hpp"
#include "kit-common/kit.hpp"
#include "theme/theme.hpp"

namespace vovud_ui {

rizu::AnyElement search_section(rizu::App& app, std::uint8_t size, std::optional<rizu::SharedString> placeholder,
                                rizu::FocusHandle focus, std::shared_ptr<QueryEdits> edits, OnQuery on_query)
{
    const theme::Theme& t = theme::Theme::global(app);
    rizu::Div section;
    rizu::StyleRefinement& s = section.style();
    kit_common::set_padding_y(s, kit_common::space(t, size == 0 ? 1 : 2));
    kit_common::set_padding_x(s, kit_common::space(t, 3));
    const rizu::AbsoluteLength corner(rizu::Pixels(kit_common::radius_step(t, 3)));
    s.corner_radii.top_left = corner;
    s.corner_radii.top_right = corner;
    s.border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    s.border_color = t.border();

    headless::TextField field(rizu::ElementId::code_location());
    (void)std::move(field).focus_handle(std::move(focus));
    if (placeholder)
        (void)std::move(field).placeholder(*placeholder);
    (void)std::move(field).on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
        [edits = std::move(edits), on_query = std::move(on_query)](headless::TextInputRenderer& r, rizu::App& a) {
            std::string text = r.text().to_string();
            if (edits->is_edit(text))
                on_query(rizu::SharedString(std::move(text)), a);
        }));
    section.child(std::move(field).into_any_element());
    return std::move(section).into_any_element();
}

rizu::StyleRefinement min_width_12_rems_style(rizu::StyleRefinement style)
{
    style.min_size.width = rizu::Length(rizu::rems(12));
    return style;
}

} // namespace vovud_ui
