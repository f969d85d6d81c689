#pragma once

// The button-like controls both looks build the same way over the unstyled
// button: each look passes its own style table and icons.

#include <utility>
#include <vector>

#include "headless/components/button/button.hpp"
#include "kit-common/kit.hpp"

namespace kit_common {

// The builder both looks' buttons share: clicks, hold, focus, tab order,
// flags and appearance are the unstyled button's, set through `inner()`.
template <typename Self>
class ButtonBuilder {
public:
    explicit ButtonBuilder(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::Button& inner() { return m_inner; }
    headless::ButtonAppearance& appearance() { return m_inner.appearance(); }
    Self&& child(rizu::AnyElement element) &&
    {
        (void)std::move(m_inner).child(std::move(element));
        return static_cast<Self&&>(*this);
    }
    Self&& icon(rizu::AnyElement element) &&
    {
        (void)std::move(m_inner).icon(std::move(element));
        return static_cast<Self&&>(*this);
    }

protected:
    headless::Button m_inner;
};

// The builder both looks' select triggers share: the caller's label elements
// over the unstyled button.
template <typename Self>
class SelectTriggerBuilder {
public:
    explicit SelectTriggerBuilder(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::Button& inner() { return m_inner; }
    headless::ButtonAppearance& appearance() { return m_inner.appearance(); }
    Self&& label(rizu::AnyElement element) &&
    {
        m_label.push_back(std::move(element));
        return static_cast<Self&&>(*this);
    }

protected:
    headless::Button m_inner;
    std::vector<rizu::AnyElement> m_label;
};

// A look's styles of a button-like control for its appearance.
using ButtonStyleTable = ButtonStyles (*)(const Theme& theme, const ButtonLook& look);

// Appends the look of `button`'s options to its lists: every slot for a
// button, base and focus only for a select trigger.
void apply_button_look(headless::Button& button, const Theme& theme, ButtonStyleTable table, bool all_slots);

// A button that takes its look from `table` at every render. `type_name` is
// the look's type path (the scope of the ids below it).
rizu::AnyElement button_element(const char* type_name, headless::Button button, ButtonStyleTable table);

// A select trigger: the button's base and focus looks, the label in a box that
// grows and cuts it with an ellipsis, then the theme's chevron in a square of
// `chevron_px` that never shrinks.
rizu::AnyElement select_trigger_element(const char* type_name, headless::Button button,
                                        std::vector<rizu::AnyElement> label, ButtonStyleTable table,
                                        float chevron_px);

// A code block's copy button: a size 0 link button without underline showing
// `icon`, which writes `code` to the clipboard.
rizu::AnyElement copy_button_element(const char* type_name, ButtonStyleTable table, rizu::SharedString code,
                                     rizu::AnyElement icon);

} // namespace kit_common
