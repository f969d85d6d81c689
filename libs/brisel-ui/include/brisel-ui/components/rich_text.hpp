#pragma once

// The brisel-look rich text: the unstyled rich-text element with the look's
// component for each block kind and text style for each span kind, computed
// from the theme's active colour theme at every render. A callback the
// caller set stays; only unset ones get the look's. Embeds and rules have
// no look and are skipped unless the caller supplies them. Inline code
// looks like the text around it; the selection shows in the primary alpha 5.

#include "headless/rich_text/rich_text.hpp"

namespace brisel_ui {

class RichText {
public:
    explicit RichText(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::rich_text::RichText& inner() { return m_inner; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::rich_text::RichText m_inner;
};

// Fills every unset callback with the look's.
void fill_rich_text_callbacks(headless::rich_text::RichTextCallbacks& callbacks);

} // namespace brisel_ui
