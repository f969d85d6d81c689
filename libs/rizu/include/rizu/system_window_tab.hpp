#pragma once

// The application's view of the platform's native window tabs: which windows
// the platform groups together as tabs of one frame, and whether its tab bar
// is shown. An application global, created with the first window; platforms
// without native tabs leave every group alone. Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <rizu/platform.hpp>

namespace rizu {

class App;

class SystemWindowTabController {
public:
    // queries
    // The group holding the window's tab; none when the window is in no group.
    const std::vector<SystemWindowTab>* tabs(WindowId id) const;
    // The window after / before this one in its group, wrapping around; the
    // window itself in a group of one.
    std::optional<WindowHandle> next_tab(WindowId id) const;
    std::optional<WindowHandle> previous_tab(WindowId id) const;

    // tab commands; each does nothing for a window in no group
    // Takes the window's tab out into a group of its own, numbered one above
    // the largest number left (0 when no group is left).
    void move_tab_to_new_window(WindowId id);
    // Puts every tab into group 0: the window's own group first, then the
    // tabs of the other groups in group order.
    void merge_all_windows(WindowId id);
    // Defer activating the next / previous tab's window.
    static void select_next_tab(App& app, WindowId id);
    static void select_previous_tab(App& app, WindowId id);

    // window lifecycle
    // A new window's tab. `grouped_with` is what the platform reports for it:
    // the tab joins the group holding one of those windows, else they form a
    // new group together.
    void add_tab(SystemWindowTab tab, const std::vector<SystemWindowTab>& grouped_with);
    // Drops the window's tab, and its group when that becomes empty.
    void remove_tab(WindowId id);
    void update_last_active(WindowId id, Instant now);

    // Whether the platform shows its tab bar; none until a window reported it.
    std::optional<bool> visible;
    // Ordered by group number, so merging is deterministic.
    std::map<std::uint64_t, std::vector<SystemWindowTab>> tab_groups;

private:
    std::uint64_t next_group_number() const;
    std::optional<WindowHandle> neighbour(WindowId id, bool forward) const;
    static void activate_deferred(App& app, std::optional<WindowHandle> target);
};

} // namespace rizu
