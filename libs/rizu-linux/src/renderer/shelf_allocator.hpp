#pragma once

// Packs rectangles into a fixed area on horizontal shelves, one column wide.
// Shelf heights are rounded up to buckets so that rows of similar glyphs share
// a shelf. Freed space is never reused: the atlas drops whole textures.

#include <cstdint>
#include <optional>
#include <vector>

namespace rizu_linux {

class ShelfAllocator {
public:
    struct Allocation {
        std::uint32_t id = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    ShelfAllocator(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

    std::optional<Allocation> allocate(std::int32_t width, std::int32_t height);

private:
    struct Shelf {
        std::int32_t y = 0;
        std::int32_t height = 0;
        std::int32_t used = 0;
    };

    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_next_y = 0;
    std::uint32_t m_next_id = 1;
    std::vector<Shelf> m_shelves;
};

} // namespace rizu_linux
