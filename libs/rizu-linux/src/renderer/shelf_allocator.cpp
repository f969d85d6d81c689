#include "renderer/shelf_allocator.hpp"

#include <algorithm>

namespace rizu_linux {

namespace {

// Small heights in steps of 8, larger ones in steps of 32, so shelves stay
// close to their items' height.
std::int32_t bucket_height(std::int32_t h)
{
    std::int32_t step = h <= 64 ? 8 : 32;
    return (h + step - 1) / step * step;
}

} // namespace

std::optional<ShelfAllocator::Allocation> ShelfAllocator::allocate(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0 || width > m_width || height > m_height)
        return std::nullopt;
    std::int32_t bucket = bucket_height(height);
    for (auto& shelf : m_shelves) {
        if (shelf.height == bucket && m_width - shelf.used >= width) {
            Allocation a{m_next_id++, shelf.used, shelf.y};
            shelf.used += width;
            return a;
        }
    }
    // An item taller than the rest of the area still fits with its own height.
    std::int32_t shelf_height = std::min(bucket, m_height - m_next_y);
    if (shelf_height < height) {
        // No room for a new shelf: any taller shelf with space left will do.
        for (auto& shelf : m_shelves) {
            if (shelf.height >= height && m_width - shelf.used >= width) {
                Allocation a{m_next_id++, shelf.used, shelf.y};
                shelf.used += width;
                return a;
            }
        }
        return std::nullopt;
    }
    m_shelves.push_back({m_next_y, shelf_height, width});
    Allocation a{m_next_id++, 0, m_next_y};
    m_next_y += shelf_height;
    return a;
}

} // namespace rizu_linux
