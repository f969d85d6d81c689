#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace rizu {

template <typename Signature>
class CallbackSlot;

// Holds at most one callback of a platform window. Setting replaces the
// callback. A call takes it out of the slot, calls it and stores it back, so
// the callback may reach its own window (and even this slot) without finding
// it borrowed; when the call set a new callback meanwhile, the new one stays
// and the old one is dropped. Main thread only.
template <typename R, typename... Args>
class CallbackSlot<R(Args...)> {
public:
    using Fn = std::move_only_function<R(Args...)>;

    void set(Fn fn) { m_fn = std::move(fn); }
    // The callback, leaving the slot empty (an empty function when there was none).
    Fn take() { return std::exchange(m_fn, nullptr); }
    bool is_set() const { return static_cast<bool>(m_fn); }

    // None when the slot is empty; for void callbacks, whether one was called.
    auto call(Args... args)
    {
        if constexpr (std::is_void_v<R>) {
            if (!m_fn)
                return false;
            Fn fn = std::exchange(m_fn, nullptr);
            fn(std::forward<Args>(args)...);
            put_back(std::move(fn));
            return true;
        } else {
            if (!m_fn)
                return std::optional<R>();
            Fn fn = std::exchange(m_fn, nullptr);
            std::optional<R> result(fn(std::forward<Args>(args)...));
            put_back(std::move(fn));
            return result;
        }
    }

private:
    void put_back(Fn fn)
    {
        if (!m_fn)
            m_fn = std::move(fn);
    }

    Fn m_fn;
};

} // namespace rizu
