#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <rizu/type_id.hpp>

namespace rizu {

// A dispatchable command, named by its namespace and name ("action::Quit").
class Action {
public:
    virtual ~Action() = default;
    virtual TypeId action_type() const = 0;
    virtual std::string_view name() const = 0;
    virtual std::unique_ptr<Action> boxed_clone() const = 0;
};

// Implements Action for `Derived`, which declares
// `static constexpr std::string_view action_name`.
template <typename Derived>
class ActionBase : public Action {
public:
    TypeId action_type() const override { return type_id_of<Derived>(); }
    std::string_view name() const override { return Derived::action_name; }
    std::unique_ptr<Action> boxed_clone() const override
    {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

// Listeners are called first in the capture phase, root to target, then in
// the bubble phase, target to root.
enum class DispatchPhase : std::uint8_t { Bubble = 0, Capture = 1 };

} // namespace rizu
