/*
 * Parses JSON text into a Value tree and can tell at which line and column a given value ends. The
 * parser's events drive a builder that keeps a stack of open containers; for a located parse an
 * iterator also counts the bytes read, and the builder records end offsets in document order.
 * Finding a value later means walking the tree in that same order, so builder and walk must count
 * nodes alike. Readers report the value they failed on through a per-thread scope, and its address
 * leads back to a position.
 */
#include "xstd/json/parse.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "xstd/json/located.hpp"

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

    // When given, `ends` receives the end offset of every value in document
    // order, read from `*cursor`, the count of bytes the lexer has taken.
    TreeBuilder() = default;
    // Nothing is owned: `ends`, `cursor` and the text must outlive the parse, and the cursor must
    // count bytes of this same text.
    TreeBuilder(std::vector<std::uint32_t>* ends, const std::size_t* cursor, std::string_view text)
        : m_ends(ends), m_cursor(cursor), m_text(text)
    {
    }

    bool null() { return put(Value()); }
    bool boolean(bool b) { return put(Value(b)); }
    // Whole numbers with a minus sign arrive here, the others in number_unsigned; those too large
    // for 64 bits arrive as floats.
    bool number_integer(std::int64_t i) { return put_number(Value(i)); }
    bool number_unsigned(std::uint64_t u) { return put_number(Value(u)); }
    bool number_float(double d, const std::string&)
    {
        if (!std::isfinite(d)) {
            m_error = "number out of range";
            return false;
        }
        return put_number(Value(d));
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
        // The member is added with a null value that slot() then hands out for filling. A repeated
        // key simply becomes a second member.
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

    // Leaves the builder's root moved-from, so it is for one call after a successful parse.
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
    bool put(Value v, std::size_t end)
    {
        *slot() = std::move(v);
        if (m_ends)
            m_ends->push_back(static_cast<std::uint32_t>(end));
        return true;
    }
    // For strings and literals the lexer stops on their last byte, so the cursor is already the
    // end.
    bool put(Value v) { return put(std::move(v), m_cursor ? *m_cursor : 0); }
    // The lexer reads one byte past a number before it knows the number ended.
    bool put_number(Value v)
    {
        // In "[12, 3]" the cursor stands at 4 when 12 is reported; the byte before it is the
        // comma, so the end moves back to 3. A number that ends the text needs no step back.
        std::size_t end = m_cursor ? *m_cursor : 0;
        while (end > 0 && !is_number_byte(m_text[end - 1]))
            --end;
        return put(std::move(v), end);
    }
    static bool is_number_byte(char c)
    {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    }
    bool open(Value v)
    {
        // Checked before slot() so that a refused container leaves no empty element behind. It
        // also bounds the depth of the recursive walk in end_of().
        if (static_cast<int>(m_stack.size()) >= max_depth) {
            m_error = "recursion limit exceeded";
            return false;
        }
        Value* s = slot();
        *s = std::move(v);
        m_stack.push_back(s);
        if (m_ends) {
            // Reserves the container's place ahead of its children and remembers the index for
            // close(). "[1,[2]]" ends up as 7, 2, 6, 5: the outer array, 1, the inner array, 2.
            m_open.push_back(m_ends->size());
            m_ends->push_back(0);
        }
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        if (m_ends) {
            (*m_ends)[m_open.back()] = static_cast<std::uint32_t>(*m_cursor);
            m_open.pop_back();
        }
        return true;
    }

    Value m_root;
    // Points into the tree while it grows. This holds because a container gains its next element
    // only after the one before it was closed and popped, so no open value is moved.
    std::vector<Value*> m_stack;
    std::string m_error;
    std::vector<std::uint32_t>* m_ends = nullptr;
    const std::size_t* m_cursor = nullptr;
    std::string_view m_text;
    // Indexes into *m_ends of the containers still open, innermost last; used only when ends are
    // recorded.
    std::vector<std::size_t> m_open;
};

// A byte iterator that publishes how far the lexer has read.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // Copies share the one counter, so the count is right wherever the parser keeps its own copy
    // of the iterator.
    CountingIterator(const char* p, const char* base, std::size_t* count) : m_p(p), m_base(base), m_count(count) {}
    reference operator*() const { return *m_p; }
    CountingIterator& operator++()
    {
        ++m_p;
        *m_count = static_cast<std::size_t>(m_p - m_base);
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& o) const { return m_p == o.m_p; }

