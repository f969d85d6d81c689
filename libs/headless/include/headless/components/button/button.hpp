#pragma once

// The unstyled button: a focusable, clickable box whose look comes entirely
// from the style lists its caller fills, and which can repeat `on_hold`
// while the left button is held on it. A builder made anew every frame; its
// only lasting state is the running hold task, kept in window element state
// under the child name "hold_task", so the hold ends when the button stops
// being rendered. A disabled button keeps no listener at all.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <rizu/element.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/runnable.hpp>
#include <rizu/style.hpp>

#include "headless/components/button/button_appearance.hpp"

namespace headless {

using HoldCallback = std::shared_ptr<std::function<void(rizu::Window&, rizu::App&)>>;

class Button {
public:
    static constexpr const char* type_path = "headless::components::button::button::Button";

    explicit Button(rizu::ElementId id);

    // children and base
    Button&& child(rizu::AnyElement element) &&;
    // A child the kits count as an icon (see `is_icon_only`).
    Button&& icon(rizu::AnyElement element) &&;
    rizu::Interactivity& base() { return m_base; }
    // Focusable and a tab stop with `index`, applied at once to a focus
    // handle the base already tracks.
    Button&& tab_index(std::int64_t index) &&;

    // style lists, folded from the last pushed to the first
    Button&& style(rizu::StyleFn fn) &&;
    Button&& active_style(rizu::StyleFn fn) &&;
    Button&& focus_style(rizu::StyleFn fn) &&;
    Button&& selected_style(rizu::StyleFn fn) &&;
    Button&& hover_style(rizu::StyleFn fn) &&;

    // hold
    Button&& hold_delay(rizu::Duration delay) &&;
    Button&& hold_interval(rizu::Duration interval) &&;
    Button&& on_hold(HoldCallback callback) &&;

    // flags and the kits' appearance options
    Button&& disabled(bool value) &&;
    Button&& selected(bool value) &&;
    Button&& icon_only(bool value) &&;
    ButtonAppearance& appearance() { return m_appearance; }
    const ButtonAppearance& appearance() const { return m_appearance; }
    bool is_disabled() const { return m_disabled; }
    bool is_selected() const { return m_selected; }
    // Set `icon_only`, or exactly one child that is an icon.
    bool is_icon_only() const;

    rizu::AnyElement into_any_element() &&;

private:
    friend struct ButtonRender;

    absl::InlinedVector<rizu::AnyElement, 2> m_children;
    std::size_t m_icon_children = 0;
    bool m_only_child_is_icon = false;
    rizu::Interactivity m_base;
    rizu::StyleFns m_style;
    rizu::StyleFns m_active_style;
    rizu::StyleFns m_focus_style;
    rizu::StyleFns m_selected_style;
    rizu::StyleFns m_hover_style;
    std::optional<rizu::Duration> m_hold_delay;
    std::optional<rizu::Duration> m_hold_interval;
    HoldCallback m_on_hold;
    bool m_disabled = false;
    bool m_selected = false;
    bool m_icon_only = false;
    ButtonAppearance m_appearance;
};

// `style` with its text size set to an entry of `sizes` in pixels and no
// wrapping: size 0, 1 and 2 take the first three entries, size 3 the fifth.
rizu::StyleRefinement text_size_for_size(rizu::StyleRefinement style, std::uint8_t size,
                                         const std::vector<float>& sizes);

} // namespace headless
