#include "vovud-ui/components/rich_text/rich_text.hpp"

#include "brisel-ui/components/rich_text.hpp"
#include "headless/component_element.hpp"
#include "kit-common/rich_text.hpp"
#include "radix-themes/components/rich_text.hpp"
#include "vovud-ui/components/look_element.hpp"
#include "vovud-ui/components/rich_text/open_embed.hpp"
#include "vovud-ui/components/rich_text/xcomponents.hpp"

namespace vovud_ui {

namespace rich_text_cpp {

namespace rt = headless::rich_text;

// What the frame's rich text hands to the look in force.
struct Description {
    rizu::ElementId id;
    std::optional<rizu::Entity<rt::RichTextRenderer>> renderer;
    std::optional<rt::MarkupSource> markup_source;
    std::optional<RichText::RootStyle> root_style;
    std::optional<rt::LinkHandler> on_link_click;
    rt::RichTextCallbacks builders;
    bool selectable = false;

    template <typename LookRichText>
    rizu::AnyElement lay_out(rizu::Window& window, rizu::App& app) &&
    {
        // Found under this control's id, not the look's, so a look switch
        // keeps the text and the selection.
        rizu::Entity<rt::RichTextRenderer> found = headless::resolve_renderer<rt::RichTextRenderer>(
            renderer, id, window, app, [] { return rt::RichTextRenderer(); });
        LookRichText look(id);
        rt::RichText& inner = look.inner();
        inner.renderer(std::move(found)).selectable(selectable);
        if (markup_source)
            inner.source(std::move(*markup_source));
        // Links in message text are outside input: without a handler of its
        // own, a click goes through the attachment check (web addresses, and
        // files inside the files folder only).
        if (on_link_click)
            inner.on_link(std::move(*on_link_click));
        else
            inner.on_link(rt::shared_callback<void(const rizu::SharedString&, rizu::Window&, rizu::App&)>(
                [](const rizu::SharedString& url, rizu::Window& window, rizu::App& app) {
                    open_embed(url, app, window.handle().id);
                }));
        if (root_style && !builders.root)
            builders.root = rt::shared_callback<rt::RichTextComponentBox(rizu::Window&, rizu::App&)>(
                [style = std::move(*root_style)](rizu::Window&, rizu::App&) -> rt::RichTextComponentBox {
                    return std::make_unique<rt::DivComponent>((*style)(kit_common::rich_text_root_style()));
                });
        set_embed_builders(builders);
        inner.callbacks() = std::move(builders);
        return std::move(look).into_any_element();
    }
};

struct RichTextLooks {
    static constexpr const char* type_name = "vovud_ui::components::rich_text::rich_text::rich_text::RichText";
    using Description = rich_text_cpp::Description;
    static rizu::AnyElement radix(Description d, rizu::Window& window, rizu::App& app)
    {
        return std::move(d).lay_out<radix_themes::RichText>(window, app);
    }
    static rizu::AnyElement brisel(Description d, rizu::Window& window, rizu::App& app)
    {
        return std::move(d).lay_out<brisel_ui::RichText>(window, app);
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
    return look_element<RichTextLooks>(Description{
        .id = std::move(m_id),
        .renderer = std::move(m_renderer),
        .markup_source = std::move(markup_source),
        .root_style = std::move(root_style),
        .on_link_click = std::move(on_link_click),
        .builders = std::move(component_builders),
        .selectable = selectable,
    });
}

} // namespace vovud_ui
