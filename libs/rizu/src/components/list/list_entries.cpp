/*
 * Stores list entries in chunks, each with a summed height, so that a position can be found by
 * index or by y while skipping whole chunks. The chunk starts hold the index of each chunk's first
 * entry and must be rebuilt whenever chunk sizes change. Edits refresh the sums of the chunks they
 * touch and mark the total stale, and the next height query sums it again.
 */
#include <rizu/components/list/list_entries.hpp>

#include <algorithm>

#include <xstd/panic.hpp>

namespace rizu {

namespace {
// Chunks are split beyond this size so that a splice copies little.
constexpr std::size_t max_chunk = 256;
// Smaller than max_chunk, so that fresh pieces have room to grow before the next split: 300
// entries become 128, 128 and 44.
constexpr std::size_t split_chunk = 128;
} // namespace

float ListEntries::height() const
{
    if (m_height_dirty) {
        // Summed afresh so that repeated updates do not drift.
        float total = 0;
        for (const Chunk& chunk : m_chunks)
            total += chunk.height;
        m_height = total;
        m_height_dirty = false;
    }
    return m_height;
}

// Needs at least one chunk. With starts 0, 128 and 256, index 128 has two starts at or below it,
// which gives chunk 1.
std::size_t ListEntries::chunk_of(std::size_t index) const
{
    auto it = std::upper_bound(m_chunk_starts.begin(), m_chunk_starts.end(), index);
    return static_cast<std::size_t>(it - m_chunk_starts.begin()) - 1;
}

ListEntries::Position ListEntries::seek_index(std::size_t index) const
{
    if (index >= m_count)
        return {m_count, height()};
    std::size_t c = chunk_of(index);
    float y = 0;
    for (std::size_t i = 0; i < c; ++i)
        y += m_chunks[i].height;
    const Chunk& chunk = m_chunks[c];
    for (std::size_t i = 0, n = index - m_chunk_starts[c]; i < n; ++i)
        y += chunk.entries[i].height();
    return {index, y};
}

// An entry covers its start but not its end: with heights 10, 20 and 30, y = 10 gives index 1
// starting at 10. A NaN fails the comparison and gives the end position, as does a y at or past
// the total.
ListEntries::Position ListEntries::seek_y(float y) const
{
    if (!(y < height()))
        return {m_count, height()};
    float start = 0;
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        const Chunk& chunk = m_chunks[c];
        if (!(y < start + chunk.height)) {
            start += chunk.height;
            continue;
        }
        for (std::size_t i = 0; i < chunk.entries.size(); ++i) {
            float h = chunk.entries[i].height();
            if (y < start + h)
                return {m_chunk_starts[c] + i, start};
            start += h;
        }
    }
    // Reached when rounding makes the entry-by-entry sum fall just short of the chunk's stored
    // height.
    return {m_count, height()};
}

const ListEntry& ListEntries::at(std::size_t index) const
{
    if (index >= m_count)
        xstd::panic("list entry index out of range");
    std::size_t c = chunk_of(index);
    return m_chunks[c].entries[index - m_chunk_starts[c]];
}

void ListEntries::set(std::size_t index, ListEntry entry)
{
    if (index >= m_count)
        xstd::panic("list entry index out of range");
    std::size_t c = chunk_of(index);
    Chunk& chunk = m_chunks[c];
    ListEntry& slot = chunk.entries[index - m_chunk_starts[c]];
    // An equal entry skips the resum and leaves a cached total valid.
    if (slot == entry)
        return;
    slot = entry;
    resum(chunk);
}

void ListEntries::resum(Chunk& chunk)
{
    float h = 0;
    for (const ListEntry& e : chunk.entries)
        h += e.height();
    chunk.height = h;
    m_height_dirty = true;
}

// Replaces the entries from start up to but not including end with `count` unmeasured ones, after
// clamping the range: splice(2, 4, 3) on 10 entries leaves 11.
void ListEntries::splice(std::size_t start, std::size_t end, std::size_t count)
{
    start = std::min(start, m_count);
    end = std::clamp(end, start, m_count);
    // Gather the touched chunks into one run, edit it and cut it again.
    std::size_t first = m_chunks.empty() ? 0 : chunk_of(std::min(start, m_count ? m_count - 1 : 0));
    std::size_t last = m_chunks.empty() ? 0 : (end == 0 ? first : chunk_of(end - 1));
    // An insertion on a chunk boundary finds end - 1 in the chunk before `first`, so `last` is
    // raised to match.
    last = std::max(last, first);
    std::size_t base = m_chunks.empty() ? 0 : m_chunk_starts[first];
    std::vector<ListEntry> run;
    if (!m_chunks.empty()) {
        for (std::size_t c = first; c <= last; ++c)
            run.insert(run.end(), m_chunks[c].entries.begin(), m_chunks[c].entries.end());
    }
    run.erase(run.begin() + static_cast<std::ptrdiff_t>(start - base),
              run.begin() + static_cast<std::ptrdiff_t>(end - base));
    run.insert(run.begin() + static_cast<std::ptrdiff_t>(start - base), count, ListEntry::unmeasured());

    std::vector<Chunk> pieces;
    // An emptied run yields no piece, so no empty chunk is stored and the chunk starts stay
    // strictly increasing.
    if (run.size() <= max_chunk) {
        if (!run.empty())
            pieces.push_back({std::move(run), 0});
    } else {
        for (std::size_t at = 0; at < run.size(); at += split_chunk) {
            std::size_t to = std::min(run.size(), at + split_chunk);
            pieces.push_back({std::vector<ListEntry>(run.begin() + static_cast<std::ptrdiff_t>(at),
                                                     run.begin() + static_cast<std::ptrdiff_t>(to)),
                              0});
        }
    }
    for (Chunk& piece : pieces)
        resum(piece);
    if (m_chunks.empty()) {
        m_chunks = std::move(pieces);
    } else {
        auto from = m_chunks.begin() + static_cast<std::ptrdiff_t>(first);
        auto to = m_chunks.begin() + static_cast<std::ptrdiff_t>(last + 1);
        from = m_chunks.erase(from, to);
        m_chunks.insert(from, std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    }
    m_count = m_count - (end - start) + count;
    m_height_dirty = true;
    rebuild_starts();
}

// The sums are set to zero directly, which counts on unmeasured entries having no height. Entry
// counts do not change, so the chunk starts stay valid.
void ListEntries::reset_measurements()
{
    for (Chunk& chunk : m_chunks) {
        std::fill(chunk.entries.begin(), chunk.entries.end(), ListEntry::unmeasured());
        chunk.height = 0;
    }
    m_height = 0;
    m_height_dirty = false;
}

void ListEntries::rebuild_starts()
{
    m_chunk_starts.resize(m_chunks.size());
    std::size_t at = 0;
    for (std::size_t c = 0; c < m_chunks.size(); ++c) {
        m_chunk_starts[c] = at;
        at += m_chunks[c].entries.size();
    }
}

} // namespace rizu
