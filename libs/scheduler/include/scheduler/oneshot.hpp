/*
 * Passes at most one value from a sender to a receiver through a shared, mutex-guarded state. A
 * send or a close moves the sender's pointer out, so each sender finishes its channel once; it
 * marks the state and takes the stored waker under the lock, then wakes it after unlocking. An
 * awaiting receiver suspends only while there is neither a value nor that mark, and on resuming
 * moves the value out.
 */
#pragma once

#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <scheduler/task.hpp>

namespace rizu::oneshot {

namespace detail {

template <typename T>
struct State {
    std::mutex mutex;
    std::optional<T> value;
    // Set by a send as well as by a close: it means nothing more will come, not that no value
    // came.
    bool sender_gone = false;
    bool receiver_gone = false;
    rizu::Waker waker;
};

} // namespace detail

// The sending half of a one-shot channel. Sending or dropping it wakes the
// receiver; any thread.
template <typename T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept
    {
        if (this != &other) {
            close();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Sender() { close(); }

    // Hands the value over; false (and the value dropped) when the receiver is gone.
    bool send(T value)
    {
        // Leaves this sender spent: a second send returns false and the destructor's close does
        // nothing. The local pointer keeps the state alive through the wake.
        auto state = std::move(m_state);
        if (!state)
            return false;
        rizu::Waker waker;
        {
            std::lock_guard lock(state->mutex);
            state->sender_gone = true;
            if (state->receiver_gone)
                return false;
            state->value.emplace(std::move(value));
            std::swap(waker, state->waker);
        }
        waker.wake();
        return true;
    }

    // Also true once this sender has sent or been moved from. A false answer may be outdated at
    // once, so the result of send is what decides.
    bool is_canceled() const
    {
        if (!m_state)
            return true;
        std::lock_guard lock(m_state->mutex);
        return m_state->receiver_gone;
    }

private:
    void close()
    {
        auto state = std::move(m_state);
        if (!state)
            return;
        rizu::Waker waker;
        {
            std::lock_guard lock(state->mutex);
            state->sender_gone = true;
            std::swap(waker, state->waker);
        }
        waker.wake();
    }

    std::shared_ptr<detail::State<T>> m_state;
};

// The receiving half. Awaiting it yields the value, or none when the sender
// was dropped without sending. Dropping it makes later sends fail.
template <typename T>
class [[nodiscard]] Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept
    {
        if (this != &other) {
            close();
            m_state = std::move(other.m_state);
        }
        return *this;
    }
    ~Receiver() { close(); }

    // The value when it has arrived; none while pending or after the sender left.
    std::optional<T> try_recv()
    {
        std::lock_guard lock(m_state->mutex);
        return std::exchange(m_state->value, std::nullopt);
    }

    struct Awaiter {
        Receiver& receiver;

        bool await_ready()
        {
            std::lock_guard lock(receiver.m_state->mutex);
            return receiver.m_state->value || receiver.m_state->sender_gone;
        }
        bool await_suspend(std::coroutine_handle<> awaiting)
        {
            auto waker = rizu::detail::TaskHeader::current_waker(awaiting);
            std::lock_guard lock(receiver.m_state->mutex);
            // The sender may have finished since await_ready, finding no waker to wake; checking
            // and storing under one lock closes that gap.
            if (receiver.m_state->value || receiver.m_state->sender_gone)
                return false;
            std::swap(receiver.m_state->waker, waker);
            return true;
        }
        std::optional<T> await_resume()
        {
            std::lock_guard lock(receiver.m_state->mutex);
            // The sender's mark stays set after the value is taken, so awaiting again does not
            // suspend and yields none.
            return std::exchange(receiver.m_state->value, std::nullopt);
        }
    };
    Awaiter operator co_await() & { return Awaiter{*this}; }
    Awaiter operator co_await() && { return Awaiter{*this}; }

private:
    void close()
    {
        auto state = std::move(m_state);
        if (!state)
            return;
        rizu::Waker waker;
        // Destroyed after the lock is released, so the value's destructor never runs under it.
        // Emptying the state here also lets go of the value and the waiting task now, even if the
        // sender lives on.
        std::optional<T> value;
        {
            std::lock_guard lock(state->mutex);
            state->receiver_gone = true;
            std::swap(waker, state->waker);
            std::swap(value, state->value);
        }
    }

    std::shared_ptr<detail::State<T>> m_state;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> channel()
{
    auto state = std::make_shared<detail::State<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

} // namespace rizu::oneshot
