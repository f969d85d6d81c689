/*
 * Describes application menus as a tree of plain values and brings in the full window, platform
 * and text headers that the application core only declares. A menu holds items, and a submenu item
 * holds further items; the kind says which of an item's other fields were filled in. Finished
 * menus go to the application's set_menus.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <xstd/error.hpp>
#include <xstd/panic.hpp>
#include <xstd/type_name.hpp>

#include <rizu/action.hpp>
#include <rizu/action_registry.hpp>
#include <rizu/effect.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/executor.hpp>
#include <rizu/focus.hpp>
#include <rizu/key_binding.hpp>
#include <rizu/platform.hpp>
#include <rizu/subscriber_set.hpp>
#include <rizu/system_window_tab.hpp>
#include <rizu/task.hpp>
#include <rizu/text_system/text_system.hpp>
#include <rizu/window.hpp>

#include <rizu/action_registry.hpp>
#include <rizu/app_core.hpp>

namespace rizu {

// An application menu and its items, before they are handed to the platform.
struct MenuItem {
    enum class Kind : std::uint8_t { Separator, Submenu, Action, SystemMenu };
    Kind kind = Kind::Separator;
    std::string name;
    std::vector<MenuItem> items;
    // Shared and const, so copying an item copies the pointer and both copies refer to one action.
    std::shared_ptr<const Action> action;
    SystemMenuKind system_kind = SystemMenuKind::Services;

    // The member defaults already spell a separator.
    static MenuItem separator() { return {}; }
    static MenuItem submenu(std::string name, std::vector<MenuItem> items)
    {
        // Fields are filled by position, so reordering the members means changing this and the two
        // factories below.
        return {Kind::Submenu, std::move(name), std::move(items), nullptr, {}};
    }
    static MenuItem action_item(std::string label, std::shared_ptr<const Action> action)
    {
        return {Kind::Action, std::move(label), {}, std::move(action), {}};
    }
    static MenuItem system_menu(std::string name, SystemMenuKind kind)
    {
        return {Kind::SystemMenu, std::move(name), {}, nullptr, kind};
    }
};
struct Menu {
    std::string name;
    std::vector<MenuItem> items;
};

} // namespace rizu