private:
    const char* m_p;
    const char* m_base;
    std::size_t* m_count;
};

Error parse_failure(TreeBuilder& builder)
{
    // Makes sure a failed parse has a message even if no event set one.
    if (builder.error().empty())
        builder.error() = "invalid JSON";
    return Error(std::move(builder.error()));
}

// The innermost live scope of this thread; outer ones are reached through m_outer.
thread_local ReadFailureScope* t_failure_scope = nullptr;

} // namespace

Result<Value> parse(std::string_view text)
{
    TreeBuilder builder;
    bool ok = false;
    try {
        // Text after the first value is an error too, as sax_parse is strict by default.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        return err(std::string(e.what()));
    }
    if (!ok)
        return err(parse_failure(builder));
    return builder.take();
}

Result<LocatedValue> LocatedValue::parse(std::string_view text)
{
    // Offsets are stored in 32 bits.
    if (text.size() > UINT32_MAX)
        return err("text too long to locate");
    LocatedValue out;
    std::size_t cursor = 0;
    TreeBuilder builder(&out.m_ends, &cursor, text);
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(CountingIterator(text.data(), text.data(), &cursor),
                                       CountingIterator(text.data() + text.size(), text.data(), &cursor), &builder);
    } catch (const std::exception& e) {
        return err(std::string(e.what()));
    }
    if (!ok)
        return err(parse_failure(builder));
    // On the heap, so the nodes keep their addresses when the LocatedValue is moved; end_of()
    // recognizes a node by address.
    out.m_root = std::make_unique<Value>(builder.take());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            out.m_line_feeds.push_back(static_cast<std::uint32_t>(i));
    return out;
}

// Matches by address, not by content: a copy of a value, or one from another tree, gives nullopt.
std::optional<TextPosition> LocatedValue::end_of(const Value& v) const
{
    // Walks the tree in document order; only an error report asks.
    std::size_t index = 0;
    bool found = false;
    auto walk = [&](auto& self, const Value& node) -> void {
        if (&node == &v) {
            found = true;
            return;
        }
        // Counts each node before its children, the order in which the builder filled m_ends, so
        // the index reached is the node's own entry.
        ++index;
        if (node.is_array()) {
            for (const auto& e : node.as_array()) {
                self(self, e);
                if (found)
                    return;
            }
        } else if (node.is_object()) {
            for (const auto& [k, e] : node.as_object()) {
                self(self, e);
                if (found)
                    return;
            }
        }
    };
    walk(walk, *m_root);
    if (!found || index >= m_ends.size())
        return std::nullopt;
    std::uint32_t end = m_ends[index];
    // Line feeds before the last byte read.
    auto before = std::lower_bound(m_line_feeds.begin(), m_line_feeds.end(), end == 0 ? 0 : end - 1);
    std::size_t line = static_cast<std::size_t>(before - m_line_feeds.begin()) + 1;
    std::size_t line_start = before == m_line_feeds.begin() ? 0 : *(before - 1) + 1;
    return TextPosition{line, end - line_start};
}

// Scopes nest as a linked list through the stack, so they must end on the same thread in reverse
// order of their creation.
ReadFailureScope::ReadFailureScope() : m_outer(t_failure_scope) { t_failure_scope = this; }

ReadFailureScope::~ReadFailureScope() { t_failure_scope = m_outer; }

void note_read_failure(const Value& v)
{
    // The first failure noted in a scope stays; later ones are ignored, and without a scope
    // nothing happens. Only the address is kept, so the value must still be in place when the
    // error is located.
    if (t_failure_scope && !t_failure_scope->m_failed)
        t_failure_scope->m_failed = &v;
}

Error locate_error(Error error, const LocatedValue& doc, const Value* failed)
{
    // With no failed value known, the end of the whole document is reported.
    auto pos = doc.end_of(failed ? *failed : doc.value());
    if (!pos)
        return error;
    return Error(fmt::format("{} at line {} column {}", error.message(), pos->line, pos->column));
}

} // namespace xstd::json
