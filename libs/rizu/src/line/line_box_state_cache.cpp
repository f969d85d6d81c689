/*
 * Keeps shaped and wrapped line box states across two frames, so that text still in use is not
 * shaped again. A lookup tries the current frame's map, then moves a hit over from the previous
 * frame's, and otherwise rewraps the unwrapped state or computes one. finish_frame must run
 * between frames: it makes the current map the previous one and drops what the ended frame did not
 * use. The used list records keys in order of first use, which lets reuse_range carry over a
 * stretch by index.
 */
#include "rizu/line/line_box_state_cache.hpp"

#include <utility>

#include <bit>

#include "xstd/fx_hash.hpp"
#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace rizu {

// An absent option is hashed as an all-ones value; read as a float those bits are NaN, which no
// ordinary width has. Floats go in by bit pattern, so 0.0 and -0.0 hash apart.
std::size_t hash_value(const LineCacheKey& key)
{
    xstd::FxHasher h;
    h.write_str(key.text.view());
    for (const auto& run : key.line_layout_runs) {
        h.write_u64(run.len);
        h.write_u64(run.font_id.value);
        h.write_u32(std::bit_cast<std::uint32_t>(run.font_size));
        h.write_u32(std::bit_cast<std::uint32_t>(run.line_height));
    }
    for (const auto& e : key.span_element_layouts) {
        h.write_u64(e.utf8_ix);
        h.write_u32(std::bit_cast<std::uint32_t>(e.bounds.size.width.value));
        h.write_u32(std::bit_cast<std::uint32_t>(e.bounds.size.height.value));
    }
    h.write_u32(key.wrap_width ? std::bit_cast<std::uint32_t>(key.wrap_width->value) : 0xFFFF'FFFFu);
    h.write_u64(key.line_clamp.value_or(~std::size_t{0}));
    h.write_u8(key.overflow_wrap ? static_cast<std::uint8_t>(*key.overflow_wrap) : 0xFF);
    return h.finish();
}

std::shared_ptr<const LineBoxState> LineBoxStateCache::line_box_state(
    PlatformTextSystem& platform, SharedString text, std::span<const LineLayoutRun> runs,
    std::span<const SpanElementLayout> elements, std::optional<Pixels> wrap_width,
    std::optional<std::size_t> line_clamp, std::optional<OverflowWrap> overflow_wrap)
{
    return lookup(platform, std::move(text), runs, elements, wrap_width, line_clamp, overflow_wrap, std::nullopt);
}

// Returns null when the text would have to be shaped and the frame's budget, counted in bytes of
// text, is used up. States found in either map cost nothing.
std::shared_ptr<const LineBoxState> LineBoxStateCache::line_box_state_within(
    std::size_t budget, PlatformTextSystem& platform, SharedString text, std::span<const LineLayoutRun> runs,
    std::span<const SpanElementLayout> elements, std::optional<Pixels> wrap_width,
    std::optional<std::size_t> line_clamp, std::optional<OverflowWrap> overflow_wrap)
{
    return lookup(platform, std::move(text), runs, elements, wrap_width, line_clamp, overflow_wrap, budget);
}

std::shared_ptr<const LineBoxState> LineBoxStateCache::lookup(
    PlatformTextSystem& platform, SharedString text, std::span<const LineLayoutRun> runs,
    std::span<const SpanElementLayout> elements, std::optional<Pixels> wrap_width,
    std::optional<std::size_t> line_clamp, std::optional<OverflowWrap> overflow_wrap,
    std::optional<std::size_t> budget)
{
    // The probe borrows the caller's text: a paragraph's text is copied only
    // when a new key is stored, not at every lookup of every frame.
    LineCacheKey probe;
    probe.text = SharedString::from_static(text.view());
    probe.line_layout_runs.assign(runs.begin(), runs.end());
    probe.span_element_layouts.assign(elements.begin(), elements.end());
    probe.wrap_width = wrap_width;
    probe.line_clamp = line_clamp;
    probe.overflow_wrap = overflow_wrap;

    {
        // This lock and the next are held just for their own search, since the recursive call
        // below takes them again and shaping would hold up other threads.
        std::shared_lock lock(m_current_lock);
        if (auto it = m_current.states.find(probe); it != m_current.states.end())
            return it->second;
    }

    std::shared_ptr<const LineCacheKey> key;
    std::shared_ptr<const LineBoxState> state;
    {
        std::lock_guard lock(m_previous_lock);
        if (auto node = m_previous.states.extract(probe)) {
            key = std::move(node.key());
            state = std::move(node.mapped());
        }
    }
    // Wrapped for a width (or clamped): the paragraph's unwrapped state,
    // found or shaped, is wrapped again, so that every width shares its
    // glyphs and the paragraph is shaped once. That state keeps its entry in
    // this frame only; its line lives on in the states that share it.
    if (!state && (wrap_width || line_clamp || overflow_wrap)) {
        // Recurses one level at most, as the inner call has no width, clamp or wrap mode. The
        // inner call also does the charging, so rewrapping a line that is already cached uses no
        // budget.
        if (auto shaped = lookup(platform, text, runs, elements, std::nullopt, std::nullopt, std::nullopt, budget)) {
            state = shaped->rewrapped(text.view(), elements, wrap_width, line_clamp, overflow_wrap);
            auto owned = std::make_shared<LineCacheKey>(std::move(probe));
            // The probe's text borrows from the caller, so the stored key needs its own copy;
            // otherwise it would outlive the bytes it points to.
            owned->text = SharedString(text.view());
            key = std::move(owned);
        } else {
            return nullptr;
        }
    } else if (!state && budget) {
        // Tested before the text is added, so the last paragraph may overshoot: with budget 100
        // and 90 used, 50 more bytes pass and bring it to 140, and the next text is deferred.
        if (m_budget_used >= *budget) {
            m_deferred = true;
            return nullptr;
        }
        m_budget_used += text.view().size();
    }
    if (!state) {
        XLOG_DEBUG("rizu::line::line_box_state_cache",
                   "compute line box state, line_cacke_key=LineCacheKey {{ text: {:?}, runs: {}, wrap_width: {}, "
                   "line_clamp: {}, overflow_wrap: {} }}",
                   probe.text.view(), probe.line_layout_runs.size(), wrap_width ? wrap_width->value : -1.0f,
                   line_clamp ? static_cast<long>(*line_clamp) : -1L,
                   overflow_wrap ? static_cast<int>(*overflow_wrap) : -1);
        state = LineBoxState::compute(platform, text.view(), runs, elements, wrap_width, line_clamp, overflow_wrap);
        m_computed.fetch_add(1, std::memory_order_relaxed);
        auto owned = std::make_shared<LineCacheKey>(std::move(probe));
        owned->text = SharedString(text.view());
        key = std::move(owned);
    }

    std::unique_lock lock(m_current_lock);
    // Another thread may have stored the same key in the meantime. Its state is then replaced and
    // the key is not listed again, so used holds one entry per key.
    auto [it, inserted] = m_current.states.insert_or_assign(key, state);
    if (inserted)
        m_current.used.push_back(std::move(key));
    return state;
}

// Two readings of this count around some work give the range that reuse_range takes in the
// following frame.
std::size_t LineBoxStateCache::line_index() const
{
    std::shared_lock lock(m_current_lock);
    return m_current.used.size();
}

void LineBoxStateCache::reuse_range(std::size_t start, std::size_t end)
{
    // Takes the previous lock before the current one, as finish_frame does; opposite orders in the
    // two could deadlock.
    std::lock_guard previous_lock(m_previous_lock);
    std::unique_lock current_lock(m_current_lock);
    if (start > end)
        xstd::panic(fmt::format("slice index starts at {} but ends at {}", start, end));
    if (end > m_previous.used.size())
        xstd::panic(fmt::format("range end index {} out of range for slice of length {}", end,
                                m_previous.used.size()));
    for (std::size_t i = start; i < end; ++i) {
        const auto& key = m_previous.used[i];
        // A state already moved by a lookup in this frame is gone from the map but not from the
        // list, so indices stay valid and it is skipped here.
        if (auto node = m_previous.states.extract(*key)) {
            auto [it, inserted] = m_current.states.insert_or_assign(key, std::move(node.mapped()));
            if (inserted)
                m_current.used.push_back(key);
        }
    }
}

void LineBoxStateCache::finish_frame()
{
    std::lock_guard previous_lock(m_previous_lock);
    std::unique_lock current_lock(m_current_lock);
    std::swap(m_previous, m_current);
    m_current.states.clear();
    m_current.used.clear();
    m_deferred_last = std::exchange(m_deferred, false);
    m_budget_used = 0;
}

} // namespace rizu
