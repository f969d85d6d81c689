#pragma once

// Key bindings map a sequence of keystrokes to an action, optionally only
// where a context predicate holds on the focused path's key contexts. The
// application keeps them in one keymap, in registration order; matching a
// typed sequence against it yields the bindings to run, deepest context
// first, or says that a longer binding may still complete.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <xstd/error.hpp>

#include <rizu/action.hpp>
#include <rizu/key_context.hpp>
#include <rizu/keystroke.hpp>
#include <rizu/shared_string.hpp>

namespace rizu {

// Bound to a keystroke, disables the bindings of lower precedence for it.
struct NoAction : ActionBase<NoAction> {
    static constexpr std::string_view action_name = "no_action::NoAction";
};

class KeyBinding {
public:
    // Splits `keystrokes` at whitespace and parses each piece; the first
    // piece that fails is the error.
    static std::expected<KeyBinding, InvalidKeystrokeError>
    create(std::string_view keystrokes, std::unique_ptr<Action> action,
           std::shared_ptr<const KeyBindingContextPredicate> predicate = nullptr,
           std::optional<SharedString> action_input = std::nullopt);

    // For start-up tables: a broken keystroke or context text aborts with
    // the error, since the program cannot run with half its bindings.
    template <typename A>
    static KeyBinding make(std::string_view keystrokes, A action, std::optional<std::string_view> context = {})
    {
        return make_boxed(keystrokes, std::make_unique<A>(std::move(action)), context);
    }
    static KeyBinding make_boxed(std::string_view keystrokes, std::unique_ptr<Action> action,
                                 std::optional<std::string_view> context);

    KeyBinding(const KeyBinding& other);
    KeyBinding& operator=(const KeyBinding& other);
    KeyBinding(KeyBinding&&) noexcept = default;
    KeyBinding& operator=(KeyBinding&&) noexcept = default;

    const Action& action() const { return *m_action; }
    std::span<const KeybindingKeystroke> keystrokes() const { return m_keystrokes; }
    const KeyBindingContextPredicate* predicate() const { return m_predicate.get(); }
    const std::optional<SharedString>& action_input() const { return m_action_input; }
    std::optional<std::uint32_t> meta() const { return m_meta; }
    void set_meta(std::optional<std::uint32_t> meta) { m_meta = meta; }

    // How deep in the context stack the binding applies; none when it does not.
    std::optional<std::size_t> depth(std::span<const KeyContext> context_stack) const;

private:
    KeyBinding() = default;

    std::optional<SharedString> m_action_input;
    std::optional<std::uint32_t> m_meta;
    std::unique_ptr<Action> m_action;
    absl::InlinedVector<KeybindingKeystroke, 2> m_keystrokes;
    std::shared_ptr<const KeyBindingContextPredicate> m_predicate;
};

// A keystroke that ended a pending sequence without completing it, with
// what it completes alone.
struct Replay {
    Keystroke keystroke;
    absl::InlinedVector<KeyBinding, 1> bindings;
};

struct KeyMatch {
    // Highest precedence first.
    absl::InlinedVector<KeyBinding, 1> bindings;
    // The whole input, when a longer binding may still complete it.
    absl::InlinedVector<Keystroke, 1> pending;
    bool pending_also_matched = false;
    absl::InlinedVector<Replay, 1> replays;
    std::vector<KeyContext> context_stack;
};

// The application's bindings. Registration order is precedence among
// bindings of equal context depth: later wins.
class Keymap {
public:
    void add_bindings(std::vector<KeyBinding> bindings);

    std::span<const KeyBinding> bindings() const { return m_bindings; }
    // Positions of an action type's bindings, in registration order.
    std::span<const std::size_t> binding_indices(TypeId action_type) const;
    std::uint64_t version() const { return m_version; }

    // Matches keystrokes typed so far against every binding.
    struct Bindings {
        absl::InlinedVector<KeyBinding, 1> bindings;
        bool pending = false;
    };
    Bindings match_key_bindings(std::span<const Keystroke> input, std::span<const KeyContext> context_stack) const;
    // Adds `keystroke` to the pending ones and matches; a sequence that can no
    // longer complete is split into replays.
    KeyMatch match_keystroke(std::span<const Keystroke> pending, const Keystroke& keystroke,
                             std::span<const KeyContext> context_stack) const;
    // Turns pending keystrokes into replays when their sequence times out.
    absl::InlinedVector<Replay, 1> flush_pending_keystrokes(std::span<const Keystroke> pending,
                                                            std::span<const KeyContext> context_stack) const;

private:
    std::vector<KeyBinding> m_bindings;
    absl::flat_hash_map<TypeId, absl::InlinedVector<std::size_t, 3>, TypeIdHash> m_by_action;
    std::uint64_t m_version = 0;
};

} // namespace rizu
