/*
 * Turns lists of action records into lookup tables and answers questions about actions by name,
 * alias or type. ActionRegistrations gathers the records, App::register_actions hands them to a
 * new ActionManager, and its constructor fills the tables; the later queries are const and just
 * read them. App::bind_keys passes bindings to the keymap and then queues a window refresh.
 */
#include <rizu/action_registry.hpp>

#include <fmt/format.h>

#include <xstd/panic.hpp>

#include <rizu/components/focus_tab/focus_tab.hpp>
#include <rizu/key_binding.hpp>

namespace rizu {

// The keymap treats a binding to NoAction as switching others off, so the list starts out with it
// and the two focus actions.
ActionRegistrations::ActionRegistrations() { add<NoAction, focus_tab::Tab, focus_tab::ShiftTab>(); }

ActionManager::ActionManager(std::span<const ActionRegistration> records)
{
    for (const auto& record : records) {
        if (m_by_name.contains(record.name)) {
            xstd::panic(fmt::format("Action with name `{}` already registered (might be registered in "
                                    "`#[action(deprecated_aliases = [...])]`.",
                                    record.name));
        }
        m_by_name.emplace(record.name, Builders{record.build, record.schema});
        // The record's own name is in the table by now, so an alias equal to it, or listed twice,
        // panics too. A record B with alias A gives two entries with the same builder, and
        // m_aliases maps A to B.
        for (auto alias : record.deprecated_aliases) {
            if (m_by_name.contains(alias)) {
                xstd::panic(fmt::format("Action with name `{}` already registered. `{}` is specified in "
                                        "`#[action(deprecated_aliases = [...])]` for action `{}`.",
                                        alias, alias, record.name));
            }
            m_by_name.emplace(alias, Builders{record.build, record.schema});
            m_aliases.emplace(alias, record.name);
            m_all_names.push_back(alias);
        }
        m_by_type.emplace(record.type, record.name);
        m_all_names.push_back(record.name);
        if (record.deprecation_message)
            m_deprecation_messages.emplace(record.name, *record.deprecation_message);
        if (record.documentation)
            m_documentation.emplace(record.name, *record.documentation);
    }
}

xstd::Result<std::unique_ptr<Action>> ActionManager::build_action(std::string_view name,
                                                                   const xstd::json::Value& value) const
{
    auto it = m_by_name.find(name);
    if (it == m_by_name.end())
        return xstd::errf("no action type registered for {}", name);
    return it->second.build(value);
}

std::optional<xstd::json::Value> ActionManager::schema(std::string_view name) const
{
    auto it = m_by_name.find(name);
    // An unknown name and an action without a schema function give the same empty result.
    if (it == m_by_name.end() || !it->second.schema)
        return std::nullopt;
    return it->second.schema();
}

namespace {

template <typename Map, typename Key>
auto find_value(const Map& map, const Key& key) -> std::optional<typename Map::mapped_type>
{
    auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

} // namespace

std::optional<std::string_view> ActionManager::name_of(TypeId type) const { return find_value(m_by_type, type); }
std::optional<std::string_view> ActionManager::alias_target(std::string_view alias) const
{
    return find_value(m_aliases, alias);
}
// Messages are stored under the main name alone, so resolve an alias with alias_target first.
std::optional<std::string_view> ActionManager::deprecation_message(std::string_view name) const
{
    return find_value(m_deprecation_messages, name);
}
std::optional<std::string_view> ActionManager::documentation(std::string_view name) const
{
    return find_value(m_documentation, name);
}

} // namespace rizu

#include <rizu/app.hpp>

namespace rizu {

void App::register_actions(const ActionRegistrations& list)
{
    // Replaces the previous manager as a whole, so the list must hold all the actions wanted, not
    // just the new ones.
    m_actions = std::make_shared<ActionManager>(list.records());
}

void App::bind_keys(std::vector<KeyBinding> bindings)
{
    // New bindings land behind the existing ones, which gives them precedence at equal context
    // depth.
    m_keymap->add_bindings(std::move(bindings));
    push_effect(Effect{Effect::RefreshAllWindows{}});
}

} // namespace rizu
