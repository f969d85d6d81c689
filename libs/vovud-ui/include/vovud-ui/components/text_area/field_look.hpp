#pragma once

// The look values the kit's text area and text field share, and what each
// look makes of them. Both looks compute the surface, text, placeholder,
// focus and disabled colours with the same routines for the two controls.

#include <cstdint>
#include <optional>

#include "theme/theme.hpp"

namespace headless {
struct TextInputProps;
}
namespace rizu {
class App;
class Window;
}

namespace vovud_ui {

using theme::AccentColor;
using theme::ColorVariant;
using theme::Radius;

struct FieldLook {
    Radius radius = Radius::FromTheme;
    // The pixels of a custom radius.
    float radius_custom = 0;
    // 0 to 3: padding (or height), type size and corners.
    std::uint8_t size = 2;
    // 0 layered surface, 1 surface with a ring, 2 tint of the colour, 3 none.
    std::uint8_t variant = 1;
    ColorVariant color = ColorVariant::Muted;
    // None: the hue follows `color` (radix look only).
    std::optional<AccentColor> accent;
    // Neutral fill and text.
    bool gray = false;
    // Not editable, drawn in the disabled colours.
    bool disabled = false;
};

// The look setters of the text area and the text field.
template <typename Self>
class FieldLookBuilder {
public:
    FieldLook& look() { return m_look; }

    Self&& size(std::uint8_t size) && { return set([&](FieldLook& l) { l.size = size; }); }
    Self&& variant(std::uint8_t variant) && { return set([&](FieldLook& l) { l.variant = variant; }); }
    Self&& radius(Radius radius, float custom_px = 0) &&
    {
        return set([&](FieldLook& l) { l.radius = radius, l.radius_custom = custom_px; });
    }
    Self&& color(ColorVariant color) && { return set([&](FieldLook& l) { l.color = color; }); }
    Self&& accent(std::optional<AccentColor> accent) && { return set([&](FieldLook& l) { l.accent = accent; }); }
    Self&& gray(bool on = true) && { return set([&](FieldLook& l) { l.gray = on; }); }
    Self&& disabled(bool on = true) && { return set([&](FieldLook& l) { l.disabled = on; }); }

protected:
    template <typename F>
    Self&& set(F&& f)
    {
        f(m_look);
        return static_cast<Self&&>(*this);
    }
    FieldLook m_look;
};

// Keeps the input's text, caret, selection and history under the kit
// control's own id path, so they survive a switch of look: both looks'
// inputs are handed the one renderer found (or made) here.
void share_input_renderer(headless::TextInputProps& props, rizu::Window& window, rizu::App& app);

} // namespace vovud_ui
