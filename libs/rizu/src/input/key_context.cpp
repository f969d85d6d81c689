/*
 * Parses context names and the predicates that bindings are limited by, and evaluates a predicate
 * against a stack of contexts, outermost first. Text is read as UTF-8 through small scanning
 * helpers. parse_expr and parse_primary call each other to build a tree of shared nodes, handing
 * the unread text along in Parsed. eval then walks the tree for one prefix of the stack, and
 * depth_of tries the prefixes from the longest down to find how deep a binding applies.
 */
#include <rizu/key_context.hpp>

#include <array>

#include <fmt/format.h>
#include <utf8proc.h>

namespace rizu {

namespace {

using Predicate = KeyBindingContextPredicate;
using PredicatePtr = std::shared_ptr<const Predicate>;

// The code point at the start of `text` and its length in bytes; invalid
// UTF-8 reads as one byte that is no identifier character.
std::pair<char32_t, std::size_t> first_char(std::string_view text)
{
    utf8proc_int32_t c = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                              static_cast<utf8proc_ssize_t>(text.size()), &c);
    if (n <= 0)
        return {0xFFFD, 1};
    return {static_cast<char32_t>(c), static_cast<std::size_t>(n)};
}

// Beyond ASCII the Unicode category decides, so letters and numbers of other scripts can be part
// of a name.
bool is_identifier_char(char32_t c)
{
    if (c == U'_' || c == U'-')
        return true;
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

// These characters may follow the start of a name or stand alone as a one-character name. Hence
// "a>b" without spaces is a single name, while "a > b" is a descendant test.
bool is_operator_char(char32_t c) { return c == U'>' || c == U'<' || c == U'"' || c == U'~'; }

bool is_whitespace(char32_t c)
{
    if (c == U' ' || (c >= U'\t' && c <= U'\r'))
        return true;
    if (c < 0x80)
        return false;
    // U+0085 is a control character by category, so it is tested by its own value.
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP ||
           c == 0x85;
}

std::string_view skip_whitespace(std::string_view text)
{
    while (!text.empty()) {
        auto [c, n] = first_char(text);
        if (!is_whitespace(c))
            break;
        text.remove_prefix(n);
    }
    return text;
}

// Counts bytes, not characters, and stops between whole code points, so the result can go straight
// into substr.
template <typename Pred>
std::size_t prefix_length(std::string_view text, Pred pred)
{
    std::size_t at = 0;
    while (at < text.size()) {
        auto [c, n] = first_char(text.substr(at));
        if (!pred(c))
            break;
        at += n;
    }
    return at;
}

std::string escape_char(char32_t c)
{
    switch (c) {
    case U'\0': return "\\0";
    case U'\t': return "\\t";
    case U'\n': return "\\n";
    case U'\r': return "\\r";
    case U'\'': return "\\'";
    case U'\\': return "\\\\";
    default: break;
    }
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    if (category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_CN ||
        category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP)
        return fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    // Four bytes are enough for the longest UTF-8 sequence.
    std::array<utf8proc_uint8_t, 4> bytes{};
    auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes.data());
    return std::string(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n));
}

xstd::Error unexpected_character(std::string_view text)
{
    return xstd::Error(fmt::format("unexpected character ''{}''", escape_char(first_char(text).first)));
}

// rest begins at the first unread character that is not whitespace, so callers can test for an
// operator or a bracket without skipping again.
struct Parsed {
    PredicatePtr predicate;
    std::string_view rest;
};

xstd::Result<Parsed> parse_expr(std::string_view source, int min_precedence);

// Reads one operand: a bracketed expression, a negation or a name. Each successful path leaves
// rest with its leading whitespace skipped, as parse_expr relies on when it looks for the next
// operator.
xstd::Result<Parsed> parse_primary(std::string_view source)
{
    if (source.empty())
        return xstd::err("unexpected end");
    auto [c, n] = first_char(source);
    if (c == U'(') {
        // Precedence 0 admits all the operators again inside the brackets.
        auto inner = XSTD_TRY(parse_expr(skip_whitespace(source.substr(1)), 0));
        if (!inner.rest.starts_with(')'))
            return xstd::err("expected a ')'");
        inner.rest = skip_whitespace(inner.rest.substr(1));
        return inner;
    }
    if (c == U'!') {
        // Five is above every precedence in the operator table, so the negation takes just the
        // next operand: "!a && b" is read as (!a) && b.
        auto inner = XSTD_TRY(parse_expr(skip_whitespace(source.substr(1)), 5));
        return Parsed{std::make_shared<Predicate>(Predicate::Not{std::move(inner.predicate)}), inner.rest};
    }
    if (is_identifier_char(c)) {
        auto len = prefix_length(source, [](char32_t x) { return is_identifier_char(x) || is_operator_char(x); });
        return Parsed{std::make_shared<Predicate>(Predicate::Identifier{SharedString(source.substr(0, len))}),
                      skip_whitespace(source.substr(len))};
    }
    if (is_operator_char(c)) {
        return Parsed{std::make_shared<Predicate>(Predicate::Identifier{SharedString(source.substr(0, n))}),
                      skip_whitespace(source.substr(n))};
    }
    return std::unexpected(unexpected_character(source));
}

