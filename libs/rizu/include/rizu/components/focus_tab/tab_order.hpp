#pragma once

// The tab order of one frame, built from the tab-stop operations its paint
// recorded. Each stop sorts by its path (the tab indexes of the groups open
// around it, then its own), element by element with a prefix first, and by
// paint order on equal paths. Tab and Shift-Tab walk the order to the next or
// previous tab stop, cycling at the ends.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include <rizu/focus.hpp>
#include <rizu/frame.hpp>

namespace rizu {

enum class TabDirection : std::uint8_t { Next, Previous };

class TabOrder {
public:
    TabOrder() = default;
    explicit TabOrder(const TabStopMap& map);
    // Only the inserted handles that `keep` accepts: the stops of an open
    // popup, say, so that Tab cannot leave it.
    TabOrder(const TabStopMap& map, const std::function<bool(FocusId)>& keep);

    void insert(FocusId focus, std::int64_t tab_index, bool tab_stop);
    void begin_group(std::int64_t tab_index);
    void end_group();

    // Where Tab (or Shift-Tab) moves focus from `focused`; none when no node
    // is a tab stop.
    std::optional<FocusId> target(std::optional<FocusId> focused, TabDirection direction) const;
    // Every inserted focus id in tab order, stops or not.
    std::vector<FocusId> ids() const;
    // The tab stops alone, in tab order, each once.
    std::vector<FocusId> stops() const;

private:
    using Path = absl::InlinedVector<std::int64_t, 6>;
    struct Node {
        Path path;
        std::size_t insertion = 0;
        bool tab_stop = false;
        FocusId focus;
    };
    struct Before {
        bool operator()(const Node& a, const Node& b) const;
    };
    using Order = std::set<Node, Before>;

    std::optional<FocusId> walk(Order::const_iterator from, TabDirection direction) const;

    Path m_path;
    std::size_t m_insertions = 0;
    absl::flat_hash_map<std::uint64_t, Node> m_by_id;
    Order m_order;
};

} // namespace rizu
