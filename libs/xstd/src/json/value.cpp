#include "xstd/json/value.hpp"

#include <nlohmann/json.hpp>

namespace xstd::json {

const Value* Value::find(std::string_view key) const
{
    for (const auto& [k, v] : as_object())
        if (k == key)
            return &v;
    return nullptr;
}

Value& Value::insert(std::string key, Value value)
{
    return as_object().emplace_back(std::move(key), std::move(value)).second;
}

Value& Value::push_back(Value value)
{
    return as_array().emplace_back(std::move(value));
}

namespace {

// Takes strings by copy from a const tree and by move from a temporary one.
template <typename V>
nlohmann::ordered_json to_ordered(V&& v)
{
    constexpr bool movable = !std::is_const_v<std::remove_reference_t<V>>;
    using K = Value::Kind;
    switch (v.kind()) {
    case K::Null:
        return nullptr;
    case K::Bool:
        return v.as_bool();
    case K::Int:
        return v.as_int();
    case K::UInt:
        return v.as_uint();
    case K::Float:
        return v.as_float();
    case K::String:
        if constexpr (movable)
            return std::move(v.as_string());
        else
            return v.as_string();
    case K::Array: {
        auto out = nlohmann::ordered_json::array();
        out.get_ref<nlohmann::ordered_json::array_t&>().reserve(v.as_array().size());
        for (auto& e : v.as_array()) {
            if constexpr (movable)
                out.push_back(to_ordered(std::move(e)));
            else
                out.push_back(to_ordered(e));
        }
        return out;
    }
    case K::Object: {
        auto out = nlohmann::ordered_json::object();
        auto& members = out.get_ref<nlohmann::ordered_json::object_t&>();
        // Appended directly: the writer never repeats a key, and the ordered
        // map's own insert would scan every earlier key.
        for (auto& [k, e] : v.as_object()) {
            if constexpr (movable)
                members.emplace_back(std::move(k), to_ordered(std::move(e)));
            else
                members.emplace_back(k, to_ordered(e));
        }
        return out;
    }
    }
    return nullptr;
}

} // namespace

// Invalid UTF-8 can only come from in-memory texts (a file name, a pasted
// text); it is replaced rather than failing the whole body.
std::string Value::dump() const&
{
    return to_ordered(*this).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Value::dump() &&
{
    return to_ordered(std::move(*this)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace xstd::json
