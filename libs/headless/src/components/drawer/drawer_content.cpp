/*
 * Draws a drawer that slides in from one side of the window, and supplies the style presets for
 * its size and inner sections. The entity turns Cancel into a dismiss event on the shared popper
 * renderer, its subscription marks the renderer as dismissing, and a later render plays the slide
 * backwards before emitting the dismiss-completed event. The style functions stand apart from that
 * cycle: each takes a style by value, overwrites certain fields and returns it, so they can be
 * chained. Their paddings and gaps come from a caller-supplied space scale, picked by a numeric
 * size.
 */
#include "headless/components/drawer/drawer_content.hpp"

#include <algorithm>
#include <chrono>

#include <xlog/log.hpp>

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"
#include "headless/components/animation/animation_element.hpp"
#include "headless/components/popper/popper_backdrop.hpp"
#include "headless/components/sectioned_scroll_area/sectioned_scroll_area.hpp"

namespace headless {

namespace drawer_content_impl {

constexpr const char* target = "headless::components::drawer::drawer_content::drawer_content";
constexpr const char* like_target = "headless::components::drawer::drawer_content::drawer_content_like";
constexpr const char* drawer_target = "headless::components::drawer::drawer_content::xcomponents::drawer";

rizu::DefiniteLength px(float v) { return rizu::DefiniteLength(rizu::Pixels(v)); }

// Arguments run clockwise from the top, and all four sides are overwritten.
void pad(rizu::StyleRefinement& s, float top, float right, float bottom, float left)
{
    s.padding.top = px(top);
    s.padding.right = px(right);
    s.padding.bottom = px(bottom);
    s.padding.left = px(left);
}

// Step k of the space scale (k from 1).
float step(const SpaceScale& space, int k) { return space[static_cast<std::size_t>(std::clamp(k, 1, 9) - 1)]; }

} // namespace drawer_content_impl

// Neither pointer may be null, since the state is dereferenced during creation and the options on
// every render. The subscription only sets the dismissing mark; it leaves the drawer in place so
// that the closing animation can still be drawn.
rizu::Entity<DrawerContent> DrawerContent::create(std::shared_ptr<DrawerOptions> options,
                                                  SharedPopperContentState state, rizu::App& app)
{
    return app.new_entity<DrawerContent>([&](rizu::Context<DrawerContent>& cx) {
        DrawerContent made;
        made.m_options = std::move(options);
        made.m_state = std::move(state);
        made.m_subscription = cx.template subscribe<DismissEvent>(
            made.m_state->renderer(),
            [](DrawerContent&, const rizu::Entity<PopperContentRenderer>& renderer, const DismissEvent&,
               rizu::Context<DrawerContent>& cx) {
                XLOG_DEBUG(drawer_content_impl::target, "on dismiss event");
                set_dismissing(renderer, cx.app);
            });
        return made;
    });
}

rizu::AnyElement DrawerContent::render(rizu::Window& window, rizu::Context<DrawerContent>& cx)
{
    using namespace drawer_content_impl;
    const rizu::Entity<PopperContentRenderer> renderer = m_state->renderer();
    const bool d = is_dismissing(renderer, cx.app);
    const DrawerPlacement e = m_options->drawer_placement;

    PopperBackdrop backdrop(renderer);
    backdrop.style().background = rizu::Background(rizu::Hsla{0, 0, 0, 0.3f});

    SectionedScrollArea column;
    column.interactivity().hitbox_behavior = rizu::HitboxBehavior::BlockMouse;
    column.style().refine_opt(rizu::fold_style_fns(m_options->style));
    std::move(column).track_focus(m_state->focus_handle).key_context(rizu::KeyContext::parse("DrawerContent"));
    std::move(column).on_action<drawer_content::Cancel>(
        [weak = cx.weak_entity()](const drawer_content::Cancel&, rizu::Window&, rizu::App& app) {
            std::optional<rizu::Entity<DrawerContent>> self = weak.upgrade();
            if (!self)
                return;
            app.update(*self, [](DrawerContent& drawer, rizu::Context<DrawerContent>& cx) {
                XLOG_DEBUG(like_target, "cancel");
                emit_dismiss_event(drawer.m_state->renderer(), cx.app);
                cx.notify();
            });
        });
    std::move(column).on_action<text_input::Enter>(
        [primary = m_options->primary, renderer](const text_input::Enter&, rizu::Window& w, rizu::App& app) {
            press_primary(primary, renderer, w, app);
        });
    // Header and body are both optional callbacks that receive the full options. The header fills
    // its own slot on the scroll area, while the body is added as a child.
    if (m_options->header)
        column.header = (*m_options->header)(*m_options, window, cx.app);
    if (m_options->body)
        (void)std::move(column).child((*m_options->body)(*m_options, window, cx.app));

    auto animated = AnimationElement<SectionedScrollArea>(
                        rizu::ElementId(rizu::SharedString("Animation"), d ? 1 : 0), std::move(column),
                        Animation::of(std::chrono::milliseconds(150)))
                        .step([d, e](SectionedScrollArea b, float p) {
                            // Progress is mirrored when dismissing, so one formula serves both
                            // directions: the inset runs from -2rem to 0 on opening and back to
                            // -2rem on closing. With p = 0.25, opening gives q = 0.25 and an inset
                            // of -1.5rem, closing gives q = 0.75 and -0.5rem.
                            const float q = d ? 1 - p : p;
                            const rizu::Length inset(rizu::rems(2 * q - 2));
                            // Only the inset on the placement side is animated, so the drawer
                            // moves towards and away from its own edge.
                            switch (e) {
                            case DrawerPlacement::Top: b.style().inset.top = inset; break;
                            case DrawerPlacement::Bottom: b.style().inset.bottom = inset; break;
                            case DrawerPlacement::Left: b.style().inset.left = inset; break;
                            case DrawerPlacement::Right: b.style().inset.right = inset; break;
                            }
                            b.style().opacity = q;
                            return b;
                        })
                        .on_complete([d, renderer](rizu::Window& w, rizu::App& app) {
                            // The end of the opening run needs no action. Only a finished closing
                            // run reports completion, followed by a request for one more frame.
                            if (!d)
                                return;
                            XLOG_DEBUG(drawer_target, "notify dismiss completed event");
                            emit_dismiss_completed_event(renderer, app);
                            w.request_animation_frame();
                        });

    m_state->anchor->drawer_placement = e;
    return render_popper_anchor(*m_state->anchor, std::move(backdrop).dismissing(d).into_any_element(),
                                std::move(animated).into_any_element(), window);
}

// The size sets the extent away from the edge, and the other dimension fills the container. Sizes
// above 4 are treated as 4. For example, size 1 at Left gives a width of 23.75rem, capped at 80%,
// and full height; at Top the same numbers apply to height and width the other way round.
rizu::StyleRefinement drawer_size_style(rizu::StyleRefinement s, std::uint8_t size, DrawerPlacement placement)
{
    constexpr float r[] = {20, 23.75f, 27.5f, 38.75f, 48.75f};
    const rizu::Length extent(rizu::rems(r[std::min<std::size_t>(size, 4)]));
    const rizu::Length full(rizu::DefiniteLength::fraction(1.0f));
    const rizu::Length most(rizu::DefiniteLength::fraction(0.8f));
    if (placement == DrawerPlacement::Top || placement == DrawerPlacement::Bottom) {
        s.size.height = extent;
        s.size.width = full;
        s.max_size.height = most;
    } else {
        s.size.width = extent;
        s.size.height = full;
        s.max_size.width = most;
    }
    return s;
}

rizu::StyleRefinement drawer_top_section_base(rizu::StyleRefinement s, std::uint8_t size, const SpaceScale& space)
{
    using namespace drawer_content_impl;
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Row;
    s.align_items = rizu::AlignItems::Center;
    s.justify_content = rizu::AlignContent::SpaceBetween;
    // Steps count from 1, so size 2 picks step 5, which is space[4], for all four sides.
    const float p = step(space, size <= 1 ? 4 : size <= 3 ? 5 : 6);
    pad(s, p, p, p, p);
    return s;
}

// Sets vertical padding only; horizontal padding stays as the caller passed it. Sizes 0 and 1 use
// space[0], larger ones space[1].
rizu::StyleRefinement drawer_content_section_base(rizu::StyleRefinement s, std::uint8_t size,
                                                  const SpaceScale& space)
{
    using namespace drawer_content_impl;
    const float p = step(space, size <= 1 ? 1 : 2);
    s.padding.top = px(p);
    s.padding.bottom = px(p);
    return s;
}

// Top padding is left untouched, so any space above the actions must come from the incoming style
// or the section before it. The gap is space[1] at every size, while the other three sides use
// space[3] up to size 1 and space[4] beyond.
rizu::StyleRefinement drawer_actions_section_base(rizu::StyleRefinement s, std::uint8_t size,
                                                  const SpaceScale& space)
{
    using namespace drawer_content_impl;
    s.display = rizu::Display::Flex;
    s.justify_content = rizu::AlignContent::End;
    s.gap.width = px(step(space, 2));
    s.gap.height = px(step(space, 2));
    const float p = step(space, size <= 1 ? 4 : 5);
    s.padding.right = px(p);
    s.padding.bottom = px(p);
    s.padding.left = px(p);
    return s;
}

rizu::StyleRefinement drawer_form_entry_base(rizu::StyleRefinement s, std::uint8_t size, const SpaceScale& space)
{
    using namespace drawer_content_impl;
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Column;
    s.gap.width = px(step(space, 1));
    s.gap.height = px(step(space, 1));
    // From size 4 up the sides get space[5] but the bottom only space[4]. Below that the three
    // sides are equal: size 3 gives space[4] for each, size 1 gives space[3]. Top padding is not
    // set in either branch.
    if (size >= 4) {
        s.padding.right = px(step(space, 6));
        s.padding.left = px(step(space, 6));
        s.padding.bottom = px(step(space, 5));
    } else {
        const float p = step(space, size <= 1 ? 4 : 5);
        s.padding.right = px(p);
        s.padding.bottom = px(p);
        s.padding.left = px(p);
    }
    return s;
}

} // namespace headless
