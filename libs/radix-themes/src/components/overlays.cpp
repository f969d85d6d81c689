/*
 * Puts the theme's look on the headless dialog and drawer contents. Both create functions hand the
 * same shared options pointer to an inner headless entity and then to the wrapper, so what render
 * writes lands in the object the inner entity was created with. Rendering therefore means updating
 * those options from the current theme and returning a view of the inner entity.
 */
#include "radix-themes/components/overlays.hpp"

#include <xlog/log.hpp>

#include "kit-common/kit.hpp"
#include "radix-themes/overlay_style.hpp"

namespace radix_themes {

rizu::Entity<DialogContent> DialogContent::create(std::shared_ptr<headless::DialogOptions> options,
                                                  headless::SharedPopperContentState state, rizu::App& app)
{
    // Built before the lambda below runs, because that lambda moves options and state away.
    auto inner = headless::DialogContent::create(options, state, app);
    return app.new_entity<DialogContent>(
        [&] { return DialogContent(std::move(options), std::move(state), std::move(inner)); });
}

rizu::AnyElement DialogContent::render(rizu::Window&, rizu::Context<DialogContent>& cx)
{
    const Theme& theme = Theme::global(cx.app);
    m_options->center_px = rizu::Pixels(dialog_center_px(theme));
    // The stored result is passed in again on the next render, so the member has to survive
    // between frames.
    m_styled_length = set_kit_entry(m_options->style, m_styled_length,
                                    kit_common::refine_fn(dialog_box_style({}, theme, m_options->size)));
    return rizu::AnyView::from(m_inner).into_any_element();
}

rizu::Entity<DrawerContent> DrawerContent::create(std::shared_ptr<headless::DrawerOptions> options,
                                                  headless::SharedPopperContentState state, rizu::App& app)
{
    auto inner = headless::DrawerContent::create(options, state, app);
    return app.new_entity<DrawerContent>(
        [&] { return DrawerContent(std::move(options), std::move(state), std::move(inner)); });
}

rizu::AnyElement DrawerContent::render(rizu::Window& window, rizu::Context<DrawerContent>& cx)
{
    const Theme& theme = Theme::global(cx.app);
    m_options->viewport_size = window.viewport_size();
    XLOG_DEBUG("radix_themes::components::drawer::drawer_content::drawer_content", "viewport_size={}",
               m_options->viewport_size);
    // Size and placement come first; drawer_box_look then writes only background and shadow, so
    // the dimensions stay as computed here.
    rizu::StyleRefinement style =
        headless::drawer_size_style({}, m_options->size, m_options->drawer_placement);
    m_styled_length = set_kit_entry(m_options->style, m_styled_length,
                                    kit_common::refine_fn(drawer_box_look(std::move(style), theme)));
    return rizu::AnyView::from(m_inner).into_any_element();
}

} // namespace radix_themes
