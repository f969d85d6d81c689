/*
 * Draws a window's root: the content, the overlays above it and, under a debug switch, a frame
 * rate. The root also listens for the two Tab actions, and tab_scope gives the focus of the
 * topmost overlay that has one. The free functions recover the typed root from a view or a window.
 */
#include <rizu/components/window/window_root.hpp>

#include <fmt/format.h>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/components/focus_tab/focus_tab.hpp>
#include <rizu/div.hpp>
#include <rizu/frame_timing.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

namespace rizu {

namespace {
constexpr std::chrono::milliseconds frame_rate_period{500};
} // namespace

AnyElement WindowRoot::render(Window& window, Context<WindowRoot>& cx)
{
    // Weak, so that the listeners kept in the element tree do not hold the root alive.
    AnyWeakEntity weak = cx.entity().any().downgrade();
    Div root = div().size_full();
    root.interactivity().action_listeners.push_back(
        {type_id_of<focus_tab::Tab>(), focus_tab::handler(weak, TabDirection::Next)});
    root.interactivity().action_listeners.push_back(
        {type_id_of<focus_tab::ShiftTab>(), focus_tab::handler(weak, TabDirection::Previous)});
    if (m_focus)
        std::move(root).track_focus(*m_focus);
    std::move(root).child(m_content);
    // Children paint in order, so a later overlay covers an earlier one.
    for (const Overlay& overlay : m_overlays)
        std::move(root).child(overlay.view);
    // The hook receives the children already in place and may return another element; the frame
    // rate is added to what it returns.
    if (m_root_style)
        root = m_root_style(std::move(root), window, cx.app);
    bool fps = debug_switch_on("RIZU_DEBUG_FPS");
    bool fps_no_refresh = debug_switch_on("RIZU_DEBUG_FPS_NO_REFRESH");
    if (fps || fps_no_refresh) {
        count_frame(window, cx.app);
        // Asking for the next frame keeps the window drawing, so the rate measured is not that of
        // an idle window. The no-refresh switch wins when both are set.
        if (!fps_no_refresh)
            window.request_animation_frame();
        if (m_frame_rate)
            std::move(root).child(div().absolute().top(Pixels(4)).right(Pixels(4)).child(
                SharedString(fmt::format("{:.0} fps", *m_frame_rate))));
    }
    return std::move(root).into_any_element();
}

void WindowRoot::count_frame(Window&, App& app)
{
    Instant now = app.background_executor().now();
    // The first frame only starts the clock, so m_frames counts intervals.
    if (!m_measured_at) {
        m_measured_at = now;
        return;
    }
    ++m_frames;
    std::chrono::duration<double> elapsed = now - *m_measured_at;
    if (elapsed < frame_rate_period)
        return;
    // For 30 frames in 0.5 seconds this gives 60.
    m_frame_rate = m_frames / elapsed.count();
    m_frames = 0;
    m_measured_at = now;
}

// Searches from the last overlay back and skips those without a focus.
std::optional<FocusId> WindowRoot::tab_scope() const
{
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
        if (it->focus)
            return it->focus->id();
    return std::nullopt;
}

void WindowRoot::remove_overlays(const UniqueElementId& id)
{
    std::erase_if(m_overlays, [&](const Overlay& overlay) { return overlay.id == id; });
}

std::variant<Entity<WindowRoot>, AnyView> downcast_window_root(AnyView view)
{
    if (std::optional<Entity<WindowRoot>> root = view.entity().downcast<WindowRoot>())
        return std::move(*root);
    return view;
}

Entity<WindowRoot> window_root(const Window& window)
{
    // A missing root and one of another type end in the same panic.
    const std::optional<AnyEntity>& root = window.root();
    std::optional<Entity<WindowRoot>> typed = root ? root->downcast<WindowRoot>() : std::nullopt;
    if (!typed)
        xstd::panic("root should be window root");
    return std::move(*typed);
}

} // namespace rizu
