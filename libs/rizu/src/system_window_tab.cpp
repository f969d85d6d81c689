/*
 * Keeps track of which windows are tabs of one another, as numbered groups of tabs in tab_groups.
 * Adding, moving, merging and removing tabs edit those groups, while the lookups find a window's
 * group and the tab before or after it. Selecting a neighbour reads the app's global controller
 * and then activates the window in a deferred step. A window id is kept in one group at a time,
 * and a group that loses its last tab is dropped.
 */
#include <rizu/system_window_tab.hpp>

#include <algorithm>

#include <rizu/app.hpp>

namespace rizu {

namespace {

bool holds(const std::vector<SystemWindowTab>& group, WindowId id)
{
    return std::any_of(group.begin(), group.end(), [&](const SystemWindowTab& tab) { return tab.id == id; });
}

} // namespace

// The result points into tab_groups, so it must not be used after the groups are changed. It is
// null for an unknown window.
const std::vector<SystemWindowTab>* SystemWindowTabController::tabs(WindowId id) const
{
    for (const auto& [number, group] : tab_groups) {
        if (holds(group, id))
            return &group;
    }
    return nullptr;
}

std::optional<WindowHandle> SystemWindowTabController::neighbour(WindowId id, bool forward) const
{
    const auto* group = tabs(id);
    if (!group)
        return std::nullopt;
    // The search cannot fail, because tabs() returned this group for holding the id.
    auto own = std::find_if(group->begin(), group->end(), [&](const SystemWindowTab& tab) { return tab.id == id; });
    std::size_t index = static_cast<std::size_t>(own - group->begin());
    std::size_t size = group->size();
    // Wraps at both ends. Adding size before subtracting keeps the unsigned index from going below
    // zero: from index 0 of 3, going back gives (0 + 3 - 1) % 3 = 2. A lone tab is its own
    // neighbour.
    std::size_t target = forward ? (index + 1) % size : (index + size - 1) % size;
    return (*group)[target].handle;
}

std::optional<WindowHandle> SystemWindowTabController::next_tab(WindowId id) const
{
    return neighbour(id, true);
}

std::optional<WindowHandle> SystemWindowTabController::previous_tab(WindowId id) const
{
    return neighbour(id, false);
}

std::uint64_t SystemWindowTabController::next_group_number() const
{
    // One past the highest number in use, so gaps are not filled: groups 0 and 2 give 3.
    return tab_groups.empty() ? 0 : tab_groups.rbegin()->first + 1;
}

void SystemWindowTabController::move_tab_to_new_window(WindowId id)
{
    for (auto it = tab_groups.begin(); it != tab_groups.end(); ++it) {
        auto& group = it->second;
        auto own = std::find_if(group.begin(), group.end(), [&](const SystemWindowTab& tab) { return tab.id == id; });
        if (own == group.end())
            continue;
        // Copied out first, since the erase below destroys the element.
        SystemWindowTab tab = *own;
        group.erase(own);
        if (group.empty())
            tab_groups.erase(it);
        // The emptied group is already gone here, so a lone tab in the highest group gets its old
        // number back. Returning at once matters, as the loop's iterator may have been erased.
        tab_groups[next_group_number()] = {std::move(tab)};
        return;
    }
}

void SystemWindowTabController::merge_all_windows(WindowId id)
{
    const auto* own_group = tabs(id);
    if (!own_group)
        return;
    // A copy, because own_group points into the map that is cleared below.
    const std::vector<SystemWindowTab> start = *own_group;
    std::vector<SystemWindowTab> merged = start;
    // The window's own group comes first, then the others by number. With 0: [A] and 1: [B, C],
    // merging from B gives 0: [B, C, A].
    for (const auto& [number, group] : tab_groups) {
        for (const auto& tab : group) {
            if (std::find(start.begin(), start.end(), tab) == start.end())
                merged.push_back(tab);
        }
    }
    tab_groups.clear();
    tab_groups[0] = std::move(merged);
}

void SystemWindowTabController::activate_deferred(App& app, std::optional<WindowHandle> target)
{
    if (!target)
        return;
    // The handle is captured by value, so the closure does not depend on this call's parameters. A
    // failed update is only logged.
    app.defer([handle = *target](App& app) {
        log_err(app.update_window(handle, [](Window& window, App&) { window.platform_window().activate(); }));
    });
}

void SystemWindowTabController::select_next_tab(App& app, WindowId id)
{
    activate_deferred(app, app.default_global<SystemWindowTabController>().next_tab(id));
}

void SystemWindowTabController::select_previous_tab(App& app, WindowId id)
{
    activate_deferred(app, app.default_global<SystemWindowTabController>().previous_tab(id));
}

void SystemWindowTabController::add_tab(SystemWindowTab tab, const std::vector<SystemWindowTab>& grouped_with)
{
    // Keeps an id out of a second group; the loops elsewhere that stop at the first match count on
    // this.
    if (tabs(tab.id))
        return;
    for (auto& [number, group] : tab_groups) {
        bool joins = std::any_of(grouped_with.begin(), grouped_with.end(), [&](const SystemWindowTab& other) {
            return other.id != tab.id && holds(group, other.id);
        });
        if (joins) {
            group.push_back(std::move(tab));
            return;
        }
    }
    // In the platform's order; a window already in another group stays there.
    std::vector<SystemWindowTab> group;
    // Tracks whether the list named the new tab. With no window known yet, adding T with [A, T, B]
    // keeps that order, while [A, B] gives [A, B, T].
    bool placed = false;
    for (const auto& other : grouped_with) {
        if (other.id == tab.id) {
            group.push_back(tab);
            placed = true;
        } else if (!tabs(other.id)) {
            group.push_back(other);
        }
    }
    if (!placed)
        group.push_back(std::move(tab));
    tab_groups[next_group_number()] = std::move(group);
}

void SystemWindowTabController::remove_tab(WindowId id)
{
    for (auto it = tab_groups.begin(); it != tab_groups.end(); ++it) {
        auto& group = it->second;
        if (!holds(group, id))
            continue;
        std::erase_if(group, [&](const SystemWindowTab& tab) { return tab.id == id; });
        if (group.empty())
            tab_groups.erase(it);
        // Must leave the loop here, since the iterator may have been erased.
        return;
    }
}

void SystemWindowTabController::update_last_active(WindowId id, Instant now)
{
    for (auto& [number, group] : tab_groups) {
        for (auto& tab : group) {
            if (tab.id == id)
                tab.last_active = now;
        }
    }
}

} // namespace rizu
