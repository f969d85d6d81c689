#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <rizu/entity_map.hpp>
#include <rizu/unique_function.hpp>
#include <rizu/window_handle.hpp>

namespace rizu {

class App;

// A value in the event arena, with the arena's validity flag at the time it
// was put there.
struct EventBox {
    AnyValue* value = nullptr;
    std::shared_ptr<const bool> valid;

    bool is_valid() const { return valid && *valid; }
};

// Holds emitted events until the flush that delivers them ends. Clearing it
// invalidates every box handed out before.
class EventArena {
public:
    EventBox alloc(std::unique_ptr<AnyValue> value)
    {
        m_values.push_back(std::move(value));
        return {m_values.back().get(), m_valid};
    }
    void clear()
    {
        *m_valid = false;
        m_valid = std::make_shared<bool>(true);
        m_values.clear();
    }

private:
    std::shared_ptr<bool> m_valid = std::make_shared<bool>(true);
    std::vector<std::unique_ptr<AnyValue>> m_values;
};

// One queued consequence of an update, delivered by App::flush_effects.
// The alternatives stand in kind order (0 to 5).
struct Effect {
    struct NotifyEntity {
        EntityId emitter;
    };
    struct EmitEvent {
        EntityId emitter;
        TypeId event_type;
        EventBox event;
    };
    struct NewEntity {
        TypeId entity_type;
        AnyEntity entity;
        std::optional<WindowHandle> window;
    };
    struct RefreshAllWindows {};
    struct NotifyGlobal {
        TypeId global_type;
    };
    struct RunDeferred {
        UniqueFunction<void(App&)> callback;
    };

    std::variant<NotifyEntity, EmitEvent, NewEntity, RefreshAllWindows, NotifyGlobal, RunDeferred>
        value;

    std::uint32_t kind() const { return static_cast<std::uint32_t>(value.index()); }
};

} // namespace rizu
