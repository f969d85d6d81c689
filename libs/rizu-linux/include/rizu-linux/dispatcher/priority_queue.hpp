#pragma once

// The main thread's task queues: three FIFO queues (high, medium, low) behind
// one mutex held only to push or pop. A receiver chooses between the non-empty
// queues with weights 60/30/10, drawn from its own xoshiro256++ generator; a
// fresh receiver's first draw always picks the highest non-empty queue.

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include <rizu/runnable.hpp>

namespace rizu_linux {

// xoshiro256++ seeded from SplitMix64(0): every generator gives the same sequence.
class Xoshiro256 {
public:
    Xoshiro256();
    std::uint64_t next();
    // True with probability n / d (n <= d); n == d succeeds without a draw.
    bool draw(std::uint64_t n, std::uint64_t d);

private:
    std::array<std::uint64_t, 4> m_s{};
};

struct PriorityQueueState {
    std::mutex lock;
    std::deque<rizu::Runnable> high, medium, low;
    std::atomic<std::uint64_t> receivers{0};
    std::atomic<std::uint64_t> senders{0};
};

class PriorityQueueSender {
public:
    explicit PriorityQueueSender(std::shared_ptr<PriorityQueueState> state);
    ~PriorityQueueSender();
    PriorityQueueSender(const PriorityQueueSender&) = delete;
    PriorityQueueSender& operator=(const PriorityQueueSender&) = delete;

    // False when no receiver is left (the runnable is dropped unrun).
    bool send(rizu::Runnable runnable, rizu::Priority priority);

private:
    std::shared_ptr<PriorityQueueState> m_state;
};

class PriorityQueueReceiver {
public:
    explicit PriorityQueueReceiver(std::shared_ptr<PriorityQueueState> state);
    // A copy starts its own generator from the fixed seed.
    PriorityQueueReceiver(const PriorityQueueReceiver& other);
    PriorityQueueReceiver& operator=(const PriorityQueueReceiver&) = delete;
    ~PriorityQueueReceiver();

    struct Popped {
        std::optional<rizu::Runnable> runnable;
        bool disconnected = false;
    };
    Popped pop();
    std::size_t len();

private:
    std::shared_ptr<PriorityQueueState> m_state;
    Xoshiro256 m_rng;
};

// One sender and one receiver over fresh queues.
std::pair<std::unique_ptr<PriorityQueueSender>, PriorityQueueReceiver> priority_queue();

} // namespace rizu_linux
