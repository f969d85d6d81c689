/*
 * Wraps a callable by type erasure: the constructor puts it in a heap-allocated Impl, and calls
 * reach it through Base's virtual call. Moving the wrapper hands over only the pointer, so the
 * callable stays where it was built.
 */
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace rizu {

template <typename Signature>
class UniqueFunction;

// A move-only callable, for callbacks whose parameter types are not complete
// where the callback is declared (std::move_only_function of g++ 12 needs them).
template <typename R, typename... Args>
class UniqueFunction<R(Args...)> {
public:
    UniqueFunction() = default;
    UniqueFunction(std::nullptr_t) {}
    // A UniqueFunction argument fails the first condition, which leaves it to the move constructor
    // instead of nesting it in a new Impl.
    template <typename F>
        requires(!std::same_as<std::decay_t<F>, UniqueFunction> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    UniqueFunction(F&& f) : m_impl(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f)))
    {
    }
    UniqueFunction(UniqueFunction&&) noexcept = default;
    UniqueFunction& operator=(UniqueFunction&&) noexcept = default;

    explicit operator bool() const { return m_impl != nullptr; }
    // Needs a non-empty wrapper, since m_impl is dereferenced directly; test with operator bool
    // first.
    R operator()(Args... args) { return m_impl->call(std::forward<Args>(args)...); }

private:
    struct Base {
        virtual ~Base() = default;
        // Taking Args&& lets the parameters of operator() pass through the virtual call by
        // reference, without another move.
        virtual R call(Args&&... args) = 0;
    };
    template <typename F>
    struct Impl final : Base {
        template <typename G>
        explicit Impl(G&& g) : f(std::forward<G>(g))
        {
        }
        R call(Args&&... args) override { return std::invoke(f, std::forward<Args>(args)...); }
        F f;
    };

    std::unique_ptr<Base> m_impl;
};

} // namespace rizu
