#include <rizu/input.hpp>

#include <fmt/format.h>

namespace rizu {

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

std::optional<AnyInputEvent> mouse_event(const PlatformInput& input)
{
    return std::visit(
        [](const auto& e) -> std::optional<AnyInputEvent> {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, KeyDownEvent> || std::is_same_v<E, KeyUpEvent> ||
                          std::is_same_v<E, ModifiersChangedEvent>)
                return std::nullopt;
            else
                return AnyInputEvent::of(e);
        },
        input);
}

std::optional<AnyInputEvent> keyboard_event(const PlatformInput& input)
{
    return std::visit(
        [](const auto& e) -> std::optional<AnyInputEvent> {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, KeyDownEvent> || std::is_same_v<E, KeyUpEvent> ||
                          std::is_same_v<E, ModifiersChangedEvent>)
                return AnyInputEvent::of(e);
            else
                return std::nullopt;
        },
        input);
}

std::string debug_string(const ScrollDelta& delta)
{
    return fmt::format("{}({}, {})", delta.kind == ScrollDelta::Kind::Pixels ? "Pixels" : "Lines", delta.delta.x,
                       delta.delta.y);
}

std::string debug_string(const ScrollWheelEvent& event)
{
    static constexpr const char* phases[] = {"Started", "Moved", "Ended"};
    return fmt::format("ScrollWheelEvent {{ position: ({}, {}), delta: {}, modifiers: {}, touch_phase: {} }}",
                       event.position.x.value, event.position.y.value, debug_string(event.delta),
                       debug_string(event.modifiers), phases[static_cast<int>(event.touch_phase)]);
}

} // namespace rizu
