#pragma once

// The JSON layer's codec for shared texts, so that every wire record of the
// providers can hold rizu::SharedString fields.

#include "rizu/shared_string.hpp"
#include "xstd/json/codec.hpp"

template <>
struct xstd::json::Codec<rizu::SharedString> {
    static xstd::Result<rizu::SharedString> read(const Value& v)
    {
        if (!v.is_string())
            return std::unexpected(invalid_type(v, "a string"));
        return rizu::SharedString(v.as_string());
    }
    static xstd::Result<Value> write(const rizu::SharedString& s) { return Value(s.view()); }
    static void debug(std::string& out, const rizu::SharedString& s) { debug_quoted(out, s.view()); }
};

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
