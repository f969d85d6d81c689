#pragma once

// The application's own title bar: a 34 px row whose middle is the window's
// drag area holding the caller's children, followed by the minimise,
// maximise or restore, and close buttons. Every part reports its window
// control area, and the platform moves, maximises, minimises and closes the
// window from those areas; the bar itself only tracks whether a left press
// started on it and zooms on a double click outside the drag area.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <absl/container/inlined_vector.h>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/element_id.hpp>
#include <rizu/interactivity/interactivity.hpp>
#include <rizu/window.hpp>
#include <rizu/window_options.hpp>

namespace title_bar {

inline constexpr std::string_view log_target = "title_bar::title_bar::title_bar";
inline constexpr float title_bar_height = 34;

// Kept in window element state while the bar is drawn under the same id.
struct TitleBarRenderer {
    // A left press started on the bar and has not been released.
    bool should_move = false;
};

enum class WindowIconKind : std::uint8_t { Minimize = 0, Restore = 1, Maximize = 2, Close = 3 };

// The kind's element id name, its glyph in the system icon font (UTF-8) and
// the window control area the platform answers for it.
std::string_view window_icon_name(WindowIconKind kind);
std::string_view window_icon_glyph(WindowIconKind kind);
rizu::WindowControlArea window_icon_area(WindowIconKind kind);

// The icon font for a system build number: the newer font from build 22000,
// the older one on older systems and when the version is unknown.
std::string_view caption_font_family(std::optional<std::uint32_t> build_number);

// The system's build number as the platform reports it. Tests set their own;
// the default answers none, since the Linux kernel has no such number.
struct OsVersion {
    std::function<std::optional<std::uint32_t>()> build_number;
};
std::optional<std::uint32_t> os_build_number(rizu::App& app);

class TitleBar {
public:
    explicit TitleBar(rizu::ElementId id);

    // The bar's own style, laid over the defaults (its left padding excepted).
    rizu::StyleRefinement& style() { return m_interactivity->base_style; }
    // The window's decorations: Server bars have no buttons and leave room
    // on the left; unset means no double-click handling.
    TitleBar&& decorations(std::optional<rizu::WindowDecorations> decorations) &&;
    TitleBar&& child(rizu::AnyElement child) &&;

    rizu::AnyElement into_any_element() &&;

private:
    rizu::AnyElement render(rizu::Window& window, rizu::App& app);

    std::optional<rizu::Interactivity> m_interactivity;
    std::optional<rizu::WindowDecorations> m_decorations;
    absl::InlinedVector<rizu::AnyElement, 2> m_children;
};

// The window buttons: minimise, maximise or restore by the window's state, close.
class WindowControls {
public:
    rizu::AnyElement into_any_element() &&;
};

class WindowIcon {
public:
    explicit WindowIcon(WindowIconKind kind) : m_kind(kind) {}
    rizu::AnyElement into_any_element() &&;

private:
    WindowIconKind m_kind;
};

} // namespace title_bar
