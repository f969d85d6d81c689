/*
 * Supplies the themed look of rich text: headings, quotes, code, links, tables and images.
 * RichText defers its work to a ComponentElement closure, which sets the selection colour, fills
 * the callbacks of the inner headless element and then turns that element into the result. The
 * four callbacks built here look the theme up when they are called, so they hold no copy of it.
 */
#include "radix-themes/components/rich_text.hpp"

#include <algorithm>

#include "headless/component_element.hpp"
#include "kit-common/kit.hpp"
#include "kit-common/rich_text.hpp"
#include "radix-themes/components/code_block.hpp"
#include "radix-themes/typography.hpp"
#include "syntax/language.hpp"

namespace radix_themes {

namespace rich_text_cpp {

namespace rt = headless::rich_text;
using rt::RichTextComponentBox;
using rt::shared_callback;

rizu::AbsoluteLength px(float v) { return rizu::AbsoluteLength(rizu::Pixels(v)); }

RichTextComponentBox div_with(rizu::StyleRefinement style) { return std::make_unique<rt::DivComponent>(std::move(style)); }

TypographyOptions heading_options(rt::HeadingLevel level)
{
    // Levels up to H2 take Size5, the following ones up to H4 take Size4, and the rest keep Size3.
    // The tests rely on the order of the enumerators.
    TextSize size = TextSize::Size3;
    if (level <= rt::HeadingLevel::H2)
        size = TextSize::Size5;
    else if (level <= rt::HeadingLevel::H4)
        size = TextSize::Size4;
    return {.size = size, .weight = TextWeight::Bold};
}

rizu::StyleRefinement blockquote_style(const Theme& t, float rem)
{
    rizu::StyleRefinement style = typography_style({}, t, {});
    // A quarter rem, but no thinner than space step 1. With a rem of 16 the quarter is 4 pixels.
    style.border_widths.left = px(std::max(kit_common::space(t, 1), 0.25f * rem));
    style.border_color = scale_of(t, std::nullopt, ColorVariant::Primary).alpha(6);
    // Half a rem, held between space steps 3 and 5. With a rem of 16 the half is 8 pixels, and
    // step 3 replaces it if that is larger.
    style.padding.left = rizu::DefiniteLength(
        rizu::Pixels(std::min(kit_common::space(t, 5), std::max(kit_common::space(t, 3), 0.5f * rem))));
    return style;
}

kit_common::TableLook table_look(const Theme& t) { return {gray(t, 3), gray(t, 2), kit_common::space(t, 2)}; }

// Adapts code_block to the callback signature, which has no place for the fifth argument; that one
// is passed empty.
rizu::AnyElement look_code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                                 rizu::SpanLayout layout, rizu::Window& window, rizu::App& app)
{
    return code_block(std::move(id), std::move(code), language, std::move(layout), {}, window, app);
}

} // namespace rich_text_cpp

void fill_rich_text_callbacks(headless::rich_text::RichTextCallbacks& cb)
{
    using namespace rich_text_cpp;
    using rt::shared_callback;
    auto theme_of = [](rizu::App& app) -> const Theme& { return Theme::global(app); };

    // A callback the caller has already set is kept. The same test guards the quote, code span and
    // link slots below.
    if (!cb.heading)
        cb.heading = shared_callback<RichTextComponentBox(rt::HeadingLevel, rizu::Window&, rizu::App&)>(
            [theme_of](rt::HeadingLevel level, rizu::Window&, rizu::App& app) {
                return div_with(typography_style({}, theme_of(app), heading_options(level)));
            });
    if (!cb.blockquote)
        cb.blockquote = shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>(
            [theme_of](rizu::Window& window, rizu::App& app) {
                // The rem in force here, so an overridden subtree sizes its quotes too.
                return div_with(blockquote_style(theme_of(app), window.paint_context().rem_size().value));
            });
    if (!cb.code_span)
        cb.code_span = shared_callback<rizu::TextStyleRefinement(rizu::SharedString, rizu::Window&, rizu::App&)>(
            [theme_of](rizu::SharedString, rizu::Window&, rizu::App& app) {
                return inline_code_style({}, theme_of(app), CodeVariant::Soft, std::nullopt, ColorVariant::Muted);
            });
    if (!cb.link)
        cb.link = shared_callback<rizu::TextStyleRefinement(rizu::Window&, rizu::App&)>(
            [theme_of](rizu::Window&, rizu::App& app) {
                return link_text_style({}, theme_of(app), std::nullopt, ColorVariant::Primary);
            });
    kit_common::fill_code_block_callback(cb, look_code_block);
    kit_common::fill_table_callbacks(cb, table_look);
    // 60 % of the available width, within 200 to 400 pixels.
    rizu::StyleRefinement image_frame;
    image_frame.size.width = rizu::Length(rizu::DefiniteLength::fraction(0.6f));
    // The limits win over the fraction: 500 available pixels give 300, 1000 give 600 and are cut
    // to 400, and 300 give 180 and are raised to 200.
    image_frame.min_size.width = rizu::Length(rizu::Pixels(200));
    image_frame.max_size.width = rizu::Length(rizu::Pixels(400));
    kit_common::fill_image_callback(cb, std::move(image_frame));
    kit_common::fill_shared_rich_text_callbacks(cb);
}

rizu::AnyElement RichText::into_any_element() &&
{
    // The theme is reached through the app, which is only at hand once the closure runs. The
    // closure moves its captured element out, so it can produce the content just once.
    return rizu::AnyElement::from(headless::ComponentElement(
        "radix_themes::components::rich_text::rich_text::rich_text::RichText",
        [inner = std::move(m_inner)](rizu::Window&, rizu::App& app) mutable {
            inner.selection_color(scale_of(Theme::global(app), std::nullopt, ColorVariant::Primary).alpha(5));
            fill_rich_text_callbacks(inner.callbacks());
            return std::move(inner).into_any_element();
        }));
}

} // namespace radix_themes
