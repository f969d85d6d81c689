/*
 * Holds the state between key events: an unfinished key sequence in PendingKeystrokes and the
 * modifiers held down in PendingModifier. key_down asks the keymap about each new keystroke and
 * stores what is still pending; expire flushes the sequence once its deadline has passed. Both
 * take the old state out first, so it stays cleared unless key_down stores a new one.
 */
#include <rizu/pending_keystrokes.hpp>

namespace rizu {

PendingKeystrokes::Outcome PendingKeystrokes::key_down(const Keymap& keymap,
                                                       std::span<const KeyContext> context_stack,
                                                       const Keystroke& keystroke, std::optional<FocusId> focus,
                                                       Instant now, bool text_input)
{
    // A sequence begun under another focus no longer applies; one begun
    // with nothing focused goes on wherever the focus went.
    auto current = std::exchange(*this, PendingKeystrokes());
    if (current.m_focus && current.m_focus != focus)
        current = PendingKeystrokes();

    auto found = keymap.match_keystroke(current.m_keystrokes, keystroke, context_stack);
    Outcome out;
    out.replays = std::move(found.replays);
    out.context_stack = std::move(found.context_stack);
    if (!found.pending.empty()) {
        m_keystrokes = std::move(found.pending);
        m_focus = focus;
        // Once a sequence needs a timeout it keeps needing one. A finished shorter binding or a
        // character meant for text input must not be held back forever.
        m_needs_timeout = current.m_needs_timeout || found.pending_also_matched || (text_input && keystroke.key_char);
        // The deadline starts afresh with each keystroke added.
        if (m_needs_timeout)
            m_deadline = now + timeout;
        out.pending = true;
        return out;
    }
    out.bindings = std::move(found.bindings);
    return out;
}

std::optional<absl::InlinedVector<Replay, 1>> PendingKeystrokes::expire(const Keymap& keymap,
                                                                       std::span<const KeyContext> context_stack,
                                                                       std::optional<FocusId> focus, Instant now)
{
    // nullopt means that nothing has expired, while the empty list below means that the sequence
    // expired but was dropped because the focus changed.
    if (!m_deadline || now < *m_deadline)
        return std::nullopt;
    auto current = std::exchange(*this, PendingKeystrokes());
    if (current.m_focus != focus)
        return absl::InlinedVector<Replay, 1>{};
    return keymap.flush_pending_keystrokes(current.m_keystrokes, context_stack);
}

} // namespace rizu

namespace rizu {

std::optional<Keystroke> PendingModifier::modifiers_changed(Modifiers now)
{
    std::optional<Keystroke> released;
    // Reports a lone modifier that was pressed and released with no keystroke between. The key
    // names match those Keystroke::parse gives a modifier on its own, so a binding to "shift" can
    // match.
    if (now.number_of_modifiers() == 0 && modifiers.number_of_modifiers() == 1 && !saw_keystroke) {
        Keystroke keystroke;
        keystroke.key = modifiers.shift     ? "shift"
                        : modifiers.control ? "control"
                        : modifiers.alt     ? "alt"
                        : modifiers.platform ? "platform"
                                             : "function";
        released = std::move(keystroke);
    }
    if (modifiers.number_of_modifiers() == 0 && now.number_of_modifiers() == 1)
        saw_keystroke = false;
    // Stored last, since both tests above compare with the previous state.
    modifiers = now;
    return released;
}

} // namespace rizu
