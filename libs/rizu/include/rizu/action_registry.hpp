#pragma once

// The program's action types by name and by type. Every library lists its
// action types in a function the application calls while it starts
// (`ActionRegistrations::add`), so the list cannot lose entries to a linker
// that drops unreferenced static initialisers.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <xstd/error.hpp>
#include <xstd/json/value.hpp>

#include <rizu/action.hpp>
#include <rizu/type_id.hpp>

namespace rizu {

struct ActionRegistration {
    using Build = xstd::Result<std::unique_ptr<Action>> (*)(const xstd::json::Value&);
    using Schema = std::optional<xstd::json::Value> (*)();

    std::string_view name;
    Build build = nullptr;
    Schema schema = nullptr;
    std::vector<std::string_view> deprecated_aliases;
    TypeId type;
    std::optional<std::string_view> deprecation_message;
    std::optional<std::string_view> documentation;

    // The record of an action without fields: built from any value, no schema.
    // `A` may declare `static constexpr std::array deprecated_aliases`.
    template <typename A>
    static ActionRegistration of()
    {
        ActionRegistration r;
        r.name = A::action_name;
        r.build = [](const xstd::json::Value&) -> xstd::Result<std::unique_ptr<Action>> {
            return std::make_unique<A>();
        };
        r.schema = []() -> std::optional<xstd::json::Value> { return std::nullopt; };
        if constexpr (requires { A::deprecated_aliases; })
            r.deprecated_aliases.assign(A::deprecated_aliases.begin(), A::deprecated_aliases.end());
        r.type = type_id_of<A>();
        return r;
    }
};

// The program-wide list, filled in start-up order.
class ActionRegistrations {
public:
    // The framework's own actions are always there.
    ActionRegistrations();

    template <typename... A>
    void add()
    {
        (m_records.push_back(ActionRegistration::of<A>()), ...);
    }
    void add(ActionRegistration record) { m_records.push_back(std::move(record)); }
    std::span<const ActionRegistration> records() const { return m_records; }

private:
    std::vector<ActionRegistration> m_records;
};

class ActionManager {
public:
    // Aborts on a name or alias given twice: two actions with one name would
    // make every binding to it ambiguous.
    explicit ActionManager(std::span<const ActionRegistration> records);

    xstd::Result<std::unique_ptr<Action>> build_action(std::string_view name, const xstd::json::Value& value) const;
    std::optional<xstd::json::Value> schema(std::string_view name) const;
    std::optional<std::string_view> name_of(TypeId type) const;
    // The current name of a deprecated alias.
    std::optional<std::string_view> alias_target(std::string_view alias) const;
    std::optional<std::string_view> deprecation_message(std::string_view name) const;
    std::optional<std::string_view> documentation(std::string_view name) const;
    // Every name and alias, in registration order.
    std::span<const std::string_view> all_names() const { return m_all_names; }

private:
    struct Builders {
        ActionRegistration::Build build;
        ActionRegistration::Schema schema;
    };
    absl::flat_hash_map<std::string_view, Builders> m_by_name;
    absl::flat_hash_map<TypeId, std::string_view, TypeIdHash> m_by_type;
    absl::flat_hash_map<std::string_view, std::string_view> m_aliases;
    absl::flat_hash_map<std::string_view, std::string_view> m_deprecation_messages;
    absl::flat_hash_map<std::string_view, std::string_view> m_documentation;
    std::vector<std::string_view> m_all_names;
};

} // namespace rizu
