#pragma once

// The send button's answer to the pointer: while hovered, its upward arrow
// stretches up by a quarter from its bottom edge on an under-damped spring,
// and springs back when the pointer leaves.

namespace rizu {
class App;
class Window;
}

namespace vovud_ui {

class Button;

// The caller's button as the send button: a round, size-2 Primary icon
// button holding the animated arrow, its hover listener replaced by the one
// that drives the arrow; its variant, accent, id, children and click
// listeners stay. Call it while a view renders: the hover flag lives in
// window element state and redraws that view when it changes.
Button send_button_hover_motion(Button button, rizu::Window& window, rizu::App& app);

} // namespace vovud_ui
