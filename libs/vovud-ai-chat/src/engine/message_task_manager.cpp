/*
 * Keeps running tasks under versioned keys and maps message ids to those keys. A key comes from
 * insert, gets its task through set and is tied to a message by set_message_key; remove_message
 * cancels the task, while finish lets it run out. Both go through release, which retires the key
 * and hands the task back. The slots behind m_keys are touched only under its lock, while the
 * tasks and the message map belong to the manager itself.
 */
#include "vovud-ai-chat/engine/message_task_manager.hpp"

#include <algorithm>

#include "xstd/panic.hpp"

namespace vovud_ai_chat::xerod::message_task {

// An odd slot version means in use, an even one free. A first key has version 1; release makes the
// slot 2 and the next insert 3, so the old key no longer matches.
MessageTaskKey MessageTaskManager::insert() const
{
    Keys& keys = *m_keys;
    std::lock_guard guard(keys.lock);
    MessageTaskKey key;
    // Free slots form a list linked by next_free. A head equal to the slot count means that none
    // is free and a new slot must be added.
    if (keys.free_head < keys.slots.size()) {
        auto& slot = keys.slots[keys.free_head];
        key = {keys.free_head, slot.version | 1u};
        keys.free_head = slot.next_free;
        slot.version |= 1u;
        slot.next_free = 0;
    } else {
        // Keeps the new index and the free_head that follows it within 32 bits.
        if (keys.slots.size() > 0xFFFFFFFEull - 1)
            xstd::panic("MessageTaskManager: the key store is full");
        key = {static_cast<std::uint32_t>(keys.slots.size()), 1};
        keys.slots.push_back(Slot{0, 1});
        keys.free_head = static_cast<std::uint32_t>(keys.slots.size());
    }
    ++keys.live;
    return key;
}

// Ignores a null key. If the entry holds version 5, a late set with version 3 gives -2 and is
// dropped, while version 7 gives 2 and replaces the task.
void MessageTaskManager::set(MessageTaskKey key, rizu::Task<void> task)
{
    if (key.is_null())
        return;
    forget_finished(key);
    if (m_tasks.size() <= key.index)
        m_tasks.resize(static_cast<std::size_t>(key.index) + 1);
    auto& entry = m_tasks[key.index];
    if (!entry.task) {
        entry.task.emplace(std::move(task));
        entry.version = key.version | 1u;
        ++m_task_count;
        return;
    }
    if (entry.version == key.version) {
        *entry.task = std::move(task);
        return;
    }
    // Wrapping difference: a newer entry wins over a late set of an old key.
    if (static_cast<std::int32_t>(key.version - entry.version) < 0)
        return;
    *entry.task = std::move(task);
    entry.version = key.version | 1u;
}

void MessageTaskManager::set_message_key(std::int64_t message_id, MessageTaskKey key)
{
    m_message_keys[message_id] = key;
}

void MessageTaskManager::remove_message(std::int64_t message_id)
{
    auto found = m_message_keys.find(message_id);
    if (found == m_message_keys.end())
        return;
    auto key = found->second;
    m_message_keys.erase(found);
    // Dropped outside the lock: cancelling may run other code.
    release(key).reset();
}

void MessageTaskManager::finish(MessageTaskKey key)
{
    if (key.is_null())
        return;
    absl::erase_if(m_message_keys, [&](const auto& entry) { return entry.second == key; });
    // Called from the task's own last step: it runs to its end, not cancelled.
    if (auto task = release(key))
        task->detach();
}

// Slot and task are checked separately, so a key that never got a task is still freed. A stale key
// matches neither and changes nothing. The task is returned rather than dropped here because the
// lock is still held.
std::optional<rizu::Task<void>> MessageTaskManager::release(MessageTaskKey key)
{
    if (key.version == 0)
        return std::nullopt;
    std::optional<rizu::Task<void>> taken;
    Keys& keys = *m_keys;
    std::lock_guard guard(keys.lock);
    if (key.index < keys.slots.size() && keys.slots[key.index].version == key.version) {
        auto& slot = keys.slots[key.index];
        slot.next_free = keys.free_head;
        keys.free_head = key.index;
        --keys.live;
        // Odd becomes even: the slot is free and copies of the key go stale.
        ++slot.version;
    }
    if (key.index < m_tasks.size() && m_tasks[key.index].task && m_tasks[key.index].version == key.version) {
        taken = std::move(m_tasks[key.index].task);
        m_tasks[key.index].task.reset();
        --m_task_count;
    }
    return taken;
}

// Tasks that ended without calling `finish` leave before the next is stored;
// the key being set stays live, as `set` replaces its task itself.
void MessageTaskManager::forget_finished(MessageTaskKey keep)
{
    // Collected first, so that the message ids pointing at these keys can be erased in one pass
    // before the keys are released.
    std::vector<MessageTaskKey> finished;
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        const auto& entry = m_tasks[i];
        const MessageTaskKey key{static_cast<std::uint32_t>(i), entry.version};
        if (entry.task && key != keep && entry.task->is_complete())
            finished.push_back(key);
    }
    if (finished.empty())
        return;
    absl::erase_if(m_message_keys, [&](const auto& entry) {
        return std::ranges::find(finished, entry.second) != finished.end();
    });
    for (auto key : finished)
        release(key).reset();
}

std::optional<MessageTaskKey> MessageTaskManager::message_key(std::int64_t message_id) const
{
    auto found = m_message_keys.find(message_id);
    if (found == m_message_keys.end())
        return std::nullopt;
    return found->second;
}

bool MessageTaskManager::has_task(MessageTaskKey key) const
{
    return key.index < m_tasks.size() && m_tasks[key.index].task && m_tasks[key.index].version == key.version;
}

// Counts keys inserted and not yet released, whether or not a task was set for them.
std::size_t MessageTaskManager::live_key_count() const
{
    std::lock_guard guard(m_keys->lock);
    return m_keys->live;
}

} // namespace vovud_ai_chat::xerod::message_task
