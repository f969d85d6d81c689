/*
 * Draws a modal dialog, a dimmed backdrop plus a focusable box that scrolls vertically, and closes
 * it in two stages. A Cancel action emits a dismiss event on the shared popper renderer, and the
 * subscription set up at creation answers by marking that renderer as dismissing. A render that
 * finds the mark builds the closing animation in place of the opening one, and its completion
 * emits the dismiss-completed event. The renderer therefore carries the state that links the
 * action handlers, the subscription and the render pass.
 */
#include "headless/components/dialog/dialog_content.hpp"

#include <chrono>

#include <xlog/log.hpp>

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"
#include "headless/components/animation/animation_element.hpp"
#include "headless/components/popper/popper_backdrop.hpp"

namespace headless {

namespace dialog_content_impl {
constexpr const char* target = "headless::components::dialog::dialog_content::dialog_content";
constexpr const char* like_target = "headless::components::dialog::dialog_content::dialog_content_like";
constexpr const char* content_target = "headless::components::dialog::dialog_content::xcomponents::content";
} // namespace dialog_content_impl

// Both pointers must be non-null: the state is dereferenced here to subscribe, the options at each
// render. The state is moved into the entity first, so the subscription has to read it through
// made.m_state.
rizu::Entity<DialogContent> DialogContent::create(std::shared_ptr<DialogOptions> options,
                                                  SharedPopperContentState state, rizu::App& app)
{
    return app.new_entity<DialogContent>([&](rizu::Context<DialogContent>& cx) {
        DialogContent made;
        made.m_options = std::move(options);
        made.m_state = std::move(state);
        made.m_subscription = cx.template subscribe<DismissEvent>(
            made.m_state->renderer(),
            [](DialogContent&, const rizu::Entity<PopperContentRenderer>& renderer, const DismissEvent&,
               rizu::Context<DialogContent>& cx) {
                XLOG_DEBUG(dialog_content_impl::target, "on dismiss event");
                set_dismissing(renderer, cx.app);
            });
        return made;
    });
}

rizu::AnyElement DialogContent::render(rizu::Window& window, rizu::Context<DialogContent>& cx)
{
    using namespace dialog_content_impl;
    const rizu::Entity<PopperContentRenderer> renderer = m_state->renderer();
    // Read once and captured by value, so the backdrop, the animation and its completion handler
    // built in this pass agree on the direction.
    const bool d = is_dismissing(renderer, cx.app);

    PopperBackdrop backdrop(renderer);
    backdrop.style().background = rizu::Background(rizu::Hsla{0, 0, 0, 0.3f});

    rizu::Div box;
    box.style().position = rizu::Position::Relative;
    box.style().refine_opt(rizu::fold_style_fns(m_options->style));
    box.interactivity().hitbox_behavior = rizu::HitboxBehavior::BlockMouse;
    std::move(box).track_focus(m_state->focus_handle).key_context(rizu::KeyContext::parse("DialogContent"));
    std::move(box).on_action<dialog_content::Cancel>(
        [weak = cx.weak_entity()](const dialog_content::Cancel&, rizu::Window&, rizu::App& app) {
            std::optional<rizu::Entity<DialogContent>> self = weak.upgrade();
            if (!self)
                return;
            app.update(*self, [](DialogContent& dialog, rizu::Context<DialogContent>& cx) {
                XLOG_DEBUG(like_target, "cancel");
                emit_dismiss_event(dialog.m_state->renderer(), cx.app);
                cx.notify();
            });
        });
    std::move(box).on_action<text_input::Enter>(
        [primary = m_options->primary, renderer](const text_input::Enter&, rizu::Window& w, rizu::App& app) {
            press_primary(primary, renderer, w, app);
        });
    // The box is consumed here and becomes a stateful element, so later changes must go to
    // content.
    rizu::StatefulElement<rizu::Div> content = std::move(box).id(rizu::ElementId("DialogContent"));
    content.style().overflow.y = rizu::Overflow::Scroll;
    if (m_options->children)
        std::move(content).child((*m_options->children)(window, cx.app));

    // The id switches from 0 to 1 when dismissal starts, which gives the closing run an identity
    // apart from the opening one.
    auto animated = AnimationElement<rizu::StatefulElement<rizu::Div>>(
                        rizu::ElementId(rizu::SharedString("DialogContent"), d ? 1 : 0), std::move(content),
                        Animation::of(std::chrono::milliseconds(150)))
                        .step([d](rizu::StatefulElement<rizu::Div> b, float p) {
                            const float a = d ? -1.0f : 1.0f;
                            const float q = d ? 1 - p : p;
                            // Opening moves from -2rem to 0 and closing from 0 to 2rem, so the box
                            // enters from above and leaves downwards. At p = 0.25 the offset is
                            // -1.5rem when opening and 0.5rem when closing.
                            b.style().inset.top = rizu::Length(rizu::rems(2 * q * a - 2 * a));
                            b.style().opacity = q;
                            return b;
                        })
                        .on_complete([d, renderer](rizu::Window& w, rizu::App& app) {
                            if (!d)
                                return;
                            XLOG_DEBUG(content_target, "dialog content, notify dismiss completed event");
                            emit_dismiss_completed_event(renderer, app);
                            w.request_animation_frame();
                        });

    // The anchor is shared state, so the centring options are copied into it before
    // render_popper_anchor receives it.
    m_state->anchor->center_width = m_options->center_width;
    m_state->anchor->center_px = m_options->center_px;
    return render_popper_anchor(*m_state->anchor, std::move(backdrop).dismissing(d).into_any_element(),
                                std::move(animated).into_any_element(), window);
}

} // namespace headless
