#include "headless/components/popper/popper_backdrop.hpp"

#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

namespace headless {

rizu::StatefulElement<rizu::Div> PopperBackdrop::render(const rizu::AnyEntity& overlay)
{
    rizu::StatefulElement<rizu::Div> backdrop = rizu::Div().id(rizu::ElementId("PopperBackdrop"));
    backdrop.on_click([overlay](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
        XLOG_DEBUG("headless::components::popper::popper_backdrop::popper_backdrop", "on click");
        app.emit(overlay.entity_id(), DismissEvent{});
    });
    return backdrop;
}

rizu::Pixels rem_scaled_five(std::uint8_t placement, rizu::Window& window)
{
    const float scaled = 5.0f * window.paint_context().rem_size().value / window.rem_size().value;
    return rizu::Pixels(placement >= 2 ? -scaled : scaled);
}

namespace popper_impl {

std::string length_form(const rizu::DefiniteLength& length)
{
    if (length.is_fraction())
        return fmt::format("Fraction({})", length.to_pixels(rizu::AbsoluteLength(rizu::Pixels(1)), rizu::Pixels(1)).value);
    const rizu::AbsoluteLength a = length.absolute();
    return a.is_pixels() ? fmt::format("Absolute(Pixels({}px))", a.to_pixels(rizu::Pixels(1)).value)
                         : fmt::format("Absolute(Rems({}rem))", a.to_pixels(rizu::Pixels(1)).value);
}

} // namespace popper_impl

std::string debug_form(const PopperAnchor& a)
{
    return fmt::format("PopperAnchor {{ popper_anchor_type: {}, drawer_placement: {}, center_width: {}, center_px: {}, "
                       "component_bounds: {}, component_corner: {}, position_point: {}, position_corner: {} }}",
                       a.popper_anchor_type, a.drawer_placement, popper_impl::length_form(a.center_width),
                       popper_impl::length_form(a.center_px), a.component_bounds, a.component_corner,
                       a.position_point, a.position_corner);
}

} // namespace headless
