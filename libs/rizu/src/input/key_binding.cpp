/*
 * Builds key bindings from text and matches typed keystrokes against them. KeyBinding::create
 * parses the sequence, and Keymap stores bindings in the order they were added; the index in
 * m_bindings doubles as their precedence. match_key_bindings answers for one exact input, and
 * match_keystroke builds on it to decide between waiting for more keys, firing a binding, and
 * replaying held keystrokes that led nowhere. The keymap keeps no typing state: the caller passes
 * the pending keystrokes in and gets the new ones back.
 */
#include <rizu/key_binding.hpp>

#include <algorithm>

#include <fmt/format.h>

#include <xstd/panic.hpp>

namespace rizu {

namespace {

// "cmd+n" is read as "cmd-n": bindings are sometimes written with "+", and
// a lone "+" or a piece with an empty "+" part stays a key of its own.
std::string normalize_plus(std::string_view piece)
{
    // A piece that already has a dash is left alone, so "ctrl-+" keeps its plus as the key.
    if (piece.find('+') == std::string_view::npos || piece.find('-') != std::string_view::npos)
        return std::string(piece);
    std::string out(piece);
    std::size_t start = 0;
    while (true) {
        auto plus = piece.find('+', start);
        auto end = plus == std::string_view::npos ? piece.size() : plus;
        // An empty part means a leading, trailing or doubled plus, and the piece goes back
        // unchanged.
        if (end == start)
            return std::string(piece);
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    std::replace(out.begin(), out.end(), '+', '-');
    return out;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

using Sequence = absl::InlinedVector<KeybindingKeystroke, 2>;

} // namespace

// Splits the text at whitespace, so "ctrl-k ctrl-s" gives two keystrokes and blank text gives a
// binding with none. The first piece that fails to parse ends the work, and the error carries that
// piece as written, before plus signs were replaced.
std::expected<KeyBinding, InvalidKeystrokeError>
KeyBinding::create(std::string_view text, std::unique_ptr<Action> action,
                   std::shared_ptr<const KeyBindingContextPredicate> predicate,
                   std::optional<SharedString> action_input)
{
    KeyBinding binding;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_space(text[at]))
            ++at;
        auto start = at;
        while (at < text.size() && !is_space(text[at]))
            ++at;
        if (start == at)
            break;
        auto keystroke = Keystroke::parse(normalize_plus(text.substr(start, at - start)));
        if (!keystroke)
            return std::unexpected(InvalidKeystrokeError{std::string(text.substr(start, at - start))});
        binding.m_keystrokes.push_back(KeybindingKeystroke::from_keystroke(std::move(*keystroke)));
    }
    binding.m_action = std::move(action);
    binding.m_predicate = std::move(predicate);
    binding.m_action_input = std::move(action_input);
    return binding;
}

// Panics on a bad context or keystroke, where create returns an error.
KeyBinding KeyBinding::make_boxed(std::string_view keystrokes, std::unique_ptr<Action> action,
                                  std::optional<std::string_view> context)
{
    std::shared_ptr<const KeyBindingContextPredicate> predicate;
    if (context) {
        auto parsed = KeyBindingContextPredicate::parse(*context);
        if (!parsed)
            xstd::panic(fmt::format("invalid key context \"{}\": {}", *context, parsed.error().message()));
        predicate = std::make_shared<const KeyBindingContextPredicate>(std::move(*parsed));
    }
    auto binding = create(keystrokes, std::move(action), std::move(predicate));
    if (!binding)
        xstd::panic(debug_string(binding.error()));
    return std::move(*binding);
}

// The action is owned by one binding, so a copy clones it, while the predicate is shared between
// the copies.
KeyBinding::KeyBinding(const KeyBinding& other)
    : m_action_input(other.m_action_input),
      m_meta(other.m_meta),
      m_action(other.m_action ? other.m_action->boxed_clone() : nullptr),
      m_keystrokes(other.m_keystrokes),
      m_predicate(other.m_predicate)
{
}

KeyBinding& KeyBinding::operator=(const KeyBinding& other)
{
    // The clone is made in a temporary before anything here is overwritten.
    if (this != &other)
        *this = KeyBinding(other);
    return *this;
}

std::optional<std::size_t> KeyBinding::depth(std::span<const KeyContext> context_stack) const
{
    // Without a predicate the binding counts as matching at the deepest level, so it ranks equal
    // to a predicate that holds for the innermost context.
    if (!m_predicate)
        return context_stack.size();
    return m_predicate->depth_of(context_stack);
}

void Keymap::add_bindings(std::vector<KeyBinding> bindings)
{
    for (auto& binding : bindings) {
        // The size before the push is the index the binding is about to get, and the action type
        // is read before the binding is moved away.
        m_by_action[binding.action().action_type()].push_back(m_bindings.size());
        m_bindings.push_back(std::move(binding));
    }
    ++m_version;
}

std::span<const std::size_t> Keymap::binding_indices(TypeId action_type) const
{
    auto it = m_by_action.find(action_type);
    if (it == m_by_action.end())
        return {};
    return it->second;
}

// Finds the bindings whose sequence equals the input, best first, and tells whether a longer
// sequence could still complete. A deeper context match wins, then the binding added later.
Keymap::Bindings Keymap::match_key_bindings(std::span<const Keystroke> input,
                                            std::span<const KeyContext> context_stack) const
{
    struct Matched {
        std::size_t depth;
        std::size_t index;
    };
    std::vector<Matched> matched;
    std::vector<std::size_t> pending;
    for (std::size_t index = m_bindings.size(); index-- > 0;) {
        const auto& binding = m_bindings[index];
        auto depth = binding.depth(context_stack);
        auto sequence = binding.keystrokes();
        if (!depth || sequence.size() < input.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < input.size() && same; ++i)
            same = sequence[i].should_match(input[i]);
        if (!same)
            continue;
        if (sequence.size() == input.size())
            matched.push_back({*depth, index});
        else
            pending.push_back(index);
    }
    std::stable_sort(matched.begin(), matched.end(), [](const Matched& a, const Matched& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.index > b.index;
    });

    Bindings out;
    std::optional<std::size_t> first_index;
    for (const auto& m : matched) {
        const auto& binding = m_bindings[m.index];
        if (binding.action().action_type() == type_id_of<NoAction>()) {
            // A NoAction binding with meta 0 or no meta hides everything ranked after it; with
            // another meta value it is merely left out itself.
            if (binding.meta().value_or(0) == 0)
                break;
            continue;
        }
        if (!first_index)
            first_index = m.index;
        out.bindings.push_back(binding);
    }

    std::vector<Sequence> still_pending;
    // Ascending index follows the order of adding, so a NoAction cancels the same sequence added
    // before it, and a binding added later can bring it back.
    std::sort(pending.begin(), pending.end());
    for (auto index : pending) {
        // A longer sequence added before the best match does not hold up the input. With "a b" at
        // index 0 and "a" at index 1, typing a fires at once; added the other way round, it stays
        // pending.
        if (first_index && index < *first_index)
            continue;
        const auto& binding = m_bindings[index];
        Sequence sequence(binding.keystrokes().begin(), binding.keystrokes().end());
        auto found = std::find(still_pending.begin(), still_pending.end(), sequence);
        if (binding.action().action_type() == type_id_of<NoAction>()) {
            if (found != still_pending.end())
                still_pending.erase(found);
        } else if (found == still_pending.end()) {
            still_pending.push_back(std::move(sequence));
        }
    }
    out.pending = !still_pending.empty();
    return out;
}

namespace {

struct Split {
    absl::InlinedVector<Keystroke, 1> remainder;
    Replay replay;
};

// The longest prefix that completes a binding becomes one replay; without
// one, the first keystroke is replayed alone.
Split replay_prefix(const Keymap& keymap, std::span<const Keystroke> keystrokes,
                    std::span<const KeyContext> context_stack)
{
    // There must be at least one keystroke, since the fallback below takes the front. A prefix
    // that is merely pending does not count as found.
    for (std::size_t len = keystrokes.size(); len > 0; --len) {
        auto found = keymap.match_key_bindings(keystrokes.first(len), context_stack);
        if (!found.bindings.empty()) {
            auto rest = keystrokes.subspan(len);
            return {{rest.begin(), rest.end()}, {keystrokes[len - 1], std::move(found.bindings)}};
        }
    }
    auto rest = keystrokes.subspan(1);
    return {{rest.begin(), rest.end()}, {keystrokes.front(), {}}};
}

} // namespace

KeyMatch Keymap::match_keystroke(std::span<const Keystroke> pending, const Keystroke& keystroke,
                                 std::span<const KeyContext> context_stack) const
{
    absl::InlinedVector<Keystroke, 1> input(pending.begin(), pending.end());
    input.push_back(keystroke);
    auto found = match_key_bindings(input, context_stack);

    KeyMatch out;
    // Waiting takes priority over a finished match: the bindings found are dropped, and the flag
    // alone tells the caller that a shorter sequence was complete.
    if (found.pending) {
        out.pending = std::move(input);
        out.pending_also_matched = !found.bindings.empty();
    } else if (!found.bindings.empty()) {
        out.bindings = std::move(found.bindings);
    } else if (!pending.empty()) {
        // The held keystrokes do not go on with the new one. With bindings "a" and "a b c", typing
        // a, b, x replays a with its binding, then b alone, and then matches x by itself. A split
        // removes at least one held keystroke, so the recursion ends.
        auto split = replay_prefix(*this, pending, context_stack);
        out = match_keystroke(split.remainder, keystroke, context_stack);
        // The inner call has already gathered the later replays and set the context stack, so this
        // earlier replay goes in front to keep the typing order.
        out.replays.insert(out.replays.begin(), std::move(split.replay));
        return out;
    }
    out.context_stack.assign(context_stack.begin(), context_stack.end());
    return out;
}

absl::InlinedVector<Replay, 1> Keymap::flush_pending_keystrokes(std::span<const Keystroke> pending,
                                                                std::span<const KeyContext> context_stack) const
{
    absl::InlinedVector<Replay, 1> replays;
    absl::InlinedVector<Keystroke, 1> rest(pending.begin(), pending.end());
    // There is no new keystroke to try here, so the held ones are split until none is left.
    while (!rest.empty()) {
        auto split = replay_prefix(*this, rest, context_stack);
        replays.push_back(std::move(split.replay));
        rest = std::move(split.remainder);
    }
    return replays;
}

} // namespace rizu
