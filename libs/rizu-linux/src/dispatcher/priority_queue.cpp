/*
 * Runnables wait in three queues, each first in, first out, inside one state that senders and
 * receivers share through a shared pointer and guard with its lock. A pop chooses among the queues
 * that hold something by a weighted draw of 60, 30 and 10, using the receiver's own random
 * generator. Both ends count themselves in the state: a send is refused while no receiver is
 * counted, and a pop that finds nothing tells whether the last sender is gone.
 */
#include "rizu-linux/dispatcher/priority_queue.hpp"

#include <bit>
#include <cmath>

#include <xstd/panic.hpp>

namespace rizu_linux {

namespace {

std::uint64_t splitmix64(std::uint64_t& state)
{
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

} // namespace

Xoshiro256::Xoshiro256()
{
    // splitmix64 advances the seed by reference, so the words of the state differ although it
    // starts at 0. An xoshiro state of all zeros would only ever yield zeros.
    std::uint64_t seed = 0;
    for (auto& word : m_s)
        word = splitmix64(seed);
}

std::uint64_t Xoshiro256::next()
{
    auto& s = m_s;
    const std::uint64_t result = std::rotl(s[0] + s[3], 23) + s[0];
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = std::rotl(s[3], 45);
    return result;
}

bool Xoshiro256::draw(std::uint64_t n, std::uint64_t d)
{
    if (n == d)
        return true;
    // The factor is 2^64, so n/d becomes a cut through the generator's range: draw(30, 40) is true
    // for the lowest 75% of values.
    const double threshold = static_cast<double>(n) / static_cast<double>(d) * 18446744073709551616.0;
    // Converting a double of 2^64 or more to 64 bits is undefined, so this must come before the
    // cast.
    if (threshold >= 18446744073709551616.0)
        return true;
    return next() < static_cast<std::uint64_t>(threshold);
}

PriorityQueueSender::PriorityQueueSender(std::shared_ptr<PriorityQueueState> state) : m_state(std::move(state))
{
    m_state->senders.fetch_add(1);
}

PriorityQueueSender::~PriorityQueueSender() { m_state->senders.fetch_sub(1); }

// On false the runnable was not queued and is destroyed with the parameter.
bool PriorityQueueSender::send(rizu::Runnable runnable, rizu::Priority priority)
{
    if (m_state->receivers.load() == 0)
        return false;
    std::lock_guard lock(m_state->lock);
    switch (priority) {
    case rizu::Priority::High:
        m_state->high.push_back(std::move(runnable));
        break;
    case rizu::Priority::Medium:
        m_state->medium.push_back(std::move(runnable));
        break;
    case rizu::Priority::Low:
        m_state->low.push_back(std::move(runnable));
        break;
    case rizu::Priority::RealtimeAudio:
        xstd::panic("Realtime audio priority runs on a dedicated thread and is never queued");
    }
    return true;
}

PriorityQueueReceiver::PriorityQueueReceiver(std::shared_ptr<PriorityQueueState> state) : m_state(std::move(state))
{
    m_state->receivers.fetch_add(1);
}

PriorityQueueReceiver::PriorityQueueReceiver(const PriorityQueueReceiver& other) : m_state(other.m_state)
{
    m_state->receivers.fetch_add(1);
}

PriorityQueueReceiver::~PriorityQueueReceiver() { m_state->receivers.fetch_sub(1); }

PriorityQueueReceiver::Popped PriorityQueueReceiver::pop()
{
    std::lock_guard lock(m_state->lock);
    auto& s = *m_state;
    // The closed flag is set only once the queues are empty, so what a departed sender left behind
    // still comes out first.
    if (s.high.empty() && s.medium.empty() && s.low.empty())
        return {std::nullopt, s.senders.load() == 0};
    // With all three filled the weight is 100: high wins 60/100, then medium 30/40 of the rest,
    // which is 30/100 overall, and low keeps 10/100. An empty queue adds nothing, so the others
    // share its part.
    std::uint64_t weight = (s.high.empty() ? 0 : 60) + (s.medium.empty() ? 0 : 30) + (s.low.empty() ? 0 : 10);
    // Needs the lock held and a queue that is not empty.
    auto take = [](std::deque<rizu::Runnable>& queue) {
        rizu::Runnable front = std::move(queue.front());
        queue.pop_front();
        return Popped{std::move(front), false};
    };
    if (!s.high.empty()) {
        if (m_rng.draw(60, weight))
            return take(s.high);
        weight -= 60;
    }
    if (!s.medium.empty()) {
        if (m_rng.draw(30, weight))
            return take(s.medium);
        weight -= 30;
    }
    // Only low can be left, and its draw is then certain.
    return take(s.low);
}

std::size_t PriorityQueueReceiver::len()
{
    std::lock_guard lock(m_state->lock);
    return m_state->high.size() + m_state->medium.size() + m_state->low.size();
}

std::pair<std::unique_ptr<PriorityQueueSender>, PriorityQueueReceiver> priority_queue()
{
    auto state = std::make_shared<PriorityQueueState>();
    return {std::make_unique<PriorityQueueSender>(state), PriorityQueueReceiver(state)};
}

} // namespace rizu_linux
