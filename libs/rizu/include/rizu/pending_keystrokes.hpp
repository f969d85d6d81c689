#pragma once

// The keystrokes of a multi-keystroke binding typed so far, kept per window
// between key presses. A sequence ends when it completes, when a key that
// cannot continue it arrives (the earlier keys are then replayed), when the
// focus moves, or one second after its last key when it needs a timeout.

#include <chrono>
#include <optional>
#include <span>

#include <rizu/focus.hpp>
#include <rizu/key_binding.hpp>
#include <rizu/runnable.hpp>

namespace rizu {

// What keystroke interceptors and observers are told about a key press.
struct KeystrokeEvent {
    Keystroke keystroke;
    // The key contexts of the focused path, root first.
    std::vector<KeyContext> context_stack;
    // The action that handled the keystroke, when one did.
    std::shared_ptr<const Action> action;
};

// A modifier pressed and released with no key in between becomes one
// keystroke of its own on release.
struct PendingModifier {
    Modifiers modifiers;
    bool saw_keystroke = false;

    // Takes the new modifiers; answers the modifier-only keystroke they end.
    std::optional<Keystroke> modifiers_changed(Modifiers now);
};

class PendingKeystrokes {
public:
    static constexpr Duration timeout = std::chrono::seconds(1);

    struct Outcome {
        // Bindings to run, highest precedence first, after the replays.
        absl::InlinedVector<KeyBinding, 1> bindings;
        absl::InlinedVector<Replay, 1> replays;
        std::vector<KeyContext> context_stack;
        // The keystroke was kept: nothing runs until the sequence ends.
        bool pending = false;
    };

    // Matches a pressed key. `text_input` says the focused input takes text
    // and the key types a character, so the sequence must time out rather
    // than hold that character back for good.
    Outcome key_down(const Keymap& keymap, std::span<const KeyContext> context_stack, const Keystroke& keystroke,
                     std::optional<FocusId> focus, Instant now, bool text_input);

    // When the deadline has passed and the focus is still where the sequence
    // began, ends it and hands back the keys to replay. A moved focus drops
    // the sequence without replays.
    std::optional<absl::InlinedVector<Replay, 1>> expire(const Keymap& keymap,
                                                         std::span<const KeyContext> context_stack,
                                                         std::optional<FocusId> focus, Instant now);

    void clear() { *this = PendingKeystrokes(); }
    bool has_pending() const { return !m_keystrokes.empty(); }
    std::span<const Keystroke> keystrokes() const { return m_keystrokes; }
    std::optional<Instant> deadline() const { return m_deadline; }

private:
    absl::InlinedVector<Keystroke, 1> m_keystrokes;
    std::optional<FocusId> m_focus;
    std::optional<Instant> m_deadline;
    bool m_needs_timeout = false;
};

} // namespace rizu
