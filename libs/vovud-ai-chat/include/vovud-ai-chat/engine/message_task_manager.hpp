#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "rizu/task.hpp"

namespace vovud_ai_chat::xerod::message_task {

// A slot-map key: an odd version marks a live key, and freeing a slot raises
// its version, so an old key never matches a reused slot.
struct MessageTaskKey {
    std::uint32_t index = 0;
    std::uint32_t version = 0;

    static constexpr std::uint32_t null_index = 0xFFFFFFFFu;
    static constexpr MessageTaskKey null() { return {null_index, 1}; }
    bool is_null() const { return index == null_index; }
    bool operator==(const MessageTaskKey&) const = default;
};

// The running reply tasks of one chat window, keyed by reservation and by
// the assistant message they fill. Dropping a task cancels it, so removing a
// message's entry stops its reply with every stage it awaits. A task that has
// ended leaves with its key and message, so a long-open window holds only the
// replies still running. One per window,
// held in an entity; main thread only, except `insert`, which reserves keys
// through a shared read while other parts of the same update hold the entity.
class MessageTaskManager {
public:
    MessageTaskManager() : m_keys(std::make_shared<Keys>()) {}

    // Reserves a new key. Stops the process when the key store is full.
    MessageTaskKey insert() const;
    // Stores the task under the key; a task of an older version is dropped,
    // a task for a key older than the one stored is dropped at once. Tasks
    // that have ended are forgotten first.
    void set(MessageTaskKey key, rizu::Task<void> task);
    // The task under the key is at its end: frees the key, forgets the
    // messages it ran and lets the task finish (it is not cancelled). A key
    // already freed does nothing.
    void finish(MessageTaskKey key);
    // Records (or replaces) the key running the reply of a message.
    void set_message_key(std::int64_t message_id, MessageTaskKey key);
    // Frees the message's key and drops (cancels) its task; an unknown id does
    // nothing.
    void remove_message(std::int64_t message_id);

    // queries
    std::optional<MessageTaskKey> message_key(std::int64_t message_id) const;
    bool has_task(MessageTaskKey key) const;
    std::size_t live_key_count() const;
    std::size_t task_count() const { return m_task_count; }

private:
    struct Slot {
        std::uint32_t next_free = 0;
        std::uint32_t version = 0;
    };
    struct Keys {
        mutable std::mutex lock;
        std::vector<Slot> slots;
        std::uint32_t free_head = 0;
        std::size_t live = 0;
    };
    struct Entry {
        std::optional<rizu::Task<void>> task;
        std::uint32_t version = 0;
    };

    // Frees a live key and takes its task; the caller drops or detaches it
    // outside the lock.
    std::optional<rizu::Task<void>> release(MessageTaskKey key);
    void forget_finished(MessageTaskKey keep);

    std::shared_ptr<Keys> m_keys;
    std::vector<Entry> m_tasks;
    std::size_t m_task_count = 0;
    absl::flat_hash_map<std::int64_t, MessageTaskKey> m_message_keys;
};

} // namespace vovud_ai_chat::xerod::message_task
