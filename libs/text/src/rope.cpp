/*
 * Stores text as a list of shared, never modified chunks, and routes each edit through `replace`.
 * An edit copies the chunks around its range into one string, changes that string, cuts it into
 * new chunks and splices them in, so other ropes holding the old chunks see no change. The cached
 * length is updated with each edit and bounds the offsets.
 */
#include "text/rope.hpp"

#include <algorithm>

#include <xstd/text.hpp>

namespace text {

Rope::Rope(std::string_view text)
{
    append_chunks(m_chunks, text);
    m_len = text.size();
}

void Rope::append_chunks(std::vector<Chunk>& out, std::string_view text)
{
    while (!text.empty()) {
        std::size_t cut = text.size();
        // Up to twice the target stays whole, which avoids a tiny last chunk: 3000 bytes become
        // 1024 and 1976, while 2048 stay as one.
        if (cut > 2 * chunk_target) {
            cut = xstd::floor_char_boundary(text, chunk_target);
            // A cut of zero would never shorten the text and would loop forever, so the bytes are
            // cut at the target size instead.
            if (cut == 0)
                cut = std::min(text.size(), chunk_target);
        }
        out.push_back(std::make_shared<const std::string>(text.substr(0, cut)));
        text.remove_prefix(cut);
    }
}

// The views point into the chunks and last only while some rope still holds them.
std::vector<std::string_view> Rope::chunks() const
{
    std::vector<std::string_view> views;
    views.reserve(m_chunks.size());
    for (const Chunk& c : m_chunks)
        views.emplace_back(*c);
    return views;
}

std::string Rope::slice(std::size_t start, std::size_t end) const
{
    // Only the end needs clamping: a start past the text then fails the `start >= end` test and
    // gives an empty string.
    end = std::min(end, m_len);
    std::string out;
    if (start >= end)
        return out;
    out.reserve(end - start);
    std::size_t at = 0;
    for (const Chunk& c : m_chunks) {
        const std::size_t next = at + c->size();
        if (next > start && at < end) {
            const std::size_t from = start > at ? start - at : 0;
            const std::size_t to = std::min(end, next) - at;
            out.append(*c, from, to - from);
        }
        if (next >= end)
            break;
        at = next;
    }
    return out;
}

std::string Rope::to_string() const { return slice(0, m_len); }

void Rope::remove(std::size_t start, std::size_t end) { replace(start, end, {}); }

void Rope::insert(std::size_t offset, std::string_view text) { replace(offset, offset, text); }

void Rope::replace(std::size_t start, std::size_t end, std::string_view text)
{
    start = std::min(start, m_len);
    // A reversed range collapses to an insertion at `start`, which keeps the subtractions below
    // from wrapping.
    end = std::clamp(end, start, m_len);
    if (start == end && text.empty())
        return;
    // The chunks [first, last) hold the range; they are rebuilt from their
    // kept head, the new text and their kept tail. The rest are shared.
    std::size_t first = 0;
    std::size_t first_at = 0;
    // The strict comparison leaves an offset on a chunk border with the earlier chunk: with chunks
    // of 1000 and 500 bytes, inserting at 1000 rebuilds the first.
    while (first < m_chunks.size() && first_at + m_chunks[first]->size() < start) {
        first_at += m_chunks[first]->size();
        ++first;
    }
    // An empty rope, or an insertion at the very end, touches the last chunk.
    if (first == m_chunks.size() && first > 0) {
        --first;
        first_at -= m_chunks[first]->size();
    }
    std::size_t last = first;
    std::size_t last_end = first_at;
    while (last < m_chunks.size() && last_end < end) {
        last_end += m_chunks[last]->size();
        ++last;
    }
    // Inserting at offset 0 covers no bytes, so the loop above takes no chunk; the first one is
    // taken here for the new text to join.
    if (last == first && last < m_chunks.size()) {
        last_end += m_chunks[last]->size();
        ++last;
    }
    std::string rebuilt;
    rebuilt.reserve((last_end - first_at) - (end - start) + text.size());
    for (std::size_t i = first; i < last; ++i)
        rebuilt.append(*m_chunks[i]);
    rebuilt.replace(start - first_at, end - start, text);

    std::vector<Chunk> middle;
    // Removing all of the rebuilt text yields no chunks here, so no empty chunk is stored.
    append_chunks(middle, rebuilt);
    m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(first),
                   m_chunks.begin() + static_cast<std::ptrdiff_t>(last));
    m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(first), middle.begin(), middle.end());
    m_len = m_len - (end - start) + text.size();
}

} // namespace text
