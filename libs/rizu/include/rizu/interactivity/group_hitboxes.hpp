#pragma once

// Named hover and press groups: an element that names a group pushes its
// hitbox while its subtree paints, so an element inside the group can style
// itself by whether the group's innermost painting element is hovered or
// pressed. An app-wide global.

#include <optional>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <rizu/frame.hpp>

namespace rizu {

class App;

class GroupHitboxes {
public:
    static void push(std::string_view group, HitboxId id, App& app);
    // Aborts for a group that was never pushed: paint pushes before it pops.
    static void pop(std::string_view group, App& app);
    // The top of the group's stack; none for an unknown or empty group.
    static std::optional<HitboxId> get(std::string_view group, App& app);

private:
    // A group's entry stays once made, even when its stack is empty.
    absl::flat_hash_map<std::string, absl::InlinedVector<HitboxId, 1>> m_groups;
};

} // namespace rizu
