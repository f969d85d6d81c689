#pragma once

// The cached sizes of a virtual list's items, in item order, with the summed
// height kept per chunk so that seeks by index or by y and the content
// height stay cheap for hundreds of thousands of items.

#include <cstddef>
#include <vector>

#include <rizu/geometry.hpp>

namespace rizu {

// One item's cached size; unmeasured items count as height 0.
struct ListEntry {
    bool measured = false;
    Size<Pixels> size{};

    static ListEntry unmeasured() { return {}; }
    static ListEntry measured_as(Size<Pixels> size) { return {true, size}; }
    float height() const { return measured ? size.height.value : 0.f; }
    bool operator==(const ListEntry&) const = default;
};

class ListEntries {
public:
    // Where a seek landed: the entry index and the summed height before it.
    struct Position {
        std::size_t index = 0;
        float y = 0;
    };

    std::size_t count() const { return m_count; }
    float height() const;

    // Lands on entry `index`, or at the end when `index` is the count or more.
    Position seek_index(std::size_t index) const;
    // Lands on the entry whose span [start, start + height) holds `y` (the
    // later one on a boundary), or at the end when `y` is past the content.
    Position seek_y(float y) const;

    const ListEntry& at(std::size_t index) const;
    void set(std::size_t index, ListEntry entry);
    // Replaces [start, end) by `count` unmeasured entries.
    void splice(std::size_t start, std::size_t end, std::size_t count);
    // Every entry becomes unmeasured; the count stays.
    void reset_measurements();

private:
    struct Chunk {
        std::vector<ListEntry> entries;
        float height = 0;
    };
    std::size_t chunk_of(std::size_t index) const;
    void rebuild_starts();
    void resum(Chunk& chunk);

    std::vector<Chunk> m_chunks;
    std::vector<std::size_t> m_chunk_starts;
    std::size_t m_count = 0;
    mutable float m_height = 0;
    mutable bool m_height_dirty = false;
};

} // namespace rizu
