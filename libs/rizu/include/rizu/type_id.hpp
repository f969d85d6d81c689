#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>
#include <xstd/fx_hash.hpp>
#include <xstd/type_name.hpp>

namespace rizu {

namespace detail {
template <typename T>
inline constexpr char type_tag = 0;
} // namespace detail

// The 128-bit run-time identity of a type: a hash of its name and the address
// of a per-type tag, so that two types of the same name in different
// anonymous namespaces still differ.
struct TypeId {
    std::uint64_t name_hash = 0;
    const void* tag = nullptr;
    std::string_view name;

    bool operator==(const TypeId& other) const { return tag == other.tag; }
    auto operator<=>(const TypeId& other) const { return std::compare_three_way{}(tag, other.tag); }
};

struct TypeIdHash {
    std::size_t operator()(const TypeId& id) const { return id.name_hash; }
};

template <typename T>
TypeId type_id_of()
{
    static const TypeId id{xstd::fx_hash_str(xstd::type_name<T>()), &detail::type_tag<T>,
                           xstd::type_name<T>()};
    return id;
}

} // namespace rizu

template <>
struct fmt::formatter<rizu::TypeId> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const rizu::TypeId& id, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(id.name, ctx);
    }
};
