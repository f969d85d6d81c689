/*
 * Turns interaction facts into decisions: which style refinements to lay over an element, whether
 * a pointer move begins a drag, and whether a key or a press counts as a click. Both style entry
 * points go through one template, so they share the same rule order. Click detection is a small
 * state machine that expects mouse_down, then mouse_up_capture, then mouse_up_bubble.
 */
#include <rizu/interactivity/interaction_rules.hpp>

#include <cmath>

namespace rizu {

namespace {

template <typename Target>
void apply_rules(Target& style, const InteractionStyleRefs& styles, const InteractionState& state)
{
    auto apply = [&](const StyleRefinement* refinement) {
        if (refinement)
            style.refine(*refinement);
    };
    // Later refinements override earlier ones, so the call order is the precedence: base, focus
    // rules, hover or drag-over, then active.
    apply(styles.base);
    if (state.has_focus_handle) {
        if (state.contains_focus)
            apply(styles.in_focus);
        if (state.focus_within)
            apply(styles.focus_within);
        if (state.focused)
            apply(styles.focus);
        if (state.focused && state.last_input_was_keyboard)
            apply(styles.focus_visible);
    }
    if (!state.drag_active) {
        if (state.group_hovered)
            apply(styles.group_hover);
        if (state.hovered)
            apply(styles.hover);
    }
    if (state.has_hitbox && state.drag_active) {
        for (const StyleRefinement& over : state.drag_over)
            style.refine(over);
        // Assigned rather than refined: a drag without a cursor of its own clears the one chosen
        // by the rules above.
        style.mouse_cursor = state.drag_cursor;
    }
    if (state.has_element_state) {
        if (state.clicked_group)
            apply(styles.group_active);
        if (state.clicked_element)
            apply(styles.active);
    }
}

const StyleRefinement* ptr(const std::optional<StyleRefinement>& r) { return r ? &*r : nullptr; }

} // namespace

StyleRefinement resolve_interaction_style(const InteractionStyles& styles, const InteractionState& state)
{
    StyleRefinement style;
    apply_rules(style,
                {&styles.base, ptr(styles.in_focus), ptr(styles.focus), ptr(styles.focus_visible),
                 ptr(styles.group_hover), ptr(styles.hover), ptr(styles.group_active), ptr(styles.active),
                 ptr(styles.focus_within)},
                state);
    return style;
}

void apply_interaction_styles(Style& style, const InteractionStyleRefs& styles, const InteractionState& state)
{
    apply_rules(style, styles, state);
}

float sanitize_drag_threshold(std::optional<float> threshold)
{
    float t = threshold.value_or(default_drag_threshold);
    // Zero, negative, subnormal, infinite and NaN thresholds become 0, so any measurable movement
    // starts the drag.
    return std::isnormal(t) && t > 0 ? t : 0.f;
}

bool drag_starts(Point<Pixels> press, Point<Pixels> position, std::optional<float> threshold)
{
    float dx = position.x.value - press.x.value, dy = position.y.value - press.y.value;
    // The comparison is strict: a move of (3, 4) has length 5 and does not pass a threshold of 5.
    return std::sqrt(dx * dx + dy * dy) > sanitize_drag_threshold(threshold);
}

std::optional<KeyboardClickButton> keyboard_click(std::string_view key, bool any_modifier_held)
{
    if (any_modifier_held)
        return std::nullopt;
    if (key == "enter")
        return KeyboardClickButton::Enter;
    if (key == "space")
        return KeyboardClickButton::Space;
    return std::nullopt;
}

bool PressTracker::mouse_down(bool left_button, bool hovered, bool has_other_click_listeners)
{
    if (!hovered || !(left_button || has_other_click_listeners))
        return false;
    m_pending = left_button;
    return true;
}

void PressTracker::mouse_up_capture(bool hovered)
{
    if (!m_pending)
        return;
    // A release clears m_pending wherever it lands, but only a hovered one hands the flag on, so a
    // press released outside gives the bubble step nothing to report.
    if (hovered)
        m_captured = m_pending;
    m_pending.reset();
}

std::optional<ClickKind> PressTracker::mouse_up_bubble()
{
    if (!m_captured)
        return std::nullopt;
    bool left = *m_captured;
    m_captured.reset();
    return left ? ClickKind::Primary : ClickKind::Other;
}

} // namespace rizu
