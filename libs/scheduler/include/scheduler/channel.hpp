/*
 * Carries values from any number of sending handles to one receiver through a deque in a shared,
 * mutex-guarded state. A send queues its value and takes the stored waker; a waiting receiver
 * stores that waker only after finding nothing to read under the same lock. Senders wake it after
 * unlocking, so the woken task can lock the state at once. The stream ends when the sender count
 * is zero and the queue is empty.
 */
#pragma once

#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <scheduler/task.hpp>

namespace rizu::mpsc {

namespace detail {

template <typename T>
struct State {
    std::mutex mutex;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_gone = false;
    rizu::Waker waker;
};

} // namespace detail

// A sending half of an unbounded multi-producer channel. Copies share the
// channel; the receiver sees the end once every copy is gone. Any thread.
template <typename T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state))
    {
        std::lock_guard lock(m_state->mutex);
        ++m_state->senders;
    }
    Sender(const Sender& other) : Sender(other.m_state) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender other) noexcept
    {
        // The channel held before leaves in `other`, whose destructor lowers that channel's sender
        // count.
        std::swap(m_state, other.m_state);
        return *this;
    }
    ~Sender()
    {
        if (!m_state)
            return;
        rizu::Waker waker;
        {
            std::lock_guard lock(m_state->mutex);
            if (--m_state->senders == 0)
                std::swap(waker, m_state->waker);
        }
        waker.wake();
    }

    // Queues a value; false (and the value dropped) when the receiver is gone.
    bool send(T value)
    {
        rizu::Waker waker;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->receiver_gone)
                return false;
            m_state->queue.push_back(std::move(value));
            // Taking the waker empties the slot: of three sends made before the receiver runs, the
            // first wakes it and the others wake nothing.
            std::swap(waker, m_state->waker);
        }
        waker.wake();
        return true;
    }

private:
    std::shared_ptr<detail::State<T>> m_state;
};

// The receiving half: values arrive in the order they were sent.
template <typename T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::State<T>> state) : m_state(std::move(state)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver()
    {
        if (!m_state)
            return;
        // Declared before the lock, so both are destroyed after it is released; a queued value
        // that itself holds a Sender of this channel would otherwise deadlock in its destructor.
        std::deque<T> dropped;
        rizu::Waker waker;
        std::lock_guard lock(m_state->mutex);
        m_state->receiver_gone = true;
        std::swap(dropped, m_state->queue);
        std::swap(waker, m_state->waker);
    }

    std::optional<T> try_recv()
    {
        std::lock_guard lock(m_state->mutex);
        return pop();
    }

    struct RecvAwaiter {
        Receiver& receiver;

        bool await_ready()
        {
            std::lock_guard lock(receiver.m_state->mutex);
            return receiver.ready();
        }
        bool await_suspend(std::coroutine_handle<> awaiting)
        {
            auto waker = rizu::detail::TaskHeader::current_waker(awaiting);
            std::lock_guard lock(receiver.m_state->mutex);
            // A value may have arrived since await_ready, when no waker was stored; without this
            // second look the task could sleep for good.
            if (receiver.ready())
                return false;
            std::swap(receiver.m_state->waker, waker);
            return true;
        }
        std::optional<T> await_resume()
        {
            std::lock_guard lock(receiver.m_state->mutex);
            return receiver.pop();
        }
    };
    // The next value, or none once the queue is empty and every sender is gone.
    RecvAwaiter recv() { return RecvAwaiter{*this}; }

private:
    // Values left by the last sender still count: with two queued, two receives yield them and the
    // third yields none.
    bool ready() const { return !m_state->queue.empty() || m_state->senders == 0; }
    std::optional<T> pop()
    {
        if (m_state->queue.empty())
            return std::nullopt;
        std::optional<T> value(std::move(m_state->queue.front()));
        m_state->queue.pop_front();
        return value;
    }

    std::shared_ptr<detail::State<T>> m_state;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> unbounded()
{
    auto state = std::make_shared<detail::State<T>>();
    // Braces evaluate left to right, so the state is copied into the sender before it is moved
    // into the receiver.
    return {Sender<T>(state), Receiver<T>(std::move(state))};
}

} // namespace rizu::mpsc
