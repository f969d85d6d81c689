/*
 * Draws the images and embeds of rich text and opens their address on a click. set_embed_builders
 * installs two callbacks: images go to a small chip or to a large picture depending on the tag's
 * class, and embeds go to a chip with a file icon. Both kinds of chip are assembled by one helper
 * from a leading square and a label. Each element takes its id from the tag's url and passes that
 * url to open_embed when clicked.
 */
#include "vovud-ui/components/rich_text/xcomponents.hpp"

#include <rizu-image/img.hpp>
#include <tabler-icons/tabler_icon_element.hpp>
#include <xlog/log.hpp>

#include "kit-common/kit.hpp"
#include "kit-common/rich_text.hpp"
#include "vovud-ui/components/rich_text/open_embed.hpp"

namespace vovud_ui {

namespace xcomponents_cpp {

namespace rt = headless::rich_text;

constexpr auto rich_text_target = "vovud_ui::components::rich_text";

rizu::AbsoluteLength rem_length(float rems) { return rizu::AbsoluteLength(rizu::rems(rems)); }

void set_rem_corners(rizu::StyleRefinement& style, float rems)
{
    const rizu::AbsoluteLength r = rem_length(rems);
    style.corner_radii = {r, r, r, r};
}

// A square of `rems` that neither grows nor shrinks.
void fix_square(rizu::StyleRefinement& style, float rems)
{
    const rizu::Length side(rizu::rems(rems));
    style.min_size.width = side;
    style.min_size.height = side;
    style.max_size.width = side;
    style.max_size.height = side;
}

// Each click opens the address from a task of its own.
auto open_on_click(rizu::SharedString url)
{
    // The url is captured by value because the handler outlives the call that built the element.
    return [url = std::move(url)](const rizu::ClickEvent&, rizu::Window& window, rizu::App& app) {
        open_embed(url, app, window.handle().id);
    };
}

// The chip both user attachments share; the tag's style wins over it.
rizu::StatefulDiv chip(rizu::Div div, rizu::AnyElement leading, std::optional<rizu::SharedString> label,
                       const rizu::SharedString& url, const rizu::StyleRefinement& tag_style, const theme::Theme& t)
{
    rizu::StyleRefinement& style = div.style();
    style.size.width = rizu::Length(rizu::Pixels(150));
    style.size.height = rizu::Length(rizu::Pixels(50));
    kit_common::set_border(style, 1, t.muted_scale().solid.step(5));
    set_rem_corners(style, 0.25f);
    // At a 16-pixel rem, the 50-pixel height less two 1-pixel borders and two 8-pixel paddings
    // leaves 32 pixels, which is the 2-rem square both callers pass as the leading element. A
    // change to one of these numbers needs a look at the others.
    style.padding = {rizu::DefiniteLength(rizu::rems(0.5f)), rizu::DefiniteLength(rizu::rems(0.5f)),
                     rizu::DefiniteLength(rizu::rems(0.5f)), rizu::DefiniteLength(rizu::rems(0.5f))};
    style.display = rizu::Display::Flex;
    style.flex_direction = rizu::FlexDirection::Row;
    style.align_items = rizu::AlignItems::Center;
    style.gap.width = rizu::DefiniteLength(rizu::rems(0.5f));
    style.gap.height = rizu::DefiniteLength(rizu::rems(0.5f));
    style.refine(tag_style);
    div.child(std::move(leading));
    rizu::Div name;
    name.style() = kit_common::truncate({});
    // A missing label becomes an empty string, so the name box is there in either case.
    name.child(label.value_or(rizu::SharedString()));
    div.child(std::move(name));
    // The id is the url, so two chips for the same address get equal ids.
    return std::move(div).id(rizu::ElementId(url)).on_click(open_on_click(url));
}

} // namespace xcomponents_cpp

rizu::StatefulDiv user_image_div(rizu::Div div, rizu_image::ImageSource source, const headless::rich_text::ImageTag& tag,
                                 const theme::Theme& theme)
{
    using namespace xcomponents_cpp;
    rizu::StyleRefinement thumb;
    fix_square(thumb, 2);
    set_rem_corners(thumb, 0.125f);
    thumb.overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};
    // Cover fills the whole square and crops what sticks out, so a wide or tall picture leaves no
    // gaps in the chip.
    auto image = rizu_image::img(std::move(source)).object_fit(rizu::ObjectFit::Cover).with_style(thumb);
    return chip(std::move(div), std::move(image).into_any_element(), tag.title, tag.url, tag.style, theme);
}

