#pragma once

#include <string_view>

namespace xstd {

namespace detail {
template <typename T>
constexpr std::string_view raw_type_name()
{
    // "... [with T = foo::Bar; std::string_view = ...]"
    std::string_view p = __PRETTY_FUNCTION__;
    auto start = p.find("T = ") + 4;
    auto end = p.find_first_of(";]", start);
    return p.substr(start, end - start);
}
} // namespace detail

// The name a type is reported under in abort texts and logs. Specialise
// TypeName<T> to give a type a name of its own.
template <typename T>
struct TypeName {
    static constexpr std::string_view value = detail::raw_type_name<T>();
};

template <typename T>
constexpr std::string_view type_name()
{
    return TypeName<T>::value;
}

} // namespace xstd
