#pragma once

#include <string>
#include <string_view>

#include "xstd/json/codec.hpp"

namespace ai::responses::read_check {

// "ok " and the value's debug form, or the read error's message.
template <typename T>
std::string outcome(std::string_view json)
{
    auto r = xstd::json::from_str<T>(json);
    return r ? "ok " + xstd::json::debug_string(*r) : r.error().message();
}

struct Case {
    const char* input;
    std::string expected;
};

} // namespace ai::responses::read_check
