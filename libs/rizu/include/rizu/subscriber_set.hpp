#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace rizu {

// The key of sets that keep a single list (window-closed, keyboard-layout and
// quit observers, per-window sets).
struct NoKey {
    auto operator<=>(const NoKey&) const = default;
};

// A guard whose drop unregisters one callback. `detach` keeps the callback
// registered for as long as its set and key live.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::move_only_function<void()> unsubscribe)
        : m_unsubscribe(std::move(unsubscribe))
    {
    }
    Subscription(Subscription&&) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_unsubscribe = std::move(other.m_unsubscribe);
        }
        return *this;
    }
    ~Subscription() { reset(); }

    void detach() { m_unsubscribe = nullptr; }

private:
    void reset()
    {
        if (auto unsubscribe = std::exchange(m_unsubscribe, nullptr))
            unsubscribe();
    }

    std::move_only_function<void()> m_unsubscribe;
};

// Callbacks kept per emitter key, run in registration order. Main thread only.
// While a key's callbacks run (retain), its list is out of the set, so the
// callbacks may subscribe and unsubscribe freely: new subscribers are first
// called at the next delivery, and dropped ones are not called again.
// A subscriber is inactive, and skipped, until its activation runs.
template <typename Key, typename Callback>
class SubscriberSet {
public:
    SubscriberSet() : m_state(std::make_shared<State>()) {}

    // Registers an inactive subscriber; returns its guard and its activation.
    std::pair<Subscription, std::move_only_function<void()>> insert(Key key, Callback callback)
    {
        auto active = std::make_shared<bool>(false);
        std::uint64_t id = m_state->next_id++;
        auto& entry = m_state->subscribers[key];
        if (!entry)
            entry.emplace();
        entry->emplace(id, Subscriber{active, std::move(callback)});

        std::weak_ptr<State> weak = m_state;
        Subscription subscription([weak, key, id] {
            if (auto state = weak.lock())
                state->unsubscribe(key, id);
        });
        return {std::move(subscription), [active] { *active = true; }};
    }

    // Calls `f` with each active callback of the key, in registration order,
    // removing those for which it returns false.
    // `reverse` walks the latest registration first.
    template <typename F>
    void retain(const Key& key, F&& f, bool reverse = false)
    {
        auto it = m_state->subscribers.find(key);
        if (it == m_state->subscribers.end() || !it->second)
            return;
        auto taken = std::move(*it->second);
        it->second.reset();

        if (reverse) {
            for (auto sub = taken.rbegin(); sub != taken.rend();) {
                if (*sub->second.active && !f(sub->second.callback))
                    sub = std::make_reverse_iterator(taken.erase(std::next(sub).base()));
                else
                    ++sub;
            }
        } else {
            for (auto sub = taken.begin(); sub != taken.end();) {
                if (*sub->second.active && !f(sub->second.callback))
                    sub = taken.erase(sub);
                else
                    ++sub;
            }
        }

        // Subscribers registered while the callbacks ran join after them.
        it = m_state->subscribers.find(key);
        if (it != m_state->subscribers.end() && it->second) {
            for (auto& [id, subscriber] : *it->second)
                taken.emplace(id, std::move(subscriber));
        }
        // Drops recorded for other keys stay for their own retain.
        for (auto drop = m_state->dropped.begin(); drop != m_state->dropped.end();) {
            if (drop->first == key) {
                taken.erase(drop->second);
                drop = m_state->dropped.erase(drop);
            } else {
                ++drop;
            }
        }
        if (taken.empty()) {
            if (it != m_state->subscribers.end())
                m_state->subscribers.erase(it);
        } else if (it != m_state->subscribers.end()) {
            it->second = std::move(taken);
        } else {
            m_state->subscribers.emplace(key, std::move(taken));
        }
    }

    // Removes the key's entry and yields its active callbacks in order.
    std::vector<Callback> remove(const Key& key)
    {
        std::vector<Callback> callbacks;
        auto node = m_state->subscribers.extract(key);
        if (!node.empty() && node.mapped()) {
            for (auto& [id, subscriber] : *node.mapped()) {
                if (*subscriber.active)
                    callbacks.push_back(std::move(subscriber.callback));
            }
        }
        return callbacks;
    }

    bool is_empty(const Key& key) const
    {
        auto it = m_state->subscribers.find(key);
        return it == m_state->subscribers.end() || !it->second || it->second->empty();
    }

private:
    struct Subscriber {
        std::shared_ptr<bool> active;
        Callback callback;
    };
    struct State {
        std::map<Key, std::optional<std::map<std::uint64_t, Subscriber>>> subscribers;
        std::set<std::pair<Key, std::uint64_t>> dropped;
        std::uint64_t next_id = 0;

        void unsubscribe(const Key& key, std::uint64_t id)
        {
            auto it = subscribers.find(key);
            if (it == subscribers.end())
                return;
            if (!it->second) {
                dropped.emplace(key, id);
                return;
            }
            // Dropping a callback may drop further subscriptions of this set.
            auto node = it->second->extract(id);
            if (it->second->empty())
                subscribers.erase(it);
        }
    };

    std::shared_ptr<State> m_state;
};

} // namespace rizu
