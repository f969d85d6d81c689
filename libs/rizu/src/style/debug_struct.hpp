#pragma once

// Builds the diagnostic text forms of records: "Name { a: 1, b: 2 }", with
// " .. }" closing a record that left fields out.

#include <optional>
#include <string>
#include <string_view>

namespace rizu::style {

class DebugStruct {
public:
    explicit DebugStruct(std::string_view name) : m_out(name) {}

    DebugStruct& field(std::string_view name, std::string_view value)
    {
        m_out += m_any ? ", " : " { ";
        m_out += name;
        m_out += ": ";
        m_out += value;
        m_any = true;
        return *this;
    }

    // Lists an optional field as Some(..) when set; an unset one is left out
    // and the record closes with "..".
    template <typename T, typename F>
    DebugStruct& set_field(std::string_view name, const std::optional<T>& value, F&& print)
    {
        if (value)
            field(name, some(print(*value)));
        else
            m_left_out = true;
        return *this;
    }

    // A field that counts as unset when `is_set` is false.
    DebugStruct& field_if(std::string_view name, bool is_set, const std::string& value)
    {
        if (is_set)
            field(name, value);
        else
            m_left_out = true;
        return *this;
    }

    // `left_out`: some fields were not listed.
    std::string finish(bool left_out = false)
    {
        if (left_out || m_left_out)
            m_out += m_any ? ", .. }" : " { .. }";
        else if (m_any)
            m_out += " }";
        return std::move(m_out);
    }

private:
    static std::string some(std::string_view inner) { return "Some(" + std::string(inner) + ")"; }

    std::string m_out;
    bool m_any = false;
    bool m_left_out = false;
};

inline std::string some(std::string_view inner) { return "Some(" + std::string(inner) + ")"; }

// Quoted like a string literal, with quotes and backslashes escaped.
inline std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

} // namespace rizu::style
