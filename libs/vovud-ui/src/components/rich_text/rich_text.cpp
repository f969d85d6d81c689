#include "vovud-ui/components/rich_text/rich_text.hpp"

#include "brisel-ui/components/rich_text.hpp"
#include "headless/component_element.hpp"
#include "kit-common/rich_text.hpp"
#include "radix-themes/components/rich_text.hpp"
#include "theme/theme.hpp"
#include "vovud-ui/components/rich_text/xcomponents.hpp"

namespace vovud_ui {

namespace rich_text_cpp {

namespace rt = headless::rich_text;

// Fills the look's unstyled builder from the frame's description.
struct Description {
    std::optional<rizu::Entity<rt::RichTextRenderer>> renderer;
    std::optional<rt::MarkupSource> markup_source;
    std::optional<RichText::RootStyle> root_style;
    std::optional<rt::LinkHandler> on_link_click;
    rt::RichTextCallbacks builders;
    bool selectable = false;

    void apply(rt::RichText& inner) const
    {
        inner.renderer(*renderer).selectable(selectable);
        if (markup_source)
            inner.source(*markup_source);
        if (on_link_click)
            inner.on_link(*on_link_click);
        inner.callbacks() = builders;
        set_embed_builders(inner.callbacks());
        if (root_style && !builders.root)
            inner.callbacks().root = rt::shared_callback<rt::RichTextComponentBox(rizu::Window&, rizu::App&)>(
                [style = *root_style](rizu::Window&, rizu::App&) -> rt::RichTextComponentBox {
                    return std::make_unique<rt::DivComponent>((*style)(kit_common::rich_text_root_style()));
                });
    }
};

} // namespace rich_text_cpp

RichText::RichText(rizu::SharedString name) : m_id(std::move(name)) {}

RichText RichText::markdown(rizu::SharedString name, rizu::SharedString markdown)
{
    RichText text(std::move(name));
    // The conversion runs once, for a renderer that holds no text yet.
    text.markup_source = headless::rich_text::markdown_source(std::move(markdown));
    text.selectable = true;
    return text;
}

RichText&& RichText::renderer(rizu::Entity<headless::rich_text::RichTextRenderer> renderer) &&
{
    m_renderer = std::move(renderer);
    return std::move(*this);
}

rizu::AnyElement RichText::into_any_element() &&
{
    using namespace rich_text_cpp;
    Description description{
        .markup_source = std::move(markup_source),
        .root_style = std::move(root_style),
        .on_link_click = std::move(on_link_click),
        .builders = std::move(component_builders),
        .selectable = selectable,
    };
    return rizu::AnyElement::from(headless::ComponentElement(
        "vovud_ui::components::rich_text::rich_text::rich_text::RichText",
        [id = std::move(m_id), supplied = std::move(m_renderer),
         description = std::move(description)](rizu::Window& window, rizu::App& app) mutable {
            // Found before the look is chosen, so both looks share it.
            description.renderer = headless::resolve_renderer<rt::RichTextRenderer>(
                supplied, id, window, app, [] { return rt::RichTextRenderer(); });
            if (theme::Theme::global(app).variant == theme::ThemeVariant::BriselUI) {
                brisel_ui::RichText look(id);
                description.apply(look.inner());
                return std::move(look).into_any_element();
            }
            radix_themes::RichText look(id);
            description.apply(look.inner());
            return std::move(look).into_any_element();
        }));
}

} // namespace vovud_ui
