/*
 * Builds a tooltip view whose body comes from a stored callback, so its elements are made anew on
 * each render. The text form fills that callback with a single text element. Render puts the
 * results in a box dressed by the app-wide style hook, or by the built-in look when no hook is
 * set.
 */
#include "headless/components/tooltip/tooltip.hpp"

#include <rizu/elements/text_element.hpp>

namespace headless {

rizu::Entity<Tooltip> Tooltip::create(rizu::App& app)
{
    return app.new_entity<Tooltip>([] { return Tooltip{}; });
}

rizu::Entity<Tooltip> Tooltip::text(rizu::SharedString text, rizu::App& app)
{
    rizu::Entity<Tooltip> made = create(app);
    app.update(made, [&](Tooltip& t, rizu::Context<Tooltip>&) {
        // The text is captured by value because the callback outlives this call, and it is copied
        // into a new element each time since a render uses its elements up.
        t.content = std::make_shared<std::function<std::vector<rizu::AnyElement>(rizu::Window&, rizu::App&)>>(
            [text](rizu::Window&, rizu::App&) {
                std::vector<rizu::AnyElement> out;
                out.push_back(rizu::AnyElement::from(rizu::TextElement{text}));
                return out;
            });
    });
    return made;
}

rizu::AnyElement Tooltip::render(rizu::Window& window, rizu::Context<Tooltip>& cx)
{
    rizu::Div box;
    // The hook replaces the built-in look instead of adding to it. A hook that wants both has to
    // call the base style itself.
    if (const TooltipStyle* style = cx.app.try_global<TooltipStyle>(); style && style->style)
        box = (*style->style)(std::move(box), window, cx.app);
    else
        box = tooltip_base_style(std::move(box));
    if (content)
        for (rizu::AnyElement& child : (*content)(window, cx.app))
            std::move(box).child(std::move(child));
    return std::move(box).into_any_element();
}

rizu::Div tooltip_base_style(rizu::Div box)
{
    rizu::StyleRefinement& s = box.style();
    s.background = rizu::Background(rizu::Hsla::white());
    s.display = rizu::Display::Flex;
    s.flex_direction = rizu::FlexDirection::Row;
    s.align_items = rizu::AlignItems::Center;
    s.justify_content = rizu::AlignContent::SpaceBetween;
    const rizu::Length margin(rizu::rems(0.75f));
    s.margin = {margin, margin, margin, margin};
    rizu::BoxShadow first;
    first.color = rizu::Hsla{0, 0, 0, 0.1f};
    first.offset = {rizu::Pixels(0), rizu::Pixels(4)};
    first.blur_radius = rizu::Pixels(6);
    first.spread_radius = rizu::Pixels(-1);
    // Starts as a copy, so both shadows share one colour and differ in offset, blur and spread.
    rizu::BoxShadow second = first;
    second.offset = {rizu::Pixels(0), rizu::Pixels(2)};
    second.blur_radius = rizu::Pixels(4);
    second.spread_radius = rizu::Pixels(-2);
    s.box_shadow = std::vector<rizu::BoxShadow>{first, second};
    const rizu::DefiniteLength vertical(rizu::rems(0.125f)), horizontal(rizu::rems(0.5f));
    // Top, right, bottom, left: at 16 pixels per rem, 2 above and below and 8 at the sides.
    s.padding = {vertical, horizontal, vertical, horizontal};
    s.text.font_size = rizu::AbsoluteLength(rizu::rems(0.875f));
    s.text.white_space = rizu::WhiteSpace::Nowrap;
    return box;
}

} // namespace headless
