#include "xstd/json/parse.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

// GCC 12 reports moved-from variant storage as maybe-uninitialized here; it is not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace xstd::json {

namespace {

// Builds our Value tree from nlohmann's SAX events; its DOM would silently
// drop a repeated key, which the record reader must see.
class TreeBuilder {
public:
    using number_integer_t = std::int64_t;
    using number_unsigned_t = std::uint64_t;
    using number_float_t = double;
    using string_t = std::string;
    using binary_t = nlohmann::json::binary_t;

    bool null() { return put(Value()); }
    bool boolean(bool b) { return put(Value(b)); }
    bool number_integer(std::int64_t i) { return put(Value(i)); }
    bool number_unsigned(std::uint64_t u) { return put(Value(u)); }
    bool number_float(double d, const std::string&)
    {
        if (!std::isfinite(d)) {
            m_error = "number out of range";
            return false;
        }
        return put(Value(d));
    }
    bool string(std::string& s) { return put(Value(std::move(s))); }
    bool binary(binary_t&)
    {
        m_error = "binary values are not JSON";
        return false;
    }
    bool start_object(std::size_t) { return open(Value::object()); }
    bool key(std::string& k)
    {
        m_stack.back()->as_object().emplace_back(std::move(k), Value());
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Value::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e)
    {
        m_error = e.what();
        // nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
        if (auto pos = m_error.find("] "); m_error.starts_with("[json.") && pos != std::string::npos)
            m_error.erase(0, pos + 2);
        return false;
    }

    Value take() { return std::move(m_root); }
    std::string& error() { return m_error; }

private:
    // Where the next value goes: the root, the last member of an object, or
    // the end of an array.
    Value* slot()
    {
        if (m_stack.empty())
            return &m_root;
        Value* top = m_stack.back();
        if (top->is_object())
            return &top->as_object().back().second;
        top->as_array().emplace_back();
        return &top->as_array().back();
    }
    bool put(Value v)
    {
        *slot() = std::move(v);
        return true;
    }
    bool open(Value v)
    {
        if (static_cast<int>(m_stack.size()) >= max_depth) {
            m_error = "recursion limit exceeded";
            return false;
        }
        Value* s = slot();
        *s = std::move(v);
        m_stack.push_back(s);
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    Value m_root;
    std::vector<Value*> m_stack;
    std::string m_error;
};

} // namespace

Result<Value> parse(std::string_view text)
{
    TreeBuilder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        return err(std::string(e.what()));
    }
    if (!ok) {
        if (builder.error().empty())
            builder.error() = "invalid JSON";
        return err(std::move(builder.error()));
    }
    return builder.take();
}

} // namespace xstd::json
