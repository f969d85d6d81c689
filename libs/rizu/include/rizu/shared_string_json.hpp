#pragma once

// The JSON layer's codec for shared texts, so that records read through
// xstd/json can hold rizu::SharedString fields.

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
