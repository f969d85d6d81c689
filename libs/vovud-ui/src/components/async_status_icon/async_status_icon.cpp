/*
 * Turns a status into a small themed icon. The element is built around a closure that logs the
 * status, reads the global theme and returns a centred row holding one icon. Colour and glyph
 * follow from whether the status is Succeeded, and the two states without an outcome hide the row.
 */
#include "vovud-ui/components/async_status_icon/async_status_icon.hpp"

#include <xlog/log.hpp>

#include <rizu/div.hpp>

#include "headless/component_element.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"

namespace vovud_ui {

std::string_view debug_name(AsyncStatus status)
{
    switch (status) {
    case AsyncStatus::Ready: return "Ready";
    case AsyncStatus::Awaiting: return "Awaiting";
    case AsyncStatus::Succeeded: return "Succeeded";
    case AsyncStatus::Errored: return "Errored";
    }
    // Reached only by a value outside the four enumerators.
    return "Ready";
}

rizu::AnyElement AsyncStatusIcon::into_any_element() &&
{
    // The closure keeps its own copy of the status instead of `this`, so it does not depend on the
    // expiring builder.
    return rizu::AnyElement::from(headless::ComponentElement(type_name, [status = status](rizu::Window&, rizu::App& app) {
        XLOG_DEBUG("vovud_ui::components::async_status_icon::async_status_icon", "async_status_icon={}",
                   debug_name(status));
        const theme::Theme& theme = theme::Theme::global(app);
        // One flag drives both choices: Succeeded gives the success scale and Check, Errored the
        // danger scale and AlertCircle. Ready and Awaiting also take the Errored pair, but are
        // hidden below.
        const bool succeeded = status == AsyncStatus::Succeeded;
        const theme::ScalePair& scale = succeeded ? theme.success_scale() : theme.danger_scale();
        rizu::Div icon_row;
        rizu::StyleRefinement& s = icon_row.style();
        s.display = rizu::Display::Flex;
        s.flex_direction = rizu::FlexDirection::Row;
        s.align_items = rizu::AlignItems::Center;
        s.justify_content = rizu::AlignContent::Center;
        s.text.color = scale.solid.step(10);
        if (status == AsyncStatus::Ready || status == AsyncStatus::Awaiting)
            s.visibility = rizu::Visibility::Hidden;
        const auto icon = succeeded ? tabler_icons::TablerIcon::Check : tabler_icons::TablerIcon::AlertCircle;
        // One rem square: the icon set gives no size of its own.
        rizu::StyleRefinement square;
        square.size.width = rizu::Length(rizu::rems(1));
        square.size.height = rizu::Length(rizu::rems(1));
        return std::move(icon_row)
            .child(tabler_icons::tabler_icon(icon).with_style(square).into_any_element())
            .into_any_element();
    }));
}

} // namespace vovud_ui
