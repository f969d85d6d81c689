#pragma once

// The brisel-look text field and text area: the unstyled inputs with the
// look's base, focus and placeholder styles appended to their lists at every
// render. Editing, selection and events are the unstyled inputs'; set their
// own options through `input()`.

#include <cstdint>

#include "brisel-ui/colors.hpp"
#include "headless/components/text_input/text_input.hpp"

namespace brisel_ui {

// Ghost: no background and no ring.
enum class FieldVariant : std::uint8_t { Classic, Surface, Soft, Ghost };

struct FieldOptions {
    // 0 to 3.
    std::uint8_t size = 2;
    FieldVariant variant = FieldVariant::Surface;
    ColorVariant color_variant = ColorVariant::Muted;
    Radius radius = Radius::Medium;
    bool disabled = false;
};

// Background, layers, text size and colour.
rizu::StyleRefinement field_look(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// A 2-pixel outline in alpha 8 of the variant (neutral when disabled), no
// offset, in place of the base's layers.
rizu::StyleRefinement field_focus(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// Neutral solid 3 with neutral alpha 9 text: read-only inputs.
rizu::StyleRefinement field_alternate(rizu::StyleRefinement style, const Theme& theme);
// The enabled text colour at 0.6 alpha.
rizu::StyleRefinement field_placeholder(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// Full width, the size's height, side padding and corners.
rizu::StyleRefinement text_field_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);
// Fills its parent; padding and corners by size.
rizu::StyleRefinement text_area_layout(rizu::StyleRefinement style, const Theme& theme, const FieldOptions& o);

class TextField {
public:
    explicit TextField(rizu::ElementId id) : m_input(std::move(id)) {}

    headless::TextField& input() { return m_input; }
    FieldOptions& options() { return m_options; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::TextField m_input;
    FieldOptions m_options;
};

class TextArea {
public:
    explicit TextArea(rizu::ElementId id) : m_input(std::move(id)) {}

    headless::TextArea& input() { return m_input; }
    FieldOptions& options() { return m_options; }

    rizu::AnyElement into_any_element() &&;

private:
    headless::TextArea m_input;
    FieldOptions m_options;
};

} // namespace brisel_ui
