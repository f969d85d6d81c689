/*
 * Builds the view of one toast and carries it from its slide in to its dismissal. The renderer
 * entity in the shared state is the address for status events: whatever is emitted to its id
 * reaches the toast's subscription, which stores the status and asks for a redraw. A close click
 * emits Awaiting, the redraw then plays the slide out, and the end of that slide emits Dismissed.
 * The status in the shared state therefore decides which of the two animations a render produces.
 */
#include "headless/components/toaster/toast.hpp"

#include <chrono>

#include <xlog/log.hpp>

#include <rizu/elements/text_element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/component_element.hpp"
#include "headless/components/animation/animation_element.hpp"
#include "headless/components/tooltip/tooltip.hpp"

namespace headless {

namespace toast_impl {
constexpr const char* target = "headless::components::toaster::toast::toast";
}

std::shared_ptr<ToastState> ToastState::create(rizu::ElementId toast_id, rizu::App& app)
{
    auto state = std::make_shared<ToastState>();
    state->toast_id = std::move(toast_id);
    state->renderer = app.new_entity<ToastElementRenderer>([] { return ToastElementRenderer{}; });
    return state;
}

// The y part of a cubic Bezier curve with control values 0 and 1, which reduces to 3t² - 2t³.
// Progress is used directly as the curve parameter, with no solving for x. It starts and ends
// slowly: 0.25 gives about 0.156, 0.5 gives 0.5.
float toast_easing(float t)
{
    constexpr float y1 = 0, y2 = 1;
    const float u = 1 - t;
    return 3 * y1 * u * u * t + 3 * y2 * u * t * t + t * t * t;
}

rizu::Entity<Toast> Toast::create(SharedToastState state, rizu::App& app)
{
    return app.new_entity<Toast>([&](rizu::Context<Toast>& cx) {
        Toast made;
        // The state has to be in place before the subscription, which reads the renderer out of
        // it.
        made.m_state = std::move(state);
        made.m_subscription = cx.template subscribe<ToastEvent>(
            defaultable(made.m_state->renderer),
            [](Toast& toast, const rizu::Entity<ToastElementRenderer>&, const ToastEvent& event,
               rizu::Context<Toast>& cx) {
                toast.m_state->status = event.status;
                cx.notify();
            });
        return made;
    });
}

rizu::AnyElement Toast::render(rizu::Window& window, rizu::Context<Toast>& cx)
{
    ToastState& s = *m_state;
    const rizu::Entity<ToastElementRenderer> renderer = defaultable(s.renderer);
    rizu::Div box;
    // Transformers run from last to first and before the defaults below, so a default wins where
    // both set the same field. The toast's own style is refined in afterwards and can override
    // those defaults.
    if (s.transformers)
        for (auto it = s.transformers->rbegin(); it != s.transformers->rend(); ++it)
            box = (*it)(std::move(box));
    box.interactivity().group = rizu::SharedString::from_static("Toast");
    // The toast takes its own clicks: nothing beneath it (a link) hears them.
    box.interactivity().hitbox_behavior = rizu::HitboxBehavior::BlockMouse;
    box.style().display = rizu::Display::Flex;
    box.style().flex_direction = rizu::FlexDirection::Row;
    box.style().align_items = rizu::AlignItems::Center;
    box.style().gap.width = rizu::DefiniteLength(rizu::rems(0.5f));
    box.style().gap.height = rizu::DefiniteLength(rizu::rems(0.5f));
    box.style().position = rizu::Position::Relative;
    box.style().refine_opt(rizu::fold_style_fns(s.style));
    if (s.icon)
        std::move(box).child((*s.icon)(window, cx.app));
    rizu::Div text;
    text.style().flex_grow = 1.0f;
    text.style().overflow.x = rizu::Overflow::Hidden;
    text.style().overflow.y = rizu::Overflow::Hidden;
    text.style().text.line_clamp = 3;
    text.style().text.text_overflow = rizu::TextOverflow::truncate(rizu::SharedString::from_static("…"));
    if (s.message)
        std::move(text).child((*s.message)(cx.app));
    std::move(box).child(std::move(text).into_any_element());
    if (!s.timeout && s.close_icon) {
        ElementBuilder icon = std::exchange(s.close_icon, nullptr);
        rizu::StatefulElement<rizu::Div> close = rizu::div().id(rizu::ElementId("CloseButton"));
        std::move(close).child((*icon)(window, cx.app));
        std::move(close).tooltip(
            [](rizu::Window&, rizu::App& app) { return rizu::AnyView::from(Tooltip::text("Close", app)); });
        // The click changes no state itself. It takes the same event route as the timeout, so both
        // ways of closing play the same slide out.
        std::move(close).on_click([renderer](const rizu::ClickEvent&, rizu::Window& w, rizu::App& app) {
            app.emit(renderer.entity_id(), ToastEvent{ToastStatus::Awaiting});
            w.stop_propagation();
        });
        std::move(box).child(std::move(close).into_any_element());
    }
    if (s.finish)
        box = (*s.finish)(std::move(box), cx.app);

    const bool awaiting = s.status == ToastStatus::Awaiting;
    // The id carries the phase, 0 while shown and 1 while leaving, so the slide out counts as an
    // animation of its own and starts from zero.
    return AnimationElement<rizu::Div>(rizu::ElementId(rizu::SharedString("Animation"), awaiting ? 1 : 0),
                                       std::move(box),
                                       Animation::of(std::chrono::milliseconds(150)).with_easing(toast_easing))
        .step([awaiting](rizu::Div b, float p) {
            // Leaving moves right and fades: at p = 0.5 the toast is 22.5 pixels over and half
            // opaque. Entering drops from 45 pixels above its place down to 0.
            if (awaiting) {
                b.style().inset.left = rizu::Length(rizu::Pixels(45 * p));
                b.style().opacity = 1 - p;
            } else {
                b.style().inset.top = rizu::Length(rizu::Pixels(45 * p - 45));
                b.style().opacity = p;
            }
            return b;
        })
        .on_complete([awaiting, renderer](rizu::Window& w, rizu::App& app) {
            XLOG_DEBUG(toast_impl::target, "is_awaiting={}", awaiting);
            // The slide in completes here too, and must not dismiss the toast.
            if (!awaiting)
                return;
            app.emit(renderer.entity_id(), ToastEvent{ToastStatus::Dismissed});
            w.request_animation_frame();
        })
        .into_any_element();
}

} // namespace headless
