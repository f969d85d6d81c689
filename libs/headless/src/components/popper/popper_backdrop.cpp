/*
 * Builds the viewport-sized layer behind an overlay's content, which asks for dismissal when
 * clicked and fades in or out. A click only emits the dismiss event on the renderer entity; the
 * fade direction comes separately, through dismissing(). The styling waits until the element is
 * rendered, because it needs the window's size and the backdrop function held in the app's
 * PopperElements global.
 */
#include "headless/components/popper/popper_backdrop.hpp"

#include <chrono>

#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/component_element.hpp"
#include "headless/components/animation/animation_element.hpp"
#include "headless/components/popper/anchored_overlay.hpp"
#include "headless/components/popper/popper_elements.hpp"

namespace headless {

namespace popper_backdrop_impl {
constexpr const char* target = "headless::components::popper::popper_backdrop::popper_backdrop";
}

PopperBackdrop::PopperBackdrop(rizu::Entity<PopperContentRenderer> renderer)
    : m_box(rizu::Div().occlude().id(rizu::ElementId("PopperBackdrop")))
{
    // Occluding: a press that closes the content must not also reach (or
    // hover, or show the tooltip of) what lies beneath the backdrop.
    m_box.on_click([renderer](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
        XLOG_DEBUG(popper_backdrop_impl::target, "on click");
        emit_dismiss_event(renderer, app);
    });
}

// Three states: no value leaves the opacity alone, false fades in and true fades out.
PopperBackdrop&& PopperBackdrop::dismissing(std::optional<bool> value) &&
{
    m_dismissing = value;
    return std::move(*this);
}

rizu::AnyElement PopperBackdrop::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        type_path, [box = std::move(m_box), dismissing = m_dismissing](rizu::Window& window,
                                                                        rizu::App& app) mutable {
            rizu::Div styled = (*app.global<PopperElements>().backdrop)(std::move(box).into_inner(), window, app);
            // Set after the backdrop function has run, so its styling cannot change the covered
            // area.
            styled.style().size.width = rizu::Length(window.viewport_size().width);
            styled.style().size.height = rizu::Length(window.viewport_size().height);
            rizu::StatefulElement<rizu::Div> animated = std::move(styled).id(rizu::ElementId("PopperBackdrop"));
            auto animation =
                AnimationElement<rizu::StatefulElement<rizu::Div>>(
                    rizu::ElementId(rizu::SharedString("PopperBackdrop"), dismissing.value_or(false) ? 1 : 0),
                    std::move(animated), Animation::of(std::chrono::milliseconds(150)))
                    .step([dismissing](rizu::StatefulElement<rizu::Div> b, float p) {
                        if (!dismissing)
                            return b;
                        // A quarter of the way through, p is 0.25: opacity is 0.25 when opening
                        // and 0.75 when closing.
                        const float v = *dismissing ? 1 - p : p;
                        XLOG_DEBUG(popper_backdrop_impl::target, "opacity={}", v);
                        b.style().opacity = v;
                        return b;
                    });
            return AnchoredOverlay()
                .position({rizu::Pixels(0), rizu::Pixels(0)})
                .corner(Corner::TopLeft)
                .fit(AnchoredFit::snap())
                .position_space(AnchoredPositionSpace::WindowCoordinates)
                .child(std::move(animation).into_any_element())
                .into_any_element();
        }));
}

} // namespace headless
