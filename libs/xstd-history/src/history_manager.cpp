/*
 * Stamps each recorded edit with a running group number and moves whole groups between the stacks.
 * Both take methods pop newest first and push back in reverse, so entries regain recording order
 * and keep their numbers.
 */
#include "xstd-history/history_manager.hpp"

#include <algorithm>

namespace xstd_history {

void HistoryManager::push(std::string old_text, std::string new_text, ByteRange old_range, Instant now)
{
    if (m_is_paused)
        return;
    HistoryEntry entry;
    // Must read the size before new_text is moved away. Replacing {4, 7} with five bytes gives {4,
    // 9}.
    entry.new_range = {old_range.start, old_range.start + new_text.size()};
    entry.old_text = std::move(old_text);
    entry.new_text = std::move(new_text);
    entry.old_range = old_range;

    Duration since = now > m_last_push_at ? now - m_last_push_at : Duration::zero();
    // With no interval set, every edit gets its own group.
    if (!m_group_interval || since > *m_group_interval)
        ++m_group_counter;
    m_last_push_at = now;

    // Makes room for one more: 1000 entries under a limit lowered to 10 lose 991. Zero means no
    // limit.
    if (m_max_len > 0 && m_undo_stack.size() >= m_max_len)
        m_undo_stack.erase(m_undo_stack.begin(), m_undo_stack.begin() + (m_undo_stack.size() - m_max_len + 1));
    entry.group = m_group_counter;
    m_undo_stack.push_back(std::move(entry));
}

namespace {

// Pops the top entry and every other entry of its group, newest first.
std::vector<HistoryEntry> pop_group(std::vector<HistoryEntry>& stack)
{
    std::vector<HistoryEntry> taken;
    if (stack.empty())
        return taken;
    const std::uint64_t group = stack.back().group;
    taken.push_back(std::move(stack.back()));
    stack.pop_back();
    while (true) {
        auto it = std::find_if(stack.rbegin(), stack.rend(), [&](const HistoryEntry& e) { return e.group == group; });
        if (it == stack.rend())
            break;
        taken.push_back(std::move(*it));
        // A reverse iterator's base() lies one past its element, hence the std::next.
        stack.erase(std::next(it).base());
    }
    return taken;
}

} // namespace

std::vector<HistoryEntry> HistoryManager::take_undo_group()
{
    std::vector<HistoryEntry> group = pop_group(m_undo_stack);
    // Copies, because the group is also returned.
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        m_redo_stack.push_back(*it);
    return group;
}

std::vector<HistoryEntry> HistoryManager::take_redo_group()
{
    std::vector<HistoryEntry> group = pop_group(m_redo_stack);
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        m_undo_stack.push_back(*it);
    std::reverse(group.begin(), group.end());
    return group;
}

} // namespace xstd_history
