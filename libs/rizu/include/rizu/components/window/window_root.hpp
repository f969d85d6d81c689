#pragma once

// The root view of a window: the window's content view, the overlays that
// components open above it (popups, menus), the Tab and Shift-Tab listeners
// that move focus through the frame's tab stops (only those of the newest
// overlay while one is open), and a style hook through
// which a component kit themes the whole window. With RIZU_DEBUG_FPS or
// RIZU_DEBUG_FPS_NO_REFRESH set it also shows the frame rate.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <rizu/element.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>
#include <rizu/runnable.hpp>
#include <rizu/unique_function.hpp>

namespace rizu {

class App;
class Div;
class Window;
template <typename T>
class Context;

class WindowRoot {
public:
    struct Overlay {
        UniqueElementId id;
        AnyView view;
        // The overlay's own focus: while the newest overlay that has one is
        // open, Tab and Shift-Tab only visit the stops inside it.
        std::optional<FocusHandle> focus;
        // Where focus goes back to when it closes (none: nowhere).
        std::optional<FocusHandle> return_focus;
    };

    // Called every frame with the root's box; returns it styled.
    using RootStyle = UniqueFunction<Div(Div, Window&, App&)>;

    explicit WindowRoot(AnyView content) : m_content(std::move(content)) {}

    AnyElement render(Window& window, Context<WindowRoot>& cx);

    const AnyView& content() const { return m_content; }
    const std::vector<Overlay>& overlays() const { return m_overlays; }
    void add_overlay(UniqueElementId id, AnyView view, std::optional<FocusHandle> focus = std::nullopt,
                     std::optional<FocusHandle> return_focus = std::nullopt)
    {
        m_overlays.push_back({std::move(id), std::move(view), std::move(focus), std::move(return_focus)});
    }
    std::vector<Overlay>& overlays_mut() { return m_overlays; }
    // The focus of the newest overlay that keeps Tab inside it.
    std::optional<FocusId> tab_scope() const;
    // Removes every overlay opened by the element `id`, keeping the others in order.
    void remove_overlays(const UniqueElementId& id);
    std::optional<FocusHandle>& focus_handle() { return m_focus; }
    // Replaces the root style; the default leaves the box as it is.
    void set_root_style(RootStyle style) { m_root_style = std::move(style); }
    // The last measured frame rate, while a frame-rate switch is on.
    std::optional<double> frame_rate() const { return m_frame_rate; }

private:
    AnyView m_content;
    std::vector<Overlay> m_overlays;
    std::optional<FocusHandle> m_focus;
    RootStyle m_root_style;
    // Frame-rate meter: frames counted since the last measurement.
    std::optional<Instant> m_measured_at;
    std::uint32_t m_frames = 0;
    std::optional<double> m_frame_rate;

    void count_frame(Window& window, App& app);
};

// The typed root view when `view` is a window root; otherwise `view` back.
std::variant<Entity<WindowRoot>, AnyView> downcast_window_root(AnyView view);

// The window's root view as a window root; aborts with "root should be
// window root" when the window has no root view or one of another type.
Entity<WindowRoot> window_root(const Window& window);

} // namespace rizu
