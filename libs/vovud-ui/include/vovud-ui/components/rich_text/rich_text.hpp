#pragma once

// The message body: a markdown text shown as selectable rich text in the
// look the theme names at every frame, with the application's attachment
// chips and framed images in place of image and embed tags. A builder value
// made anew every frame; its lasting state (text, records, selection, focus)
// is a `RichTextRenderer` entity, the caller's or one kept in window element
// state under the rich text's id, so a look switch keeps the selection.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>

#include "headless/rich_text/rich_text.hpp"

namespace vovud_ui {

class RichText {
public:
    using RootStyle = std::shared_ptr<const std::function<rizu::StyleRefinement(rizu::StyleRefinement)>>;

    // creation
    // Nothing set, not selectable; `name` names the element id.
    explicit RichText(rizu::SharedString name);
    // Selectable, showing `markdown` converted once for a renderer that has
    // no text yet.
    static RichText markdown(rizu::SharedString name, rizu::SharedString markdown);

    // The caller's renderer, in place of one in element state.
    RichText&& renderer(rizu::Entity<headless::rich_text::RichTextRenderer> renderer) &&;

    // settings
    // Whether a press outside a link starts a selection; taken over by a new
    // renderer only.
    bool selectable = false;
    // Refines the root column; fields it leaves unset keep the look's.
    std::optional<RootStyle> root_style;
    // Receives clicked links in place of opening their address.
    std::optional<headless::rich_text::LinkHandler> on_link_click;
    std::optional<headless::rich_text::MarkupSource> markup_source;
    // Callbacks set here win over the look's; images and embeds are always
    // the application's.
    headless::rich_text::RichTextCallbacks component_builders;

    rizu::AnyElement into_any_element() &&;

private:
    rizu::ElementId m_id;
    std::optional<rizu::Entity<headless::rich_text::RichTextRenderer>> m_renderer;
};

} // namespace vovud_ui
