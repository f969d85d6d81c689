/*
 * Provides a small popup that is driven by the headless popper's own events, plus the coloured
 * boxes by which tests find quads in a scene. Creating it makes the shared state and subscribes to
 * the renderer's dismiss event. The handler only marks the renderer as dismissing; the next render
 * sees the mark, reports completion and draws an empty box. Until then, render passes a backdrop
 * and the box to the shared anchor, which places them.
 */
#pragma once

// A bare popper content for the kit's popper tests: a 50 × 30 popup placed
// by the shared anchor that closes at once when dismissed.

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/components/popper/popper_backdrop.hpp"
#include "kit_fixture.hpp"

namespace vovud_ui_test {

using namespace radix_themes_test;

inline const Hsla popup_color{0.2f, 1, 0.5f, 1};
inline const Hsla trigger_color{0.6f, 1, 0.5f, 1};

inline Div sized_box(float w, float h, Hsla color)
{
    Div d;
    d.style().size.width = Length(Pixels(w));
    d.style().size.height = Length(Pixels(h));
    d.style().background = Background(color);
    return d;
}

// A 50 × 30 popup placed by the shared anchor; a dismiss closes it at once.
struct KitPopup {
    headless::SharedPopperContentState state;
    Subscription subscription;
    headless::SharedPopperContentState popper_state() const { return state; }
    AnyElement render(Window& window, Context<KitPopup>& cx)
    {
        auto renderer = state->renderer();
        if (headless::is_dismissing(renderer, cx.app)) {
            headless::emit_dismiss_completed_event(renderer, cx.app);
            return Div().into_any_element();
        }
        Div box = sized_box(50, 30, popup_color);
        // Keeps a click on the box from also reaching the backdrop behind it, which would dismiss
        // the popup.
        box.interactivity().hitbox_behavior = HitboxBehavior::BlockMouse;
        std::move(box).track_focus(state->focus_handle);
        return headless::render_popper_anchor(*state->anchor, headless::PopperBackdrop(renderer).into_any_element(),
                                              std::move(box).into_any_element(), window);
    }
    static Entity<KitPopup> create(App& app)
    {
        return app.new_entity<KitPopup>([&](Context<KitPopup>& cx) {
            KitPopup p{headless::PopperContentState::create(app), {}};
            // Kept as a field so that the subscription lasts as long as the popup.
            p.subscription = cx.template subscribe<headless::DismissEvent>(
                p.state->renderer(),
                [](KitPopup&, const Entity<headless::PopperContentRenderer>& r, const headless::DismissEvent&,
                   Context<KitPopup>& cx) { headless::set_dismissing(r, cx.app); });
            return p;
        });
    }
};

} // namespace vovud_ui_test
