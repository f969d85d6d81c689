#pragma once

// Key contexts name where an element sits for key bindings ("TextInput",
// "mode = full"); the contexts on the path from the root to the focused
// element, root first, form the context stack that binding predicates
// ("ConversationInput && !Disabled", "Pane > TextInput") are evaluated on.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <xstd/error.hpp>

#include <rizu/shared_string.hpp>

namespace rizu {

struct ContextEntry {
    SharedString key;
    std::optional<SharedString> value;

    bool operator==(const ContextEntry&) const = default;
};

// Entries in insertion order; a key appears at most once and keeps its
// first value.
class KeyContext {
public:
    KeyContext() = default;
    // Identifiers, each optionally "= value", separated by whitespace. Text
    // outside that form ends the parse instead of looping on it.
    static KeyContext parse(std::string_view text);

    void add(SharedString key);
    void set(SharedString key, SharedString value);
    bool contains(std::string_view key) const;
    std::optional<SharedString> get(std::string_view key) const;

    bool empty() const { return m_entries.empty(); }
    const std::vector<ContextEntry>& entries() const { return m_entries; }
    bool operator==(const KeyContext&) const = default;

private:
    std::vector<ContextEntry> m_entries;
};

// Where a binding applies, as parsed from its context text.
class KeyBindingContextPredicate {
public:
    struct Identifier {
        SharedString name;
    };
    struct Equal {
        SharedString left;
        SharedString right;
    };
    struct NotEqual {
        SharedString left;
        SharedString right;
    };
    struct Descendant {
        std::shared_ptr<const KeyBindingContextPredicate> parent;
        std::shared_ptr<const KeyBindingContextPredicate> child;
    };
    struct Not {
        std::shared_ptr<const KeyBindingContextPredicate> inner;
    };
    struct And {
        std::shared_ptr<const KeyBindingContextPredicate> left;
        std::shared_ptr<const KeyBindingContextPredicate> right;
    };
    struct Or {
        std::shared_ptr<const KeyBindingContextPredicate> left;
        std::shared_ptr<const KeyBindingContextPredicate> right;
    };
    using Variant = std::variant<Identifier, Equal, NotEqual, Descendant, Not, And, Or>;

    explicit KeyBindingContextPredicate(Variant value) : m_value(std::move(value)) {}

    // Errors: "unexpected end", "expected a ')'", "unexpected character 'c'",
    // "operands of == must be identifiers", "operands of != must be identifiers".
    static xstd::Result<KeyBindingContextPredicate> parse(std::string_view text);

    // Whether the predicate holds on `contexts` (innermost last); `Not`
    // looks at every prefix of `full_stack`.
    bool eval(std::span<const KeyContext> contexts, std::span<const KeyContext> full_stack) const;
    bool eval(std::span<const KeyContext> stack) const { return eval(stack, stack); }
    // The deepest prefix length of the stack on which the predicate holds.
    std::optional<std::size_t> depth_of(std::span<const KeyContext> stack) const;

    const Variant& value() const { return m_value; }
    // The tree in a fixed text form, for tests and logs: Identifier(a),
    // Equal(a, b), NotEqual(..), Descendant(p, c), Not(p), And(l, r), Or(l, r).
    std::string debug_string() const;

private:
    Variant m_value;
};

} // namespace rizu
