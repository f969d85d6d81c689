#pragma once

// The chat window's collapsible, resizable sidebar frame: a row of two
// panels, the sidebar first, whose width animates over 250 ms between the
// remembered width and zero. Ending a drag of the sidebar's edge below
// 100 px collapses it; the next expansion returns to the last width of at
// least 100 px. The lasting state lives in a `SidebarAnimatorRenderer`:
// in window element state under the animator's id, or one the caller keeps
// and hands in every frame (it needs that to toggle the sidebar).

#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>

#include "headless/components/animator/animator.hpp"
#include "headless/components/resizer/resizer.hpp"

namespace vovud_ui {

enum class SidebarAnimatorStep : std::uint8_t { SidebarExpanded = 0, SidebarCompact = 1 };
std::string_view debug_text(SidebarAnimatorStep step);

// 2t² below t = 0.5, else 1 − (2 − 2t)² / 2.
float ease_in_out_quad(float t);

inline constexpr float sidebar_collapse_below = 100.0f;

struct SidebarAnimatorRenderer {
    using Animator = headless::AnimatorRenderer<SidebarAnimatorStep, rizu::Div>;

    // The step it started in: compact or expanded.
    bool compact = false;
    std::optional<rizu::Entity<Animator>> animator_renderer;
    std::optional<rizu::Entity<headless::ResizerRenderer>> resizer_renderer;
    std::optional<rizu::Entity<headless::ResizableRenderer>> sidebar_panel;
    std::optional<rizu::Entity<headless::ResizableRenderer>> content_panel;
    // The width the transitions animate from or to.
    std::optional<float> width;
    // The last width of at least 100 px.
    float expanded_width = 0;
};

class SidebarAnimator {
public:
    static constexpr const char* type_name = "vovud_ui::components::sidebar_animator::sidebar_animator::SidebarAnimator";

    explicit SidebarAnimator(std::source_location at = std::source_location::current());
    explicit SidebarAnimator(rizu::ElementId id) : m_id(std::move(id)) {}

    // The sidebar's width when the renderer is new; none starts at 0.
    SidebarAnimator&& initial_width(std::optional<float> width) &&;
    // Starts collapsed, without an animation.
    SidebarAnimator&& compact(bool on = true) &&;
    SidebarAnimator&& sidebar(rizu::AnyElement element) &&;
    // What fills the rest of the row.
    SidebarAnimator&& content(rizu::AnyElement element) &&;
    SidebarAnimator&& handle_renderer(std::shared_ptr<headless::HandleRenderer> renderer) &&;
    SidebarAnimator&& renderer(rizu::Entity<SidebarAnimatorRenderer> renderer) &&;
    // Runs after the animator's own handling when a drag of the edge ends;
    // the sidebar's panel is "Sidebar" in the resizer.
    SidebarAnimator&& on_resize_end(headless::ResizeCallback callback) &&;

    rizu::AnyElement into_any_element() &&;

private:
    rizu::ElementId m_id;
    std::optional<float> m_initial_width;
    bool m_compact = false;
    std::vector<rizu::AnyElement> m_sidebar;
    std::vector<rizu::AnyElement> m_content;
    std::shared_ptr<headless::HandleRenderer> m_handle_renderer;
    std::optional<rizu::Entity<SidebarAnimatorRenderer>> m_renderer;
    std::vector<headless::ResizeCallback> m_on_resize_end;
};

// The "Toggle sidebar" action: collapses an expanded sidebar, expands a
// collapsed one, starting the other transition at once when one runs.
// Nothing happens before the sidebar was first drawn.
void toggle_sidebar(const rizu::Entity<SidebarAnimatorRenderer>& renderer, rizu::App& app);

} // namespace vovud_ui
