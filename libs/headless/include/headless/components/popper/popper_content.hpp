#pragma once

// What every popper content (dialog, drawer, select list, menu) shares:
// the focus handle the root moves focus to, the anchor cell shared with the
// root, and the small renderer entity through which the content is told to
// close (`DismissEvent`) and reports that it has finished closing
// (`DismissCompletedEvent`). The close protocol: a dismiss event sets the
// renderer's `dismissing` (never reset), the content plays its exit, then
// emits the completed event, and the root removes it and gives focus back.

#include <functional>
#include <memory>
#include <optional>

#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>

#include "headless/components/popper/popper_anchor.hpp"

namespace rizu {
class App;
class Window;
}

namespace headless {

struct DismissEvent {};
struct DismissCompletedEvent {};

struct PopperContentRenderer {
    bool dismissing = false;
};

struct PopperContentState {
    rizu::FocusHandle focus_handle;
    // Replaced by the root's cell when the root opens the content.
    SharedPopperAnchor anchor;
    std::optional<rizu::Entity<PopperContentRenderer>> renderer_entity;

    // A new focus handle, a new renderer with `dismissing` false and a
    // default anchor.
    static std::shared_ptr<PopperContentState> create(rizu::App& app);
    // Stops with "Defaultable option value must be present" when absent.
    rizu::Entity<PopperContentRenderer> renderer() const;
};

using SharedPopperContentState = std::shared_ptr<PopperContentState>;

// What a dialog's or drawer's primary button does; Enter in a single-line
// field inside the content presses it too.
using PrimaryPress = std::shared_ptr<std::function<void(rizu::Window&, rizu::App&)>>;

void emit_dismiss_event(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app);
void emit_dismiss_completed_event(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app);
bool is_dismissing(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app);
// Sets `dismissing` and notifies the renderer. The content reads it as it
// draws, so it draws its closing frame even when nothing else redraws it
// (a pick whose own change shows nowhere, a setting saved).
void set_dismissing(const rizu::Entity<PopperContentRenderer>& renderer, rizu::App& app);
// Runs `primary` (and ends the action's propagation) unless absent or the
// content is closing.
void press_primary(const PrimaryPress& primary, const rizu::Entity<PopperContentRenderer>& renderer,
                   rizu::Window& window, rizu::App& app);

} // namespace headless
