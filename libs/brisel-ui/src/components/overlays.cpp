/*
 * Wraps the headless toast, drawer and dialog in entities that add the look, and styles the
 * tooltip's box. Wrapper and inner entity hold the same shared state or options. Each render
 * writes the current theme's look into that shared object and then returns the inner entity's
 * view, so the look is in place before the inner one is drawn. The tooltip has no entity: its box
 * is styled directly.
 */
#include "brisel-ui/components/overlays.hpp"

#include <source_location>

#include <lucide-icons/lucide_icon_element.hpp>
#include <xlog/log.hpp>

#include "brisel-ui/components/button.hpp"
#include "brisel-ui/overlay_style.hpp"
#include "headless/components/tooltip/tooltip.hpp"
#include "kit-common/dialog.hpp"
#include "kit-common/kit.hpp"

namespace brisel_ui {

rizu::Entity<Toast> Toast::create(headless::SharedToastState state, rizu::App& app)
{
    // state is copied here and moved in the next statement. The other way round, the inner toast
    // would be given a moved-from state.
    auto inner = headless::Toast::create(state, app);
    return app.new_entity<Toast>([&] { return Toast(std::move(state), std::move(inner)); });
}

rizu::AnyElement Toast::render(rizu::Window&, rizu::Context<Toast>& cx)
{
    const Theme& theme = Theme::global(cx.app);
    // Replaced at every render. The callback captures nothing, so it can outlive this call without
    // holding on to the theme reference.
    m_state->close_icon = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
        [](rizu::Window&, rizu::App&) {
            // The id comes from this source position, so it is the same each time the callback
            // runs.
            Button close{rizu::ElementId(rizu::CodeLocation::from(std::source_location::current()))};
            close.appearance().size = 1;
            close.appearance().variant = headless::ButtonVariant::Ghost;
            rizu::StyleRefinement icon;
            icon.size.width = rizu::Length(rizu::Pixels(15));
            icon.size.height = rizu::Length(rizu::Pixels(15));
            // The square button's side padding leaves no room: keep the size.
            icon.flex_shrink = 0.0f;
            return std::move(close)
                .icon(lucide_icons::lucide_icon(lucide_icons::LucideIcon::X).with_style(icon).into_any_element())
                .into_any_element();
        });
    // The stored length goes in and the result is kept for the next render, so m_styled_length has
    // to live as long as the entity. The same holds for the drawer and the dialog.
    m_styled_length =
        kit_common::set_kit_entry(m_state->style, m_styled_length, kit_common::refine_fn(toast_style({}, theme)));
    return rizu::AnyView::from(m_inner).into_any_element();
}

// Both shared arguments are copied into the inner content first and moved into the wrapper
// afterwards; keep that order.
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
    // Refreshed at every render, so the options follow a resized window.
    m_options->viewport_size = window.viewport_size();
    XLOG_DEBUG("brisel_ui::components::drawer::drawer_content::drawer_content", "viewport_size={}",
               m_options->viewport_size);
    // Size and placement come first and the box look is built on top, so both end up in a single
    // style entry.
    rizu::StyleRefinement style = headless::drawer_size_style({}, m_options->size, m_options->drawer_placement);
    m_styled_length = kit_common::set_kit_entry(m_options->style, m_styled_length,
                                                kit_common::refine_fn(drawer_box_look(std::move(style), theme)));
    return rizu::AnyView::from(m_inner).into_any_element();
}

rizu::Entity<DialogContent> DialogContent::create(std::shared_ptr<headless::DialogOptions> options,
                                                  headless::SharedPopperContentState state, rizu::App& app)
{
    auto inner = headless::DialogContent::create(options, state, app);
    return app.new_entity<DialogContent>(
        [&] { return DialogContent(std::move(options), std::move(state), std::move(inner)); });
}

rizu::AnyElement DialogContent::render(rizu::Window&, rizu::Context<DialogContent>& cx)
{
    const Theme& theme = Theme::global(cx.app);
    // Depends on the theme, so it is worked out at render time and not in create().
    m_options->center_px = rizu::Pixels(kit_common::dialog_center_px(theme));
    m_styled_length = kit_common::set_kit_entry(m_options->style, m_styled_length,
                                                kit_common::refine_fn(dialog_box_look({}, theme, m_options->size)));
    return rizu::AnyView::from(m_inner).into_any_element();
}

rizu::Div tooltip_box(rizu::Div box, rizu::Window&, rizu::App& app)
{
    rizu::Div styled = headless::tooltip_base_style(std::move(box));
    // Refining after the base style lets the look win wherever both set the same field.
    styled.style().refine(tooltip_box_look({}, Theme::global(app)));
    return styled;
}

} // namespace brisel_ui
