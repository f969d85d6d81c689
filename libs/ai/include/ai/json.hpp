#pragma once

// The JSON layer's codec for shared texts (so that every wire record of the
// providers can hold rizu::SharedString fields) and the record shorthands.

#include "rizu/shared_string_json.hpp"
#include "xstd/json/codec.hpp"

// Shorthands for describing wire records and closed name sets at global
// scope. Inside the field list `R` is the record type; inside the value list
// `V` is the enumeration type.
#define AI_JSON_RECORD(T, N, ...)                                                                                    \
    template <>                                                                                                      \
    struct xstd::json::Record<T> {                                                                                   \
        using R = T;                                                                                                 \
        static constexpr std::string_view name = N;                                                                  \
        static constexpr auto fields = std::tuple{__VA_ARGS__};                                                      \
    };

#define AI_JSON_ENUM(T, N, ...)                                                                                      \
    template <>                                                                                                      \
    struct xstd::json::Enum<T> {                                                                                     \
        using V = T;                                                                                                 \
        static constexpr std::string_view name = N;                                                                  \
        static constexpr std::array values = {__VA_ARGS__};                                                          \
    };
