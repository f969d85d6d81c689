/*
 * Holds the state behind an overlay's content and the helpers that signal its closing. Closing has
 * separate steps: a dismiss event asks for it, set_dismissing marks the renderer entity and
 * redraws it, and a completed event reports the end. They are independent calls, so emitting an
 * event here does not set the flag.
 */
#include "headless/components/popper/popper_content.hpp"

#include <rizu/app.hpp>

#include "headless/component_element.hpp"

namespace headless {

std::shared_ptr<PopperContentState> PopperContentState::create(rizu::App& app)
{
    auto state = std::make_shared<PopperContentState>(PopperContentState{
        rizu::FocusHandle(app.focus_table()), std::make_shared<PopperAnchor>(), std::nullopt});
    state->renderer_entity = app.new_entity<PopperContentRenderer>([] { return PopperContentRenderer{}; });
    return state;
}

rizu::Entity<PopperContentRenderer> PopperContentState::renderer() const { return defaultable(renderer_entity); }

void emit_dismiss_event(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app)
{
    app.emit(renderer.entity_id(), DismissEvent{});
}

void emit_dismiss_completed_event(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app)
{
    app.emit(renderer.entity_id(), DismissCompletedEvent{});
}

bool is_dismissing(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app)
{
    return app.read(renderer).dismissing;
}

void set_dismissing(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app)
{
    app.update(renderer, [](PopperContentRenderer& r, rizu::Context<PopperContentRenderer>& cx) {
        r.dismissing = true;
        cx.notify();
    });
}

// Returning early leaves the event to propagate, so other handlers still get it. Otherwise
// propagation stops before the callback runs.
void press_primary(const PrimaryPress& primary, const rizu::Entity<PopperContentRenderer>& renderer,
                   rizu::Window& window, rizu::App& app)
{
    // Once closing, a second enter must not press it again.
    if (!primary || is_dismissing(renderer, app))
        return;
    app.stop_propagation();
    (*primary)(window, app);
}

} // namespace headless
