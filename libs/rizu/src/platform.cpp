/*
 * Works out a default window rectangle from a display's bounds and renders window options as one
 * line of text, with optional fields shown as Some(...) or None.
 */
#include <rizu/platform.hpp>

#include <algorithm>

namespace rizu {

// Caps each axis by itself, so a 1280 by 720 display gives 1024 by 720 and an 800 by 600 one is
// filled.
Bounds<Pixels> PlatformDisplay::default_bounds() const
{
    auto area = bounds();
    Size<Pixels> size{std::min(area.size.width, Pixels(1024)), std::min(area.size.height, Pixels(768))};
    return Bounds<Pixels>::centered_in(area, size);
}

namespace {

std::string_view kind_name(WindowBounds::Kind kind)
{
    switch (kind) {
    case WindowBounds::Kind::Windowed:
        return "Windowed";
    case WindowBounds::Kind::Maximized:
        return "Maximized";
    case WindowBounds::Kind::Fullscreen:
        return "Fullscreen";
    }
    // Reached just for a value outside the enumerators, since the cases above all return.
    return "Windowed";
}

// The form callback runs only when a value is present.
template <typename T, typename F>
std::string optional_form(const std::optional<T>& value, F&& form)
{
    return value ? fmt::format("Some({})", form(*value)) : std::string("None");
}

} // namespace

std::string format_window_options(const WindowOptions& o)
{
    auto bounds = optional_form(o.window_bounds, [](const WindowBounds& b) {
        return fmt::format("{}({})", kind_name(b.kind), b.bounds);
    });
    auto display = optional_form(o.display_id, [](std::uint32_t id) { return fmt::format("DisplayId({})", id); });
    auto min_size = optional_form(o.min_window_size, [](Size<Pixels> s) { return fmt::format("{}", s); });
    auto decorations = optional_form(o.window_decorations, [](WindowDecorations d) {
        return std::string(d == WindowDecorations::Server ? "Server" : "Client");
    });
    // Indexed by the numeric value of the enum, so the names must stay in enumerator order with
    // one for each value.
    static constexpr std::string_view kinds[] = {"Normal", "PopUp", "Floating", "Dialog"};
    static constexpr std::string_view backgrounds[] = {"Opaque", "Transparent", "Blurred", "MicaBackdrop",
                                                       "MicaAltBackdrop"};
    std::string_view kind = kinds[static_cast<std::size_t>(o.window_kind)];
    std::string_view background = backgrounds[static_cast<std::size_t>(o.window_background)];
    // Doubled braces print as single ones, and the arguments must stay in the order of the
    // placeholders.
    return fmt::format(
        "WindowBuilder {{ window_bounds: {}, is_focused: {}, is_visible: {}, window_kind: {}, "
        "is_movable: {}, is_movable_by_window_background: {}, is_resizable: {}, "
        "is_minimizable: {}, display_id: {}, window_background: {}, min_window_size: {}, "
        "window_decorations: {} }}",
        bounds, o.is_focused, o.is_visible, kind, o.is_movable, o.is_movable_by_window_background,
        o.is_resizable, o.is_minimizable, display, background, min_size, decorations);
}

} // namespace rizu
