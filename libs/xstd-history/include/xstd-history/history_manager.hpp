#pragma once

// The undo and redo stacks of one text buffer. Entries recorded less than the
// group interval apart share a group, and undo or redo moves a whole group
// between the stacks at once; applying the entries to the text is the
// caller's, which pauses recording meanwhile. The clock is the caller's too,
// so grouping follows whatever time source drives it. Main thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xstd_history {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::nanoseconds;

// A byte range of the text, half open.
struct ByteRange {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const ByteRange&) const = default;
};

struct HistoryEntry {
    // What the edit removed and what it inserted.
    std::string old_text;
    std::string new_text;
    // The replaced range in the text before the edit.
    ByteRange old_range;
    // Where the inserted text lies after the edit.
    ByteRange new_range;
    std::uint64_t group = 0;

    bool operator==(const HistoryEntry&) const = default;
};

class HistoryManager {
public:
    static constexpr std::size_t default_max_len = 1000;
    static constexpr Duration default_group_interval = std::chrono::seconds(1);

    explicit HistoryManager(Instant created_at) : m_last_push_at(created_at) {}

    // recording
    // Records an edit at `now` unless paused. A pause of exactly the group
    // interval keeps the group; a clock that went back counts as no time.
    // The oldest entry goes once the stack holds `max_len`.
    void push(std::string old_text, std::string new_text, ByteRange old_range, Instant now);

    // undo and redo
    // Takes the newest group off the undo stack, newest entry first, and
    // puts it on the redo stack with its newest entry on top. Empty when
    // there is nothing to undo.
    std::vector<HistoryEntry> take_undo_group();
    // Takes the top group off the redo stack and puts it back on the undo
    // stack in recording order; answers the entries oldest first, the order
    // to re-apply them in.
    std::vector<HistoryEntry> take_redo_group();

    // Recording stops while paused (while undo or redo re-applies entries).
    void set_paused(bool paused) { m_is_paused = paused; }
    bool is_paused() const { return m_is_paused; }

    // settings and queries
    void set_group_interval(std::optional<Duration> interval) { m_group_interval = interval; }
    void set_max_len(std::size_t max_len) { m_max_len = max_len; }
    const std::vector<HistoryEntry>& undo_stack() const { return m_undo_stack; }
    const std::vector<HistoryEntry>& redo_stack() const { return m_redo_stack; }

private:
    std::vector<HistoryEntry> m_undo_stack;
    std::vector<HistoryEntry> m_redo_stack;
    Instant m_last_push_at;
    std::optional<Duration> m_group_interval = default_group_interval;
    std::uint64_t m_group_counter = 0;
    std::size_t m_max_len = default_max_len;
    bool m_is_paused = false;
};

} // namespace xstd_history
