#include "vovud-ui/components/button/hover_motion.hpp"

#include <rizu/div.hpp>

#include "headless/component_element.hpp"
#include "headless/components/motion/motion.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "vovud-ui/components/button/button.hpp"

namespace vovud_ui {

namespace hover_motion_cpp {

// One place for every send button's motion, so they share its id.
rizu::ElementId motion_id() { return rizu::ElementId::code_location(); }

rizu::AnyElement arrow(bool hovered)
{
    rizu::Div arrow;
    arrow.style().transform_origin =
        rizu::Point<rizu::DefiniteLength>{rizu::DefiniteLength::fraction(0.5f), rizu::DefiniteLength::fraction(1.0f)};
    if (hovered)
        arrow.style().scale = rizu::Size<float>{1.0f, 1.25f};
    // The icon sets no size of its own.
    arrow.child(std::move(tabler_icons::tabler_icon(tabler_icons::TablerIcon::ArrowNarrowUp))
                    .size(rizu::Length(rizu::Pixels(16)))
                    .flex_none()
                    .into_any_element());
    headless::Motion motion(motion_id());
    motion.child = std::move(arrow);
    motion.animation = headless::MotionAnimation::spring(100.0f, 10.0f, 1.0f, 0.01f, 0.01f);
    // The button moves with its composer (the entrance slide, a resize); a
    // sprung arrow would lag behind it, out of the button's round clip.
    motion.animate_layout = false;
    return std::move(motion).into_any_element();
}

} // namespace hover_motion_cpp

Button send_button_hover_motion(Button button, rizu::Window& window, rizu::App& app)
{
    rizu::Entity<bool> hovered = headless::element_state_renderer<bool>(
        rizu::ElementId("send_button"), window, app, [] { return false; }, "is_hovered");
    const bool is_hovered = app.read(hovered);
    // One chain into a new value: the setters return the button itself, and
    // assigning that back to it would move it onto itself.
    Button sent = std::move(button)
                      .icon_only(true)
                      .overflow_hidden()
                      .child(hover_motion_cpp::arrow(is_hovered))
                      .size(2)
                      .color_variant(ColorVariant::Primary)
                      .radius(Radius::Full);
    sent.base_mut().hover_listener = [hovered](bool over, rizu::Window&, rizu::App& cx) {
        cx.update(hovered, [&](bool& flag, rizu::Context<bool>& c) {
            flag = over;
            c.notify();
        });
    };
    return sent;
}

} // namespace vovud_ui