rizu::StatefulDiv assistant_image_div(rizu::Div div, rizu_image::ImageSource source,
                                      const headless::rich_text::ImageTag& tag, const theme::Theme& theme)
{
    using namespace xcomponents_cpp;
    div.style().min_size.width = rizu::Length(rizu::Pixels(200));
    div.style().max_size.width = rizu::Length(rizu::Pixels(400));
    // Rounding the div does not cut its child, so the overflow set next is what keeps the picture
    // inside the corners.
    div = theme.rounded(std::move(div));
    div.style().overflow = {rizu::Overflow::Hidden, rizu::Overflow::Hidden};
    // The picture's box fills the div, and Contain then fits the whole picture into it without
    // cropping, unlike the chip's thumbnail.
    rizu::StyleRefinement fill;
    fill.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    fill.size.height = rizu::Length(rizu::DefiniteLength::fraction(1));
    // A picture that cannot be shown leaves its alt text in its place, in
    // the frame's corners.
    div.child(rizu_image::img(std::move(source))
                  .object_fit(rizu::ObjectFit::Contain)
                  .with_style(fill)
                  .with_fallback(kit_common::alt_text_fallback(tag, theme, theme.variant == theme::ThemeVariant::BriselUI ? theme.space[5] : theme.space[3])));
    return std::move(div).id(rizu::ElementId(tag.url)).on_click(open_on_click(tag.url));
}

rizu::StatefulDiv user_embed_div(rizu::Div div, const headless::rich_text::EmbedTag& tag, const theme::Theme& theme)
{
    using namespace xcomponents_cpp;
    rizu::Div square;
    // Same side and corners as the image thumbnail, so both kinds of chip line up.
    fix_square(square.style(), 2);
    set_rem_corners(square.style(), 0.125f);
    // Full red behind a white text colour.
    square.style().background = rizu::Background(rizu::hsla(0, 1, 0.5f, 1));
    square.style().text.color = rizu::hsla(0, 0, 1, 1);
    square.style().display = rizu::Display::Flex;
    square.style().flex_direction = rizu::FlexDirection::Row;
    square.style().align_items = rizu::AlignItems::Center;
    square.style().justify_content = rizu::AlignContent::Center;
    rizu::StyleRefinement icon;
    // Centred in the 2-rem square, a 1.25-rem icon leaves 0.375 rem on each side.
    icon.size.width = rizu::Length(rizu::rems(1.25f));
    icon.size.height = rizu::Length(rizu::rems(1.25f));
    square.child(tabler_icons::tabler_icon(tabler_icons::TablerIcon::FileTypePdf).with_style(icon));
    return chip(std::move(div), std::move(square).into_any_element(), tag.name, tag.url, tag.style, theme);
}

// The image and embed fields are assigned outright, so builders the caller put there are replaced;
// other callbacks in cb are left alone.
void set_embed_builders(headless::rich_text::RichTextCallbacks& cb)
{
    using namespace xcomponents_cpp;
    cb.image = rt::shared_callback<rt::RichTextComponentBox(const rt::ImageTag&, rizu::Window&, rizu::App&)>(
        [](const rt::ImageTag& tag, rizu::Window&, rizu::App& app) {
            // The theme is read when the tag is built and not when the callback is installed, so a
            // later theme switch is picked up.
            const theme::Theme& t = theme::Theme::global(app);
            rizu_image::ImageSource source = kit_common::resolve_image_source(tag.url.view());
            XLOG_DEBUG(rich_text_target, "image_tag={}", rt::debug_form(rt::RichTextTag(tag)));
            // This is a substring test: "note user-content" matches, and so would
            // "user-content-wide". A tag with no class takes the large assistant form.
            const bool user = tag.class_ && tag.class_->view().find("user-content") != std::string_view::npos;
            rizu::StatefulDiv div = user ? user_image_div(rizu::Div(), std::move(source), tag, t)
                                         : assistant_image_div(rizu::Div(), std::move(source), tag, t);
            return kit_common::element_component(std::move(div).into_any_element());
        });
    // Embeds have no such split; the class is not looked at and each one becomes a chip.
    cb.embed = rt::shared_callback<rizu::AnyElement(const rt::EmbedTag&, rizu::Window&, rizu::App&)>(
        [](const rt::EmbedTag& tag, rizu::Window&, rizu::App& app) {
            return user_embed_div(rizu::Div(), tag, theme::Theme::global(app)).into_any_element();
        });
}

} // namespace vovud_ui
