#pragma once

// The decisions an interactive element takes from its interaction state:
// which state styles apply and in what order, when a press becomes a drag,
// which keys click a focused element, and how a press and release become a
// click. Kept apart from the element so that each rule reads on its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <rizu/geometry.hpp>
#include <rizu/style.hpp>

namespace rizu {

// --- state styles ---

struct InteractionStyles {
    StyleRefinement base;
    std::optional<StyleRefinement> in_focus;
    std::optional<StyleRefinement> focus;
    std::optional<StyleRefinement> focus_visible;
    std::optional<StyleRefinement> group_hover;
    std::optional<StyleRefinement> hover;
    std::optional<StyleRefinement> group_active;
    std::optional<StyleRefinement> active;
    std::optional<StyleRefinement> focus_within;
};

struct InteractionState {
    bool has_focus_handle = false;
    bool contains_focus = false;
    // The focused element is this one or lies inside it.
    bool focus_within = false;
    bool focused = false;
    bool last_input_was_keyboard = false;
    bool group_hovered = false;
    bool hovered = false;
    // A drag in progress hides hover styles; with a hitbox it sets the cursor.
    bool drag_active = false;
    bool has_hitbox = false;
    std::optional<CursorStyle> drag_cursor;
    // Drag-over refinements that matched the payload, when the drop is allowed.
    std::vector<StyleRefinement> drag_over;
    bool clicked_group = false;
    bool clicked_element = false;
    // Elements without element state show no pressed styles.
    bool has_element_state = false;
};

// The same styles as an element holds them, without copies; null for absent.
struct InteractionStyleRefs {
    const StyleRefinement* base = nullptr;
    const StyleRefinement* in_focus = nullptr;
    const StyleRefinement* focus = nullptr;
    const StyleRefinement* focus_visible = nullptr;
    const StyleRefinement* group_hover = nullptr;
    const StyleRefinement* hover = nullptr;
    const StyleRefinement* group_active = nullptr;
    const StyleRefinement* active = nullptr;
    const StyleRefinement* focus_within = nullptr;
};

// Base, then focus styles, hover (not while dragging), drag-over and the
// drag's cursor, then the pressed styles last so that they win over hover.
StyleRefinement resolve_interaction_style(const InteractionStyles& styles, const InteractionState& state);
// The same rules laid over a resolved style.
void apply_interaction_styles(Style& style, const InteractionStyleRefs& styles, const InteractionState& state);

// --- drags ---

constexpr float default_drag_threshold = 2.0f;

// A threshold that is negative, NaN, infinite or subnormal counts as 0.
float sanitize_drag_threshold(std::optional<float> threshold);
// A move starts a drag only past the threshold, never at exactly it.
bool drag_starts(Point<Pixels> press, Point<Pixels> position, std::optional<float> threshold);

// --- clicks ---

// A drop over the element: the first listener for the payload's type takes
// the drag, and is called only when `can_drop` (absent: yes) allows it.
// Returns whether a listener took the drag; a taken drag ends either way.
template <typename Listener, typename TypeOf, typename CanDrop>
bool deliver_drop(std::vector<Listener>& listeners, const TypeOf& payload_type, CanDrop&& can_drop,
                  std::optional<std::function<void(Listener&)>> call)
{
    for (Listener& listener : listeners) {
        if (!(listener.type == payload_type))
            continue;
        if (can_drop() && call)
            (*call)(listener);
        return true;
    }
    return false;
}

enum class KeyboardClickButton : std::uint8_t { Enter, Space };

// "enter" and "space" with no modifier held click a focused element.
std::optional<KeyboardClickButton> keyboard_click(std::string_view key, bool any_modifier_held);

enum class ClickKind : std::uint8_t { Primary, Other };

// Turns a press and a release over the element into a click: pending at
// mouse down, captured at mouse-up capture when the pointer is still over
// the element (cleared either way), fired at mouse-up bubble.
class PressTracker {
public:
    // Records a press over the element; other buttons only count when the
    // element listens for their clicks.
    bool mouse_down(bool left_button, bool hovered, bool has_other_click_listeners);
    void mouse_up_capture(bool hovered);
    std::optional<ClickKind> mouse_up_bubble();
    // A drag took the press over.
    void clear() { m_pending.reset(); }

    bool is_pending() const { return m_pending.has_value(); }

private:
    std::optional<bool> m_pending;  // the left-button flag of the press
    std::optional<bool> m_captured;
};

} // namespace rizu
