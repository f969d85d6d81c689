#pragma once

// Field-by-field layering of optional values: a set value replaces, an unset
// one leaves the target alone.

#include <optional>

namespace rizu::style {

template <typename T>
void take(std::optional<T>& into, const std::optional<T>& from)
{
    if (from)
        into = from;
}

template <typename T>
void take_value(T& into, const std::optional<T>& from)
{
    if (from)
        into = *from;
}

} // namespace rizu::style
