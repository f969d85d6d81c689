/*
 * Keeps, in an app-wide global, a stack of hitbox ids per group name, so that a lookup returns the
 * latest hitbox pushed and not yet popped.
 */
#include <rizu/interactivity/group_hitboxes.hpp>

#include <fmt/format.h>
#include <xstd/panic.hpp>

#include <rizu/app.hpp>

namespace rizu {

void GroupHitboxes::push(std::string_view group, HitboxId id, App& app)
{
    // The global is created by the first push, so get has to cope with its absence.
    if (!app.has_global<GroupHitboxes>())
        app.set_global(GroupHitboxes{});
    app.global<GroupHitboxes>().m_groups[std::string(group)].push_back(id);
}

void GroupHitboxes::pop(std::string_view group, App& app)
{
    GroupHitboxes* groups = app.try_global<GroupHitboxes>();
    auto it = groups ? groups->m_groups.find(std::string(group)) : decltype(groups->m_groups)::iterator{};
    if (!groups || it == groups->m_groups.end())
        xstd::panic(fmt::format("pop of hitbox group \"{}\" that was never pushed", group));
    // A name stays in the map once pushed, so popping its empty stack does nothing, while an
    // unknown name panics.
    if (!it->second.empty())
        it->second.pop_back();
}

std::optional<HitboxId> GroupHitboxes::get(std::string_view group, App& app)
{
    GroupHitboxes* groups = app.try_global<GroupHitboxes>();
    if (!groups)
        return std::nullopt;
    auto it = groups->m_groups.find(std::string(group));
    if (it == groups->m_groups.end() || it->second.empty())
        return std::nullopt;
    return it->second.back();
}

} // namespace rizu
