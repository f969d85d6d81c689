#include <rizu/arena.hpp>

#include <algorithm>
#include <cstdio>
#include <execinfo.h>
#include <unistd.h>

#include <fmt/format.h>
#include <xlog/log.hpp>
#include <xstd/panic.hpp>

namespace rizu::arena {

namespace {
constexpr const char* arena_target = "rizu::arena::arena";
// What a clear keeps beyond what the last use needed: a few chunks, and the
// slots of this many value records. One large frame (a long reply laid out
// whole once) must not keep its memory for the thread's life.
constexpr std::size_t kept_chunks = 2;
constexpr std::size_t kept_records = 16'384;
}

void detail::invalid_arena_dereference()
{
    std::fputs("Invalid access detected. Stacktrace:\n", stdout);
    std::fflush(stdout);
    void* frames[64];
    int n = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, n, STDOUT_FILENO);
    xstd::panic("attempted to dereference an ArenaRef after its Arena was cleared");
}

Arena::Arena(std::size_t chunk_size) : m_valid(new detail::ArenaValidity), m_chunk_size(chunk_size)
{
    if (chunk_size > static_cast<std::size_t>(PTRDIFF_MAX))
        xstd::panic("arena chunk size overflows");
    add_chunk();
}

Arena::~Arena()
{
    clear();
    detail::ArenaFlag::release(m_valid);
}

void Arena::add_chunk()
{
    Chunk chunk;
    chunk.memory = std::make_unique_for_overwrite<std::byte[]>(m_chunk_size);
    chunk.start = chunk.memory.get();
    chunk.end = chunk.start + m_chunk_size;
    chunk.offset = chunk.start;
    m_chunks.push_back(std::move(chunk));
}

void* Arena::bump(Chunk& chunk, std::size_t size, std::size_t align)
{
    auto offset = reinterpret_cast<std::uintptr_t>(chunk.offset);
    std::uintptr_t aligned = (offset + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
    std::uintptr_t end = aligned + size;
    if (end < aligned || end > reinterpret_cast<std::uintptr_t>(chunk.end))
        return nullptr;
    chunk.offset = reinterpret_cast<std::byte*>(end);
    return reinterpret_cast<void*>(aligned);
}

void* Arena::allocate(std::size_t size, std::size_t align)
{
    // Drop routines run during a clear must not allocate from the arena.
    if (m_clearing)
        xstd::panic("element arena already borrowed");
    if (void* at = bump(m_chunks[m_current_chunk], size, align))
        return at;
    ++m_current_chunk;
    if (m_current_chunk == m_chunks.size()) {
        add_chunk();
        if (m_current_chunk != m_chunks.size() - 1)
            xstd::panic("element arena chunk index out of step");
        XLOG_TRACE(arena_target, "increased element arena capacity to {}kb", capacity() / 1024);
    }
    if (void* at = bump(m_chunks[m_current_chunk], size, align))
        return at;
    xstd::panic(fmt::format("Arena chunk_size of {} is too small to allocate {} bytes", m_chunk_size, size));
}

void Arena::clear()
{
    m_valid->valid = false;
    detail::ArenaFlag::release(m_valid);
    m_valid = new detail::ArenaValidity;

    m_clearing = true;
    auto elements = std::move(m_elements);
    m_elements.clear();
    for (const DropRecord& record : elements)
        record.drop(record.value);
    // Keep the record list's storage for the next frame, unless it is far
    // larger than this one needed.
    const std::size_t records = elements.size();
    elements.clear();
    if (elements.capacity() > 2 * std::max(records, kept_records)) {
        elements.shrink_to_fit();
        elements.reserve(std::max(records, kept_records));
    }
    m_elements = std::move(elements);
    m_clearing = false;

    for (std::size_t i = 0; i <= m_current_chunk && i < m_chunks.size(); ++i)
        m_chunks[i].offset = m_chunks[i].start;
    m_chunks.resize(std::min(m_chunks.size(), std::max(m_current_chunk + 1, kept_chunks)));
    m_current_chunk = 0;
}

Arena& element_arena()
{
    thread_local Arena arena;
    return arena;
}

void clear_element_arena()
{
    element_arena().clear();
}

} // namespace rizu::arena
