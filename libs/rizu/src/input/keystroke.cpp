/*
 * Reads keystrokes from text such as "ctrl-shift-a" and compares typed keystrokes with those of a
 * binding. Keystroke::parse cuts the text at dashes, turns modifier words into flags and takes the
 * remaining part as the key. KeybindingKeystroke wraps the result with a key and modifiers for
 * display, and its should_match is the test that the keymap applies to each keystroke of a
 * sequence. The debug_string overloads render the values as text.
 */
#include <rizu/keystroke.hpp>

#include <array>
#include <cctype>
#include <vector>

#include <fmt/format.h>

namespace rizu {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Sets the flag a modifier word names; false when the text is no such word.
bool apply_modifier_word(std::string_view word, Modifiers& modifiers)
{
    struct Word {
        std::string_view text;
        bool Modifiers::*flag;
    };
    // Several words share a flag: ctrl and secondary set control, while cmd, super and win set
    // platform.
    static constexpr std::array<Word, 8> words{{
        {"ctrl", &Modifiers::control},
        {"alt", &Modifiers::alt},
        {"shift", &Modifiers::shift},
        {"fn", &Modifiers::function},
        // The secondary modifier of this platform.
        {"secondary", &Modifiers::control},
        {"cmd", &Modifiers::platform},
        {"super", &Modifiers::platform},
        {"win", &Modifiers::platform},
    }};
    for (const auto& w : words) {
        if (equals_ignoring_ascii_case(word, w.text)) {
            modifiers.*(w.flag) = true;
            return true;
        }
    }
    return false;
}

// Gives at least one part, and empty parts are kept: "ctrl--" becomes "ctrl" and two empty
// strings, which parse needs to recognise the dash key.
std::vector<std::string_view> split_dashes(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto dash = text.find('-', start);
        if (dash == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dash - start));
        start = dash + 1;
    }
}

std::string lower_ascii(std::string_view text)
{
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string keystroke_quoted(std::string_view text) { return fmt::format("\"{}\"", text); }

} // namespace

std::string debug_string(const Modifiers& m)
{
    return fmt::format("Modifiers {{ control: {}, alt: {}, shift: {}, platform: {}, function: {} }}", m.control, m.alt,
                       m.shift, m.platform, m.function);
}

xstd::Error InvalidKeystrokeError::to_error() const
{
    return xstd::Error(fmt::format("invalid keystroke {}", keystroke_quoted(keystroke)));
}

std::string debug_string(const InvalidKeystrokeError& error)
{
    return fmt::format("InvalidKeystrokeError {{ keystroke: {} }}", keystroke_quoted(error.keystroke));
}

std::string debug_string(const Keystroke& k)
{
    return fmt::format("Keystroke {{ modifiers: {}, key: {}, key_char: {} }}", debug_string(k.modifiers),
                       keystroke_quoted(k.key), k.key_char ? fmt::format("Some({})", keystroke_quoted(*k.key_char)) : "None");
}

std::expected<Keystroke, InvalidKeystrokeError> Keystroke::parse(std::string_view text)
{
    Keystroke out;
    std::optional<std::string> key;
    auto parts = split_dashes(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto component = parts[i];
        if (apply_modifier_word(component, out.modifiers))
            continue;
        if (i + 1 < parts.size()) {
            auto next = parts[i + 1];
            // A trailing dash stands for the dash key itself, so "ctrl--" is control with the key
            // "-".
            if (next.empty() && text.ends_with('-')) {
                key.emplace(1, '-');
                break;
            }
            // A part such as ">b" gives the character that the key produces: "a->b" has the key
            // "a" and the key_char "b". A lone ">" is too short for this, so "ctrl->" still means
            // the key ">".
            if (next.size() > 1 && next.starts_with('>')) {
                key = std::string(component);
                out.key_char = std::string(next.substr(1));
                ++i;
                continue;
            }
            // A part that is no modifier must be the last one, apart from the two forms above, so
            // "a-b" is rejected.
            return std::unexpected(InvalidKeystrokeError{std::string(text)});
        }
        // Checked before the key is lowered, so "A" reads the same as "shift-a".
        if (component.size() == 1 && component[0] >= 'A' && component[0] <= 'Z')
            out.modifiers.shift = true;
        key = lower_ascii(component);
    }
    if (!key) {
        // A modifier pressed alone: the first held one becomes the key.
        struct Held {
            bool Modifiers::*flag;
            std::string_view name;
        };
        static constexpr std::array<Held, 5> order{{
            {&Modifiers::shift, "shift"},
            {&Modifiers::control, "control"},
            {&Modifiers::alt, "alt"},
            {&Modifiers::platform, "platform"},
            {&Modifiers::function, "function"},
        }};
        // The flag is cleared because the modifier now serves as the key. "shift" gives the key
        // "shift" with no modifiers, and "ctrl-shift" gives the key "shift" with control still
        // held.
        for (const auto& held : order) {
            if (out.modifiers.*(held.flag)) {
                out.modifiers.*(held.flag) = false;
                key = std::string(held.name);
                break;
            }
        }
    }
    out.key = key.value_or("");
    return out;
}

KeybindingKeystroke KeybindingKeystroke::from_keystroke(Keystroke keystroke)
{
    // Both display values are copied out before the keystroke is moved.
    auto display_key = keystroke.key;
    auto display_modifiers = keystroke.modifiers;
    return {std::move(keystroke), std::move(display_key), display_modifiers};
}

bool KeybindingKeystroke::should_match(const Keystroke& typed) const
{
    // Lets a binding name the typed character instead of the physical key. A binding to "$"
    // matches the key "4" typed with shift and key_char "$", whatever modifiers are held, provided
    // the binding itself has none.
    if (typed.key_char && *typed.key_char != typed.key && keystroke.key == *typed.key_char &&
        keystroke.modifiers == Modifiers{})
        return true;
    return keystroke.modifiers == typed.modifiers && keystroke.key == typed.key;
}

} // namespace rizu
