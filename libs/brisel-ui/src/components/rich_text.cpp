/*
 * Supplies the default looks of rich text: headings, quotes, inline code, links, code blocks,
 * tables and images. RichText wraps its inner element in a component that fills in the callbacks
 * when it runs, because the theme is reached through the app. Callbacks the caller has already set
 * are kept in the slots checked here, and kit_common fills the others. The callbacks look up the
 * theme themselves when they need it, so none of them stores a reference to it.
 */
#include "brisel-ui/components/rich_text.hpp"

#include "brisel-ui/colors.hpp"
#include "brisel-ui/components/code_block.hpp"
#include "headless/component_element.hpp"
#include "kit-common/kit.hpp"
#include "kit-common/rich_text.hpp"

namespace brisel_ui {

namespace rich_text_cpp {

namespace rt = headless::rich_text;
using rt::RichTextComponentBox;
using rt::shared_callback;

RichTextComponentBox div_with(rizu::StyleRefinement style)
{
    return std::make_unique<rt::DivComponent>(std::move(style));
}

// In rem, from level 1 to level 6; the line height stays the text's.
constexpr float heading_rems[] = {2, 1.75f, 1.5f, 1.25f, 1, 0.875f};

kit_common::TableLook table_look(const Theme& t)
{
    return {solid(t, ColorVariant::Muted, 6), solid(t, ColorVariant::Muted, 3), 8 * t.scaling};
}

// Adapts code_block to the callback's parameters, which have no place for a look: the empty braces
// pass a default CodeBlockLook.
rizu::AnyElement look_code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                                 rizu::SpanLayout layout, rizu::Window& window, rizu::App& app)
{
    return code_block(std::move(id), std::move(code), language, std::move(layout), {}, window, app);
}

} // namespace rich_text_cpp

// Each slot below is tested before it is filled, so a caller's own callback wins, and a second
// call leaves these slots as they are.
void fill_rich_text_callbacks(headless::rich_text::RichTextCallbacks& cb)
{
    using namespace rich_text_cpp;
    using SpanStyle = rizu::TextStyleRefinement(rizu::Window&, rizu::App&);

    if (!cb.heading)
        cb.heading = shared_callback<RichTextComponentBox(rt::HeadingLevel, rizu::Window&, rizu::App&)>(
            [](rt::HeadingLevel level, rizu::Window&, rizu::App&) {
                rizu::StyleRefinement style;
                style.text.font_weight = rizu::FontWeight::bold();
                // Levels count from 1 and the array from 0: level 1 reads index 0, 2 rem, and
                // level 6 reads index 5, 0.875 rem. The level must lie within 1 to 6, as the index
                // isn't checked.
                style.text.font_size =
                    rizu::AbsoluteLength(rizu::rems(heading_rems[static_cast<std::size_t>(level) - 1]));
                style.margin.bottom = rizu::Length(rizu::rems(0.5f));
                return div_with(std::move(style));
            });
    if (!cb.blockquote)
        cb.blockquote =
            shared_callback<RichTextComponentBox(rizu::Window&, rizu::App&)>([](rizu::Window&, rizu::App& app) {
                rizu::StyleRefinement style;
                style.border_widths.left = rizu::AbsoluteLength(rizu::Pixels(2));
                style.border_color = solid(Theme::global(app), ColorVariant::Muted, 6);
                style.padding.left = rizu::DefiniteLength(rizu::rems(1));
                return div_with(std::move(style));
            });
    // Inline code has no look of its own here.
    if (!cb.code_span)
        cb.code_span = shared_callback<rizu::TextStyleRefinement(rizu::SharedString, rizu::Window&, rizu::App&)>(
            [](rizu::SharedString, rizu::Window&, rizu::App&) { return rizu::TextStyleRefinement{}; });
    // Text and underline use steps 11 and 5 as link() does, but from the solid scale of Primary
    // and not from the alpha scale of a chosen variant.
    if (!cb.link)
        cb.link = shared_callback<SpanStyle>([](rizu::Window&, rizu::App& app) {
            const Theme& t = Theme::global(app);
            const rizu::Hsla under = solid(t, ColorVariant::Primary, 5);
            const rizu::Hsla over = alpha(t, ColorVariant::Muted, 6);
            rizu::TextStyleRefinement text;
            text.color = solid(t, ColorVariant::Primary, 11);
            text.underline =
                rizu::UnderlineStyle{.thickness = rizu::Pixels(1), .color = under.blend(over), .wavy = false};
            return text;
        });
    // The looks are passed as functions, not as values, because no theme is at hand in this
    // function.
    kit_common::fill_code_block_callback(cb, look_code_block);
    kit_common::fill_table_callbacks(cb, table_look);
    kit_common::fill_image_callback(cb);
    kit_common::fill_shared_rich_text_callbacks(cb);
}

rizu::AnyElement RichText::into_any_element() &&
{
    // The lambda is mutable because it moves the inner element out, so it can produce the element
    // once.
    return rizu::AnyElement::from(headless::ComponentElement(
        "brisel_ui::components::rich_text::rich_text::rich_text::RichText",
        [inner = std::move(m_inner)](rizu::Window&, rizu::App& app) mutable {
            // Set without a check, unlike the callbacks.
            inner.selection_color(alpha(Theme::global(app), ColorVariant::Primary, 5));
            fill_rich_text_callbacks(inner.callbacks());
            return std::move(inner).into_any_element();
        }));
}

} // namespace brisel_ui
