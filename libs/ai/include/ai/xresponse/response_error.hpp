#pragma once

// Error bodies of failed provider replies. Read only; each record is also
// accepted as an array holding its one value.

#include "ai/json.hpp"

namespace ai::xresponse {

struct Error {
    rizu::SharedString message;
};

// {"error":{"message":"..."}}
struct ResponseError {
    Error error;
};

// {"error":"..."}
struct ResponseStringError {
    rizu::SharedString error;
};

} // namespace ai::xresponse

template <>
struct xstd::json::Record<ai::xresponse::Error> {
    static constexpr std::string_view name = "Error";
    static constexpr auto fields = std::tuple{field("message", &ai::xresponse::Error::message)};
};
template <>
struct xstd::json::Record<ai::xresponse::ResponseError> {
    static constexpr std::string_view name = "ResponseError";
    static constexpr auto fields = std::tuple{field("error", &ai::xresponse::ResponseError::error)};
};
template <>
struct xstd::json::Record<ai::xresponse::ResponseStringError> {
    static constexpr std::string_view name = "ResponseStringError";
    static constexpr auto fields = std::tuple{field("error", &ai::xresponse::ResponseStringError::error)};
};
