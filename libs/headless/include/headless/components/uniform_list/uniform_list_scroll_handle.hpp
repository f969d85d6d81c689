#pragma once

// The scroll state of a uniform list, kept by the list's owner and attached
// to the list every frame: the base scroll handle whose offset the list
// shows, a pending request to bring an item into view (carried out and
// cleared by the next prepaint of a list carrying the handle), the sizes of
// the last prepaint and whether item 0 is drawn at the bottom. Clones share
// one record. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/geometry.hpp>

namespace headless {

enum class ScrollStrategy : std::uint8_t { Top = 0, Center = 1, Bottom = 2, Nearest = 3 };

struct DeferredScrollToItem {
    std::size_t item_index = 0;
    // Rows kept free above the item.
    std::size_t offset = 0;
    ScrollStrategy strategy = ScrollStrategy::Top;
    // Scrolls even when the item is already in view.
    bool strict = false;
};

struct UniformListSizes {
    rizu::Size<rizu::Pixels> viewport;
    rizu::Size<rizu::Pixels> content;
};

class UniformListScrollHandle {
public:
    UniformListScrollHandle() : m_state(std::make_shared<State>()) {}

    // A clone: it shares the offset.
    rizu::ScrollHandle base_handle() const { return m_state->base; }
    std::optional<UniformListSizes> last_sizes() const { return m_state->last_sizes; }
    void set_last_sizes(UniformListSizes sizes) { m_state->last_sizes = sizes; }
    bool is_flipped() const { return m_state->flipped; }
    void set_flipped(bool flipped) { m_state->flipped = flipped; }

    void scroll_to_item(std::size_t index, ScrollStrategy strategy, std::size_t offset = 0, bool strict = false)
    {
        m_state->pending = DeferredScrollToItem{index, offset, strategy, strict};
    }
    std::optional<DeferredScrollToItem> pending() const { return m_state->pending; }
    std::optional<DeferredScrollToItem> take_pending() { return std::exchange(m_state->pending, std::nullopt); }

    bool operator==(const UniformListScrollHandle& other) const { return m_state == other.m_state; }

private:
    struct State {
        rizu::ScrollHandle base;
        std::optional<DeferredScrollToItem> pending;
        std::optional<UniformListSizes> last_sizes;
        bool flipped = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace headless
