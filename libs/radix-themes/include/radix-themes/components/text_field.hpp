#pragma once

// The radix-look text field and text area: the unstyled inputs with the
// look's style functions appended to their lists at every render. Editing,
// selection and events are the unstyled inputs'. Set the input's own options
// (placeholder, callbacks, ...) through `input()`.

#include "headless/components/text_input/text_input.hpp"
#include "radix-themes/typography.hpp"

namespace radix_themes {

class TextField {
public:
    explicit TextField(rizu::ElementId id) : m_input(std::move(id)) {}

    headless::TextField& input() { return m_input; }
    FieldOptions& options() { return m_options; }
    TextField&& size(std::uint8_t size) &&
    {
        m_options.size = size;
        return std::move(*this);
    }
    TextField&& variant(FieldVariant variant) &&
    {
        m_options.variant = variant;
        return std::move(*this);
    }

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
    TextArea&& size(std::uint8_t size) &&
    {
        m_options.size = size;
        return std::move(*this);
    }
    TextArea&& variant(FieldVariant variant) &&
    {
        m_options.variant = variant;
        return std::move(*this);
    }

    rizu::AnyElement into_any_element() &&;

private:
    headless::TextArea m_input;
    FieldOptions m_options;
};

// Appends the look's base, focus and placeholder functions to an input's
// lists; a read-only input takes the alternate colours in its base.
void apply_field_look(headless::TextInputProps& props, const Theme& theme, const FieldOptions& options,
                      rizu::StyleRefinement layout);

} // namespace radix_themes
