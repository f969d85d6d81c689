#pragma once

// Deep element trees recurse once per level through request_layout,
// prepaint, paint and the layout computation. A guarded step checks how much
// of the current stack is left; below 128 KiB it continues on a fresh 2 MiB
// stack of the same thread and comes back when done, so nesting depth is
// bounded by memory rather than by the thread's stack. Thread-bound state
// (the arena, element state, main-thread checks) stays valid because the
// thread does not change.

#include <cstddef>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace rizu {

inline constexpr std::size_t stack_guard_red_zone = 131'072;
inline constexpr std::size_t stack_guard_fresh_stack = 2'097'152;

namespace stack_guard_detail {
// Bytes left below the current frame on the stack this code runs on.
std::size_t remaining_stack();
// Runs fn(arg) on a new stack; an exception thrown there is rethrown here.
void run_on_fresh_stack(void (*fn)(void*), void* arg);
} // namespace stack_guard_detail

template <typename F>
decltype(auto) with_stack_guard(F&& f)
{
    using R = decltype(f());
    if (stack_guard_detail::remaining_stack() >= stack_guard_red_zone)
        return f();
    if constexpr (std::is_void_v<R>) {
        stack_guard_detail::run_on_fresh_stack([](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); },
                                               &f);
    } else if constexpr (std::is_reference_v<R>) {
        std::remove_reference_t<R>* result = nullptr;
        auto call = [&] { result = &f(); };
        stack_guard_detail::run_on_fresh_stack([](void* p) { (*static_cast<decltype(call)*>(p))(); }, &call);
        return static_cast<R>(*result);
    } else {
        std::optional<R> result;
        auto call = [&] { result.emplace(f()); };
        stack_guard_detail::run_on_fresh_stack([](void* p) { (*static_cast<decltype(call)*>(p))(); }, &call);
        return R(std::move(*result));
    }
}

} // namespace rizu
