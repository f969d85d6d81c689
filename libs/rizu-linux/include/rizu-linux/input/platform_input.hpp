#pragma once

// The framework's input records, dispatch answer and text-input handler, under
// the names the Linux layer uses. Positions are logical pixels from the
// top-left of the client area.

#include <rizu/input.hpp>
#include <rizu/keystroke.hpp>
#include <rizu/window_options.hpp>
#include <rizu/window_surface.hpp>

namespace rizu_linux {

using rizu::DispatchEventResult;
using rizu::FileDropEvent;
using rizu::KeyDownEvent;
using rizu::KeyUpEvent;
using rizu::Keystroke;
using rizu::Modifiers;
using rizu::ModifiersChangedEvent;
using rizu::MouseButton;
using rizu::MouseDownEvent;
using rizu::MouseExitEvent;
using rizu::MouseMoveEvent;
using rizu::MouseUpEvent;
using rizu::NavigationDirection;
using rizu::PlatformInput;
using rizu::PlatformInputHandler;
using rizu::RequestFrameOptions;
using rizu::ScrollDelta;
using rizu::ScrollWheelEvent;
using rizu::TouchPhase;
using rizu::Utf16Range;
using rizu::WindowControlArea;

// What a platform window answers for input no callback took: not consumed.
inline constexpr DispatchEventResult unhandled_input{.propagate = true, .default_prevented = false};

} // namespace rizu_linux
