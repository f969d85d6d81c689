/*
 * Sorts platform input into key and mouse records, finds the position of a file drop, and renders
 * scroll data as text for debugging.
 */
#include <rizu/input.hpp>

#include <fmt/format.h>

namespace rizu {

// Whether a state carries a position is settled at compile time by testing for such a member; a
// state without one gives nullopt.
std::optional<Point<Pixels>> FileDropEvent::position() const
{
    return std::visit(
        [](const auto& s) -> std::optional<Point<Pixels>> {
            if constexpr (requires { s.position; })
                return s.position;
            else
                return std::nullopt;
        },
        state);
}

namespace {

// The record of the input when it is of the wanted kind (key or mouse).
std::optional<AnyInputEvent> record_of_kind(const PlatformInput& input, bool key)
{
    return std::visit(
        [key](const auto& e) -> std::optional<AnyInputEvent> {
            using E = std::decay_t<decltype(e)>;
            // These three types count as keyboard input and whatever else the variant holds counts
            // as mouse input, so a new key event type must be added here.
            constexpr bool is_key = std::is_same_v<E, KeyDownEvent> || std::is_same_v<E, KeyUpEvent> ||
                                    std::is_same_v<E, ModifiersChangedEvent>;
            if (is_key != key)
                return std::nullopt;
            return AnyInputEvent::of(e);
        },
        input);
}

} // namespace

std::optional<AnyInputEvent> mouse_event(const PlatformInput& input)
{
    return record_of_kind(input, false);
}

std::optional<AnyInputEvent> keyboard_event(const PlatformInput& input)
{
    return record_of_kind(input, true);
}

std::string debug_string(const ScrollDelta& delta)
{
    return fmt::format("{}({}, {})", delta.kind == ScrollDelta::Kind::Pixels ? "Pixels" : "Lines", delta.delta.x,
                       delta.delta.y);
}

std::string debug_string(const ScrollWheelEvent& event)
{
    // Indexed by the numeric value of touch_phase, so the names must keep the order of the enum
    // and cover each of its values.
    static constexpr const char* phases[] = {"Started", "Moved", "Ended"};
    return fmt::format("ScrollWheelEvent {{ position: ({}, {}), delta: {}, modifiers: {}, touch_phase: {} }}",
                       event.position.x.value, event.position.y.value, debug_string(event.delta),
                       debug_string(event.modifiers), phases[static_cast<int>(event.touch_phase)]);
}

} // namespace rizu
