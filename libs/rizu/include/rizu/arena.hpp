#pragma once

// The per-thread bump arena that holds every element of a frame. Nothing is
// freed singly: `clear` drops every value in allocation order and rewinds the
// chunks, which are kept for the next frame as far as this one needed them.
// Handles share a validity flag, so one kept past its frame aborts at its
// next dereference instead of reading reused memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace rizu::arena {

namespace detail {

// Single-threaded counted boolean, shared by the arena and its handles.
struct ArenaValidity {
    std::uint32_t refs = 1;
    bool valid = true;
};

class ArenaFlag {
public:
    ArenaFlag() = default;
    explicit ArenaFlag(ArenaValidity* cell) : m_cell(cell) { ++m_cell->refs; }
    ArenaFlag(const ArenaFlag& other) : m_cell(other.m_cell)
    {
        if (m_cell)
            ++m_cell->refs;
    }
    ArenaFlag(ArenaFlag&& other) noexcept : m_cell(std::exchange(other.m_cell, nullptr)) {}
    ArenaFlag& operator=(ArenaFlag other) noexcept
    {
        std::swap(m_cell, other.m_cell);
        return *this;
    }
    ~ArenaFlag() { release(m_cell); }

    bool is_valid() const { return m_cell && m_cell->valid; }
    static void release(ArenaValidity* cell)
    {
        if (cell && --cell->refs == 0)
            delete cell;
    }

private:
    ArenaValidity* m_cell = nullptr;
};

[[noreturn]] void invalid_arena_dereference();

} // namespace detail

template <typename T>
class ArenaBox;

class Arena {
public:
    static constexpr std::size_t default_chunk_size = 1'048'576;

    explicit Arena(std::size_t chunk_size = default_chunk_size);
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    template <typename T>
    ArenaBox<std::remove_cvref_t<T>> alloc(T&& value);
    // Constructs a V from `args` in place.
    template <typename V, typename... Args>
    ArenaBox<V> emplace(Args&&... args);

    // Drops every value, first allocated first, and rewinds the used chunks;
    // chunks past those this use needed (and past a few) are freed.
    void clear();
    std::size_t capacity() const { return m_chunks.size() * m_chunk_size; }
    std::size_t chunk_count() const { return m_chunks.size(); }
    std::size_t len() const { return m_elements.size(); }

private:
    struct Chunk {
        std::unique_ptr<std::byte[]> memory;
        std::byte* start = nullptr;
        std::byte* end = nullptr;
        std::byte* offset = nullptr;
    };
    struct DropRecord {
        void* value;
        void (*drop)(void*);
    };

    void* allocate(std::size_t size, std::size_t align);
    static void* bump(Chunk& chunk, std::size_t size, std::size_t align);
    void add_chunk();

    std::vector<Chunk> m_chunks;
    std::vector<DropRecord> m_elements;
    detail::ArenaValidity* m_valid;
    std::size_t m_chunk_size;
    std::size_t m_current_chunk = 0;
    bool m_clearing = false;
};

// Owning handle of one arena value; dropping it releases only its share of
// the validity flag (the value dies with the arena's next clear).
template <typename T>
class ArenaBox {
public:
    ArenaBox() = default;
    ArenaBox(T* value, detail::ArenaFlag flag) : m_value(value), m_flag(std::move(flag)) {}

    T& operator*() const { return *get(); }
    T* operator->() const { return get(); }
    T* get() const
    {
        if (!m_flag.is_valid())
            detail::invalid_arena_dereference();
        return m_value;
    }
    bool is_valid() const { return m_flag.is_valid(); }
    explicit operator bool() const { return m_value != nullptr; }

    // A view of the same value as another type (a drawable as its element
    // object); the flag share moves along.
    template <typename F>
    auto map(F&& f) &&
    {
        using U = std::remove_reference_t<decltype(f(*get()))>;
        U& mapped = f(*get());
        return ArenaBox<U>(&mapped, std::move(m_flag));
    }

    // The value and the flag share, for type-erased handles.
    std::pair<T*, detail::ArenaFlag> into_raw() && { return {m_value, std::move(m_flag)}; }

private:
    T* m_value = nullptr;
    detail::ArenaFlag m_flag;
};

// Read-only handle with the same check.
template <typename T>
class ArenaRef {
public:
    explicit ArenaRef(ArenaBox<T> box) : m_box(std::move(box)) {}
    const T& operator*() const { return *m_box; }
    const T* operator->() const { return m_box.get(); }

private:
    ArenaBox<T> m_box;
};

// The calling thread's arena, created on first use with 1 MiB chunks.
Arena& element_arena();
// Run by every driver of a window draw right after it.
void clear_element_arena();

template <typename T>
ArenaBox<std::remove_cvref_t<T>> Arena::alloc(T&& value)
{
    return emplace<std::remove_cvref_t<T>>(std::forward<T>(value));
}

template <typename V, typename... Args>
ArenaBox<V> Arena::emplace(Args&&... args)
{
    void* at = allocate(sizeof(V), alignof(V));
    V* placed = ::new (at) V(std::forward<Args>(args)...);
    m_elements.push_back({placed, [](void* p) { static_cast<V*>(p)->~V(); }});
    return ArenaBox<V>(placed, detail::ArenaFlag(m_valid));
}

} // namespace rizu::arena

namespace rizu {
using arena::clear_element_arena;
using arena::element_arena;
} // namespace rizu
