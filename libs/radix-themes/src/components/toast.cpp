/*
 * Themes toasts and tooltips on top of their headless parts. Toast shares its state object with
 * the inner headless toast, and each render writes a close button factory and the toast style into
 * that state before returning the inner view. Tooltips need no entity: tooltip_box styles the div
 * it is given and returns it.
 */
#include "radix-themes/components/toast.hpp"

#include <source_location>

#include <radix-icons/radix_icon_element.hpp>

#include "headless/components/tooltip/tooltip.hpp"
#include "kit-common/kit.hpp"
#include "radix-themes/components/button.hpp"
#include "radix-themes/components/overlays.hpp"
#include "radix-themes/overlay_style.hpp"

namespace radix_themes {

rizu::Entity<Toast> Toast::create(headless::SharedToastState state, rizu::App& app)
{
    auto inner = headless::Toast::create(state, app);
    return app.new_entity<Toast>([&] { return Toast(std::move(state), std::move(inner)); });
}

rizu::AnyElement Toast::render(rizu::Window&, rizu::Context<Toast>& cx)
{
    const Theme& theme = Theme::global(cx.app);
    m_state->close_icon = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
        [](rizu::Window&, rizu::App&) {
            // The id derives from this source position, so it is the same on each call and for
            // each toast.
            Button close{rizu::ElementId(rizu::CodeLocation::from(std::source_location::current()))};
            close.appearance().size = 1;
            close.appearance().variant = headless::ButtonVariant::Ghost;
            rizu::StyleRefinement icon;
            icon.size.width = rizu::Length(rizu::Pixels(15));
            icon.size.height = rizu::Length(rizu::Pixels(15));
            return std::move(close)
                .icon(radix_icons::radix_icon(radix_icons::RadixIcon::Cross1).with_style(icon).into_any_element())
                .into_any_element();
        });
    // The theme is read anew on each render, and the kept result tells set_kit_entry about the
    // previous entry.
    m_styled_length =
        set_kit_entry(m_state->style, m_styled_length, kit_common::refine_fn(toast_style({}, theme)));
    return rizu::AnyView::from(m_inner).into_any_element();
}

rizu::Div tooltip_box(rizu::Div box, rizu::Window&, rizu::App& app)
{
    rizu::Div styled = headless::tooltip_base_style(std::move(box));
    // Applied after the headless base style, so the themed colours and corners are laid over it.
    styled.style().refine(tooltip_box_look({}, Theme::global(app)));
    return styled;
}

} // namespace radix_themes
