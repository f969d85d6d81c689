#include "vovud-ui/components/sidebar_animator/sidebar_animator.hpp"

#include <algorithm>
#include <chrono>

#include <xlog/log.hpp>

#include "headless/component_element.hpp"

namespace vovud_ui {

namespace sidebar_animator_cpp {

constexpr const char* log_target = "vovud_ui::components::sidebar_animator::xrenderer";
constexpr const char* sidebar_panel_id = "Sidebar";
constexpr const char* content_panel_id = "Content";
using Step = SidebarAnimatorStep;
using Scene = headless::AnimatorScene<rizu::Div>;
using AnimatorState = SidebarAnimatorRenderer::Animator;

// Writes the sidebar's width as its panel's size, and gives the rest of the
// row to the content panel so the resizer has nothing to spread.
struct PanelSizes {
    rizu::Entity<headless::ResizableRenderer> sidebar;
    rizu::Entity<headless::ResizableRenderer> content;
    rizu::Entity<headless::ResizerRenderer> resizer;

    void set(float width, rizu::App& app) const
    {
        XLOG_DEBUG(log_target, "sidebar_width={}", width);
        app.update(sidebar, [&](headless::ResizableRenderer& p, rizu::Context<headless::ResizableRenderer>&) {
            p.size = width;
        });
        const float extent = app.read(resizer).bounds.size.width.value;
        if (extent > 0)
            app.update(content, [&](headless::ResizableRenderer& p, rizu::Context<headless::ResizableRenderer>&) {
                p.size = std::max(0.0f, extent - width);
            });
    }
};

float width_of(const rizu::WeakEntity<SidebarAnimatorRenderer>& weak, rizu::App& app)
{
    auto s = weak.upgrade();
    return s ? app.read(*s).width.value_or(0.0f) : 0.0f;
}

Scene scene(bool completed)
{
    Scene s;
    s.duration = std::chrono::milliseconds(250);
    s.easing = std::make_shared<const headless::Easing>(ease_in_out_quad);
    s.completed = completed;
    return s;
}

std::map<Step, Scene> scenes(const rizu::WeakEntity<SidebarAnimatorRenderer>& weak, PanelSizes sizes, bool compact)
{
    Scene expanded = scene(!compact);
    expanded.on_animate = std::make_shared<const std::function<void(rizu::Div&, float, rizu::Window&, rizu::App&)>>(
        [weak, sizes](rizu::Div&, float x, rizu::Window&, rizu::App& app) { sizes.set(x * width_of(weak, app), app); });
    Scene collapsed = scene(compact);
    collapsed.on_animate = std::make_shared<const std::function<void(rizu::Div&, float, rizu::Window&, rizu::App&)>>(
        [weak, sizes](rizu::Div&, float x, rizu::Window&, rizu::App& app) {
            sizes.set(width_of(weak, app) * (1.0f - x), app);
        });
    // The next expansion grows back to the last width of at least 100 px.
    collapsed.on_complete = std::make_shared<const std::function<void(rizu::Div&, rizu::Window&, rizu::App&)>>(
        [weak](rizu::Div&, rizu::Window&, rizu::App& app) {
            if (auto s = weak.upgrade())
                app.update(*s, [](SidebarAnimatorRenderer& r, rizu::Context<SidebarAnimatorRenderer>&) {
                    r.width = r.expanded_width;
                });
        });
    std::map<Step, Scene> out;
    out.emplace(Step::SidebarExpanded, std::move(expanded));
    out.emplace(Step::SidebarCompact, std::move(collapsed));
    return out;
}

// The resize listeners: every move of a drag keeps the width; the release
// collapses below 100 px or remembers the width.
headless::ResizeCallback on_resize(rizu::WeakEntity<SidebarAnimatorRenderer> weak,
                                   rizu::Entity<headless::ResizableRenderer> panel, bool end)
{
    return std::make_shared<std::function<void(const rizu::Entity<headless::ResizerRenderer>&, rizu::App&)>>(
        [weak, panel, end](const rizu::Entity<headless::ResizerRenderer>&, rizu::App& app) {
            auto s = weak.upgrade();
            const std::optional<float> size = app.read(panel).size;
            if (!s || !size)
                return;
            bool collapse = false;
            app.update(*s, [&](SidebarAnimatorRenderer& r, rizu::Context<SidebarAnimatorRenderer>&) {
                r.width = *size;
                if (!end)
                    return;
                if (*size < sidebar_collapse_below)
                    collapse = true;
                else
                    r.expanded_width = *size;
            });
            if (collapse)
                toggle_sidebar(*s, app);
        });
}

template <typename T>
rizu::Entity<T> made(std::optional<rizu::Entity<T>>& slot, rizu::App& app)
{
    if (!slot)
        slot = app.new_entity<T>([] { return T{}; });
    return *slot;
}

} // namespace sidebar_animator_cpp

std::string_view debug_text(SidebarAnimatorStep step)
{
    return step == SidebarAnimatorStep::SidebarExpanded ? "SidebarExpanded" : "SidebarCompact";
}

float ease_in_out_quad(float t)
{
    if (t < 0.5f)
        return 2 * t * t;
    const float u = 2 - 2 * t;
    return 1 - u * u / 2;
}

SidebarAnimator::SidebarAnimator(std::source_location at) : m_id(rizu::ElementId::code_location(at)) {}

SidebarAnimator&& SidebarAnimator::initial_width(std::optional<float> width) &&
{
    m_initial_width = width;
    return std::move(*this);
}
SidebarAnimator&& SidebarAnimator::compact(bool on) &&
{
    m_compact = on;
    return std::move(*this);
}
SidebarAnimator&& SidebarAnimator::sidebar(rizu::AnyElement element) &&
{
    m_sidebar.push_back(std::move(element));
    return std::move(*this);
}
SidebarAnimator&& SidebarAnimator::content(rizu::AnyElement element) &&
{
    m_content.push_back(std::move(element));
    return std::move(*this);
}
SidebarAnimator&& SidebarAnimator::handle_renderer(std::shared_ptr<headless::HandleRenderer> renderer) &&
{
    m_handle_renderer = std::move(renderer);
    return std::move(*this);
}
SidebarAnimator&& SidebarAnimator::renderer(rizu::Entity<SidebarAnimatorRenderer> renderer) &&
{
    m_renderer = std::move(renderer);
    return std::move(*this);
}

SidebarAnimator&& SidebarAnimator::on_resize_end(headless::ResizeCallback callback) &&
{
    m_on_resize_end.push_back(std::move(callback));
    return std::move(*this);
}

rizu::AnyElement SidebarAnimator::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        type_name, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            using namespace sidebar_animator_cpp;
            auto entity = self.m_renderer ? *self.m_renderer
                                          : headless::element_state_renderer<SidebarAnimatorRenderer>(
                                                self.m_id, window, app, [] { return SidebarAnimatorRenderer{}; });
            SidebarAnimatorRenderer parts = app.update(
                entity, [&](SidebarAnimatorRenderer& r, rizu::Context<SidebarAnimatorRenderer>&) {
                    if (!r.width) {
                        r.width = self.m_initial_width.value_or(0.0f);
                        r.expanded_width = *r.width;
                        r.compact = self.m_compact;
                    }
                    (void)made(r.animator_renderer, app);
                    (void)made(r.resizer_renderer, app);
                    (void)made(r.sidebar_panel, app);
                    (void)made(r.content_panel, app);
                    return r;
                });
            const auto weak = entity.downgrade();
            const PanelSizes sizes{*parts.sidebar_panel, *parts.content_panel, *parts.resizer_renderer};
            // The resizer keeps its panels' sizes in the entities of its own
            // map: seeding the map makes them the ones the scenes write.
            app.update(*parts.resizer_renderer, [&](headless::ResizerRenderer& r, rizu::Context<headless::ResizerRenderer>&) {
                r.panels.try_emplace(rizu::ElementId(sidebar_panel_id), *parts.sidebar_panel);
                r.panels.try_emplace(rizu::ElementId(content_panel_id), *parts.content_panel);
            });