xstd::Result<PredicatePtr> combine(std::string_view op, PredicatePtr left, PredicatePtr right)
{
    if (op == ">")
        return std::make_shared<Predicate>(Predicate::Descendant{std::move(left), std::move(right)});
    if (op == "&&")
        return std::make_shared<Predicate>(Predicate::And{std::move(left), std::move(right)});
    if (op == "||")
        return std::make_shared<Predicate>(Predicate::Or{std::move(left), std::move(right)});
    // Comparisons need plain names on both sides, so "a == b == c" fails because its left side is
    // already an Equal.
    const auto* l = std::get_if<Predicate::Identifier>(&left->value());
    const auto* r = std::get_if<Predicate::Identifier>(&right->value());
    if (op == "==") {
        if (!l || !r)
            return xstd::err("operands of == must be identifiers");
        return std::make_shared<Predicate>(Predicate::Equal{l->name, r->name});
    }
    // Whatever operator reaches this point is taken as !=, so a new one needs its own branch
    // above.
    if (!l || !r)
        return xstd::err("operands of != must be identifiers");
    return std::make_shared<Predicate>(Predicate::NotEqual{l->name, r->name});
}

// Precedence climbing: reads one operand, then keeps folding in operators that bind at least as
// tightly as min_precedence. In "a || b && c" the right side of || is read with minimum 3, which
// takes in the &&, giving Or(a, And(b, c)).
xstd::Result<Parsed> parse_expr(std::string_view source, int min_precedence)
{
    struct Operator {
        std::string_view text;
        int precedence;
    };
    static constexpr std::array<Operator, 5> operators{{{">", 1}, {"&&", 3}, {"||", 2}, {"==", 4}, {"!=", 4}}};

    auto lhs = XSTD_TRY(parse_primary(source));
    while (true) {
        const Operator* applied = nullptr;
        for (const auto& op : operators) {
            if (lhs.rest.starts_with(op.text) && op.precedence >= min_precedence) {
                applied = &op;
                break;
            }
        }
        // Leftover text is no error here. The caller judges it: a bracket wants a closing one
        // next, and the top level wants nothing.
        if (!applied)
            return lhs;
        // Adding one makes operators of equal precedence group to the left, so "a > b > c" is (a >
        // b) > c.
        auto rhs = XSTD_TRY(parse_expr(skip_whitespace(lhs.rest.substr(applied->text.size())), applied->precedence + 1));
        lhs.predicate = XSTD_TRY(combine(applied->text, std::move(lhs.predicate), std::move(rhs.predicate)));
        lhs.rest = rhs.rest;
    }
}

} // namespace

// Reads bare names and name=value pairs, with whitespace allowed around the equals sign: "Editor
// mode = full" gives Editor without a value and mode with the value full. There is no error
// result; what was read before an unsuitable character is kept.
KeyContext KeyContext::parse(std::string_view text)
{
    KeyContext context;
    auto rest = skip_whitespace(text);
    while (!rest.empty()) {
        auto key_len = prefix_length(rest, is_identifier_char);
        if (key_len == 0)
            break; // not a context name: stop rather than spin on it
        auto key = rest.substr(0, key_len);
        rest = skip_whitespace(rest.substr(key_len));
        if (rest.starts_with('=')) {
            rest = skip_whitespace(rest.substr(1));
            auto value_len = prefix_length(rest, is_identifier_char);
            auto value = rest.substr(0, value_len);
            rest = skip_whitespace(rest.substr(value_len));
            context.set(SharedString(key), SharedString(value));
        } else {
            context.add(SharedString(key));
        }
    }
    return context;
}

void KeyContext::add(SharedString key)
{
    // The first entry for a key stays, whether it came from add or set, so "mode=a mode=b" keeps
    // a.
    if (!contains(key))
        m_entries.push_back({std::move(key), std::nullopt});
}

void KeyContext::set(SharedString key, SharedString value)
{
    if (!contains(key))
        m_entries.push_back({std::move(key), std::move(value)});
}

