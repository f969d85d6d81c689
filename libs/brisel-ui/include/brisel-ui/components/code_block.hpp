#pragma once

// The brisel look of a fenced code block: the unstyled code block in a
// bordered frame with the look's large superellipse corners, a header row
// with the language at the left and a copy button at the right, and the code
// on the colour variant's soft colour. The copy button puts exactly the
// block's code on the clipboard.

#include <optional>

#include <rizu/components/span/span_layout.hpp>
#include <rizu/element.hpp>
#include <rizu/shared_string.hpp>

#include "syntax/language.hpp"
#include "theme/theme.hpp"

namespace brisel_ui {

struct CodeBlockLook {
    // FromTheme takes the theme's own choice.
    theme::Radius radius = theme::Radius::FromTheme;
    theme::ColorVariant color_variant = theme::ColorVariant::Muted;
};

rizu::AnyElement code_block(rizu::ElementId id, rizu::SharedString code, std::optional<syntax::Language> language,
                            rizu::SpanLayout layout, const CodeBlockLook& look, rizu::Window& window,
                            rizu::App& app);

// A size 0 button with no colours of its own showing the copy icon; a click
// writes `code` to the clipboard.
rizu::AnyElement copy_button(rizu::SharedString code);

} // namespace brisel_ui