            headless::Resizable sidebar = headless::Resizable(rizu::ElementId(sidebar_panel_id))
                                              .min_size(std::nullopt)
                                              .renderer(*parts.sidebar_panel);
            rizu::Div sidebar_box;
            sidebar_box.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            sidebar_box.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            sidebar_box.style().overflow.x = rizu::Overflow::Hidden;
            sidebar_box.style().overflow.y = rizu::Overflow::Hidden;
            for (rizu::AnyElement& child : self.m_sidebar)
                sidebar_box.child(std::move(child));
            (void)std::move(sidebar).child(std::move(sidebar_box).into_any_element());
            headless::Resizable content = headless::Resizable(rizu::ElementId(content_panel_id))
                                              .min_size(std::nullopt)
                                              .fill(true)
                                              .renderer(*parts.content_panel);
            for (rizu::AnyElement& child : self.m_content)
                (void)std::move(content).child(std::move(child));
            if (self.m_handle_renderer) {
                (void)std::move(sidebar).handle_renderer(self.m_handle_renderer);
                (void)std::move(content).handle_renderer(self.m_handle_renderer);
            }
            headless::Resizer resizer = headless::Resizer(rizu::ElementId("resizer"))
                                            .axis(headless::ResizerAxis::Horizontal)
                                            .renderer(*parts.resizer_renderer)
                                            .panel(std::move(sidebar))
                                            .panel(std::move(content))
                                            .on_resize(on_resize(weak, *parts.sidebar_panel, false))
                                            .on_resize_end(on_resize(weak, *parts.sidebar_panel, true));
            for (headless::ResizeCallback& callback : self.m_on_resize_end)
                (void)std::move(resizer).on_resize_end(std::move(callback));
            rizu::AnyElement row = std::move(resizer).into_any_element();

            rizu::Div frame;
            frame.style().display = rizu::Display::Flex;
            frame.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            frame.style().size.height = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
            frame.child(std::move(row));
            headless::Animator<SidebarAnimatorStep, rizu::Div> animator(rizu::ElementId("animator"));
            animator.child = std::move(frame);
            animator.scenes = scenes(weak, sizes, parts.compact);
            animator.initial_step = parts.compact ? SidebarAnimatorStep::SidebarCompact
                                                  : SidebarAnimatorStep::SidebarExpanded;
            animator.next_step =
                std::make_shared<const std::function<std::optional<SidebarAnimatorStep>(SidebarAnimatorStep, rizu::App&)>>(
                    [](SidebarAnimatorStep step, rizu::App&) -> std::optional<SidebarAnimatorStep> {
                        return step == SidebarAnimatorStep::SidebarExpanded ? SidebarAnimatorStep::SidebarCompact
                                                                            : SidebarAnimatorStep::SidebarExpanded;
                    });
            animator.renderer = *parts.animator_renderer;
            return std::move(animator).into_any_element();
        }));
}

void toggle_sidebar(const rizu::Entity<SidebarAnimatorRenderer>& renderer, rizu::App& app)
{
    const auto animator = app.read(renderer).animator_renderer;
    if (!animator)
        return;
    app.update(*animator, [&](SidebarAnimatorRenderer::Animator& a, rizu::Context<SidebarAnimatorRenderer::Animator>& cx) {
        if (a.props && a.advance(app))
            cx.notify();
    });
}

} // namespace vovud_ui