bool KeyContext::contains(std::string_view key) const
{
    for (const auto& entry : m_entries) {
        if (entry.key == key)
            return true;
    }
    return false;
}

// A missing key and a key without a value both give nullopt; contains tells them apart.
std::optional<SharedString> KeyContext::get(std::string_view key) const
{
    for (const auto& entry : m_entries) {
        if (entry.key == key)
            return entry.value;
    }
    return std::nullopt;
}

xstd::Result<KeyBindingContextPredicate> KeyBindingContextPredicate::parse(std::string_view text)
{
    auto parsed = XSTD_TRY(parse_expr(skip_whitespace(text), 0));
    // parse_expr stops at the first thing it cannot continue with, so text left over here means a
    // malformed predicate, such as "a b".
    if (!parsed.rest.empty())
        return std::unexpected(unexpected_character(parsed.rest));
    return KeyBindingContextPredicate(parsed.predicate->value());
}

// contexts is the part of the stack up to the level being tested, and full is the stack that
// negation looks at. Names and comparisons look at the innermost context of contexts alone. An
// empty contexts gives false for each kind of predicate, negation included.
bool KeyBindingContextPredicate::eval(std::span<const KeyContext> contexts, std::span<const KeyContext> full) const
{
    if (contexts.empty())
        return false;
    const auto& innermost = contexts.back();
    return std::visit(
        [&](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Identifier>) {
                return innermost.contains(v.name);
            } else if constexpr (std::is_same_v<T, Equal>) {
                auto value = innermost.get(v.left);
                return value && *value == v.right;
            } else if constexpr (std::is_same_v<T, NotEqual>) {
                auto value = innermost.get(v.left);
                // Also true when the key is missing or has no value.
                return !value || *value != v.right;
            } else if constexpr (std::is_same_v<T, Descendant>) {
                // The bound leaves at least one context for the child. The shortest prefix that
                // satisfies the parent decides: for "Workspace > Editor" on Workspace, Pane,
                // Editor, the parent holds at the first context and the child is tested on Pane,
                // Editor.
                for (std::size_t i = 0; i + 1 < contexts.size(); ++i) {
                    if (v.parent->eval(contexts.first(i + 1), full)) {
                        auto tail = contexts.subspan(i + 1);
                        // The tail is passed as the full stack too, so a negation in the child
                        // does not see the contexts used up by the parent.
                        return v.child->eval(tail, tail);
                    }
                }
                return false;
            } else if constexpr (std::is_same_v<T, Not>) {
                // Negation covers all levels of the full stack, not just the tested one. "!Editor"
                // is false on Workspace, Editor even when the level tested is Workspace.
                for (std::size_t i = 0; i < full.size(); ++i) {
                    if (v.inner->eval(full.first(i + 1), full))
                        return false;
                }
                return true;
            } else if constexpr (std::is_same_v<T, And>) {
                return v.left->eval(contexts, full) && v.right->eval(contexts, full);
            } else {
                return v.left->eval(contexts, full) || v.right->eval(contexts, full);
            }
        },
        m_value);
}

// Returns the deepest level at which the predicate holds, counted from 1 at the outermost context.
// On Workspace, Pane, Editor the predicate "Workspace" gives 1 and "Editor" gives 3; an empty
// stack gives nullopt.
std::optional<std::size_t> KeyBindingContextPredicate::depth_of(std::span<const KeyContext> stack) const
{
    for (std::size_t depth = stack.size(); depth > 0; --depth) {
        if (eval(stack.first(depth), stack))
            return depth;
    }
    return std::nullopt;
}

// Prints the tree by recursion, which shows how the text was grouped: "a && !b" gives
// And(Identifier(a), Not(Identifier(b))).
std::string KeyBindingContextPredicate::debug_string() const
{
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Identifier>)
                return fmt::format("Identifier({})", v.name.view());
            else if constexpr (std::is_same_v<T, Equal>)
                return fmt::format("Equal({}, {})", v.left.view(), v.right.view());
            else if constexpr (std::is_same_v<T, NotEqual>)
                return fmt::format("NotEqual({}, {})", v.left.view(), v.right.view());
            else if constexpr (std::is_same_v<T, Descendant>)
                return fmt::format("Descendant({}, {})", v.parent->debug_string(), v.child->debug_string());
            else if constexpr (std::is_same_v<T, Not>)
                return fmt::format("Not({})", v.inner->debug_string());
            else if constexpr (std::is_same_v<T, And>)
                return fmt::format("And({}, {})", v.left->debug_string(), v.right->debug_string());
            else
                return fmt::format("Or({}, {})", v.left->debug_string(), v.right->debug_string());
        },
        m_value);
}

} // namespace rizu
