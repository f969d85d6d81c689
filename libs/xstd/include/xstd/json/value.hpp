#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace xstd::json {

// A parsed JSON value. Unlike most JSON trees, an object keeps its members in
// the order they were written and keeps a key that was given twice, so that
// the strict record reader can reject it. Numbers keep the kind they were
// written as: a non-negative integer is UInt, a negative one Int, anything with
// a fraction or exponent (or beyond 64 bits) Float.
class Value {
public:
    enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };
    using Array = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Object = std::vector<Member>;

    // creation
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : m_data(b) {}
    Value(std::int64_t i) { set_int(i); }
    Value(std::uint64_t u) : m_data(u) {}
    Value(int i) : Value(static_cast<std::int64_t>(i)) {}
    Value(unsigned u) : Value(static_cast<std::uint64_t>(u)) {}
    Value(double d) : m_data(d) {}
    Value(std::string s) : m_data(std::move(s)) {}
    Value(std::string_view s) : m_data(std::string(s)) {}
    Value(const char* s) : m_data(std::string(s)) {}
    Value(Array a) : m_data(std::move(a)) {}
    Value(Object o) : m_data(std::move(o)) {}
    static Value array() { return Value(Array{}); }
    static Value object() { return Value(Object{}); }

    // queries
    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }
    bool is_number() const { return kind() == Kind::Int || kind() == Kind::UInt || kind() == Kind::Float; }

    // Accessors for the kind the value holds; calling one for another kind is a bug.
    bool as_bool() const { return std::get<bool>(m_data); }
    std::int64_t as_int() const { return std::get<std::int64_t>(m_data); }
    std::uint64_t as_uint() const { return std::get<std::uint64_t>(m_data); }
    double as_float() const { return std::get<double>(m_data); }
    const std::string& as_string() const { return std::get<std::string>(m_data); }
    std::string& as_string() { return std::get<std::string>(m_data); }
    const Array& as_array() const { return std::get<Array>(m_data); }
    Array& as_array() { return std::get<Array>(m_data); }
    const Object& as_object() const { return std::get<Object>(m_data); }
    Object& as_object() { return std::get<Object>(m_data); }

    // The first member with this key, or null when there is none.
    const Value* find(std::string_view key) const;

    // mutation (building values to write)
    // Appends a member to an object; keys are not checked for repeats.
    Value& insert(std::string key, Value value);
    Value& push_back(Value value);

    bool operator==(const Value& other) const = default;

    // The compact JSON text of the value; the rvalue form moves the texts out
    // instead of copying them (a request body may hold megabytes of Base64).
    std::string dump() const&;
    std::string dump() &&;

private:
    void set_int(std::int64_t i)
    {
        if (i >= 0)
            m_data = static_cast<std::uint64_t>(i);
        else
            m_data = i;
    }

    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> m_data;
};

} // namespace xstd::json
