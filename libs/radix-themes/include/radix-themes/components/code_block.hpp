#pragma once

// The radix look of a fenced code block: the unstyled code block in a frame
// with a 1-pixel ring, a header row holding a copy button, and the code on
// the scale's alpha 2. The copy button puts exactly the block's code on the
// clipboard.

#include <optional>

#include <rizu/components/span/span_layout.hpp>
#include <rizu/element.hpp>
#include <rizu/shared_string.hpp>

#include "radix-themes/colors.hpp"
#include "syntax/language.hpp"

namespace radix_themes {

struct CodeBlockLook {
    theme::Radius radius = theme::Radius::Medium;
    float radius_custom = 0;
    ColorVariant color_variant = ColorVariant::Muted;
    std::optional<AccentColor> accent;
    // The text colour's accent; none is the theme's accent.
    std::optional<AccentColor> color;
};

rizu::AnyElement code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                            rizu::SpanLayout layout, const CodeBlockLook& look, rizu::Window& window,
                            rizu::App& app);

// A size 0 link button without underline showing the copy icon; a click
// writes `code`, as it is now, to the clipboard.
rizu::AnyElement copy_button(rizu::SharedString code);

} // namespace radix_themes
