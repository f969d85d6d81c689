#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include <rizu/geometry.hpp>

namespace rizu {

// Where a window sits and in which state.
struct WindowBounds {
    enum class Kind : std::uint8_t { Windowed, Maximized, Fullscreen };
    Kind kind = Kind::Windowed;
    Bounds<Pixels> bounds;

    static WindowBounds windowed(Bounds<Pixels> b) { return {Kind::Windowed, b}; }
    static WindowBounds maximized(Bounds<Pixels> b) { return {Kind::Maximized, b}; }
    static WindowBounds fullscreen(Bounds<Pixels> b) { return {Kind::Fullscreen, b}; }
    bool operator==(const WindowBounds&) const = default;
};

// Floating windows stay above the others; a dialog is modal for the window
// that was active when it opened.
enum class WindowKind : std::uint8_t { Normal, PopUp, Floating, Dialog };
// The two backdrops have no Linux counterpart and show as Blurred does.
enum class WindowBackgroundAppearance : std::uint8_t { Opaque, Transparent, Blurred, MicaBackdrop, MicaAltBackdrop };
enum class WindowDecorations : std::uint8_t { Server, Client };

// The parts of a client-drawn title bar the platform treats as its own.
enum class WindowControlArea : std::uint8_t { Drag, Close, Max, Min };

struct TitlebarOptions {
    std::optional<std::string> title;
    bool appears_transparent = false;
    std::optional<Point<Pixels>> traffic_light_position;
};

// The options of a window to open.
struct WindowOptions {
    std::optional<WindowBounds> window_bounds;
    bool is_focused = true;
    bool is_visible = true;
    WindowKind window_kind = WindowKind::Normal;
    bool is_movable = true;
    bool is_movable_by_window_background = false;
    bool is_resizable = true;
    bool is_minimizable = true;
    std::optional<std::uint32_t> display_id;
    WindowBackgroundAppearance window_background = WindowBackgroundAppearance::Opaque;
    std::optional<Size<Pixels>> min_window_size;
    std::optional<WindowDecorations> window_decorations;
    std::optional<TitlebarOptions> titlebar;
    // Handed to the platform with the options (the application id of the window).
    std::optional<std::string> app_id;
};

std::string format_window_options(const WindowOptions& options);

} // namespace rizu

template <>
struct fmt::formatter<rizu::WindowOptions> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const rizu::WindowOptions& options, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(rizu::format_window_options(options), ctx);
    }
};
