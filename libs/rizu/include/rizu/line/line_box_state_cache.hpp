#pragma once

// The window's cache of shaped and wrapped paragraphs. Entries live in two
// generations: what a frame uses sits in the current one; at the end of the
// frame it becomes the previous one and survives only if the next frame uses
// it again (by lookup or `reuse_range`). Built for shared use: lookups take the
// current generation's read lock; moving entries between generations takes the
// previous generation's mutex, then the current one's write lock, in that order.
// The platform is asked with no lock held.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "rizu/line/line.hpp"
#include "rizu/shared_string.hpp"

namespace rizu {

struct LineCacheKey {
    SharedString text;
    absl::InlinedVector<LineLayoutRun, 4> line_layout_runs;
    std::vector<SpanElementLayout> span_element_layouts;
    std::optional<Pixels> wrap_width;
    std::optional<std::size_t> line_clamp;
    std::optional<OverflowWrap> overflow_wrap;

    bool operator==(const LineCacheKey&) const = default;
};

std::size_t hash_value(const LineCacheKey& key);

class LineBoxStateCache {
public:
    // The cached state for the paragraph, computed on a miss.
    std::shared_ptr<const LineBoxState> line_box_state(PlatformTextSystem& platform, SharedString text,
                                                       std::span<const LineLayoutRun> runs,
                                                       std::span<const SpanElementLayout> elements,
                                                       std::optional<Pixels> wrap_width,
                                                       std::optional<std::size_t> line_clamp,
                                                       std::optional<OverflowWrap> overflow_wrap);

    // The cached state; on a miss it is computed while this frame has
    // computed fewer than `budget` bytes of text through this call, and is
    // none after: the caller shows something in its place and asks again in
    // a later frame.
    std::shared_ptr<const LineBoxState> line_box_state_within(std::size_t budget, PlatformTextSystem& platform,
                                                              SharedString text, std::span<const LineLayoutRun> runs,
                                                              std::span<const SpanElementLayout> elements,
                                                              std::optional<Pixels> wrap_width,
                                                              std::optional<std::size_t> line_clamp,
                                                              std::optional<OverflowWrap> overflow_wrap);
    // Whether the frame that finished last left a state for later.
    bool deferred() const { return m_deferred_last; }

    // frame cycle
    // The number of keys the current frame has used so far.
    std::size_t line_index() const;
    // Carries the states used between two indexes of the previous frame over
    // into the current one; panics on a range outside the previous index list.
    void reuse_range(std::size_t start, std::size_t end);
    // The current generation becomes the previous one.
    void finish_frame();

    // How many states were computed (misses), for tests and statistics.
    std::size_t computed_count() const { return m_computed.load(std::memory_order_relaxed); }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(const std::shared_ptr<const LineCacheKey>& k) const { return hash_value(*k); }
        std::size_t operator()(const LineCacheKey& k) const { return hash_value(k); }
    };
    struct KeyEq {
        using is_transparent = void;
        static const LineCacheKey& deref(const std::shared_ptr<const LineCacheKey>& k) { return *k; }
        static const LineCacheKey& deref(const LineCacheKey& k) { return k; }
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const { return deref(a) == deref(b); }
    };
    struct Generation {
        absl::flat_hash_map<std::shared_ptr<const LineCacheKey>, std::shared_ptr<const LineBoxState>, KeyHash, KeyEq>
            states;
        std::vector<std::shared_ptr<const LineCacheKey>> used;
    };

    std::mutex m_previous_lock;
    Generation m_previous;
    mutable std::shared_mutex m_current_lock;
    Generation m_current;
    std::atomic<std::size_t> m_computed{0};
    // Budgeted lookups come from the main thread's layout only.
    std::size_t m_budget_used = 0;
    bool m_deferred = false;
    bool m_deferred_last = false;

    std::shared_ptr<const LineBoxState> lookup(PlatformTextSystem& platform, SharedString text,
                                               std::span<const LineLayoutRun> runs,
                                               std::span<const SpanElementLayout> elements,
                                               std::optional<Pixels> wrap_width, std::optional<std::size_t> line_clamp,
                                               std::optional<OverflowWrap> overflow_wrap,
                                               std::optional<std::size_t> budget);
};

} // namespace rizu
