/*
 * Rebuilds the keyboard focus order by replaying the insert and group operations recorded in a tab
 * stop map. Open groups form a path prefix, and nodes sort by path, then by insertion number. A
 * second index from focus id to its latest node gives a search its starting point, from which the
 * order is walked to the nearest real stop.
 */
#include <rizu/components/focus_tab/tab_order.hpp>

#include <algorithm>

namespace rizu {

namespace {
// The version fills the high half, so equal indexes with different versions give different keys:
// version 1 with index 7 gives 4294967303.
std::uint64_t key_of(FocusId id) { return (static_cast<std::uint64_t>(id.version) << 32) | id.index; }
} // namespace

// A path that is a prefix of another sorts first, so {2} comes before {2, 5}, and {2, 5} before
// {3}. Equal paths fall back to replay order.
bool TabOrder::Before::operator()(const Node& a, const Node& b) const
{
    if (std::lexicographical_compare(a.path.begin(), a.path.end(), b.path.begin(), b.path.end()))
        return true;
    if (std::lexicographical_compare(b.path.begin(), b.path.end(), a.path.begin(), a.path.end()))
        return false;
    return a.insertion < b.insertion;
}

TabOrder::TabOrder(const TabStopMap& map) : TabOrder(map, {}) {}

TabOrder::TabOrder(const TabStopMap& map, const std::function<bool(FocusId)>& keep)
{
    for (const TabStopOperation& op : map.operations()) {
        switch (op.kind) {
        case TabStopOperation::Kind::Insert:
            // A filtered stop still uses up a number, so the remaining nodes get the same
            // insertion numbers as without the filter.
            if (!keep || keep(op.focus))
                insert(op.focus, op.index, op.tab_stop);
            else
                ++m_insertions;
            break;
        case TabStopOperation::Kind::BeginGroup:
            begin_group(op.index);
            break;
        case TabStopOperation::Kind::EndGroup:
            end_group();
            break;
        }
    }
}

void TabOrder::insert(FocusId focus, std::int64_t tab_index, bool tab_stop)
{
    Node node{m_path, m_insertions++, tab_stop, focus};
    node.path.push_back(tab_index);
    // An id inserted twice leaves two nodes in the order, while this map points at the later one.
    m_by_id.insert_or_assign(key_of(focus), node);
    m_order.erase(node);
    m_order.insert(std::move(node));
}

void TabOrder::begin_group(std::int64_t tab_index)
{
    ++m_insertions;
    m_path.push_back(tab_index);
}

void TabOrder::end_group()
{
    ++m_insertions;
    // An unbalanced end from a broken paint is ignored rather than trusted.
    if (!m_path.empty())
        m_path.pop_back();
}

std::optional<FocusId> TabOrder::walk(Order::const_iterator from, TabDirection direction) const
{
    if (direction == TabDirection::Next) {
        for (auto it = std::next(from); it != m_order.end(); ++it)
            if (it->tab_stop)
                return it->focus;
    } else {
        for (auto it = from; it != m_order.begin();) {
            --it;
            if (it->tab_stop)
                return it->focus;
        }
    }
    return std::nullopt;
}

std::optional<FocusId> TabOrder::target(std::optional<FocusId> focused, TabDirection direction) const
{
    if (m_order.empty())
        return std::nullopt;
    if (focused) {
        if (auto node = m_by_id.find(key_of(*focused)); node != m_by_id.end()) {
            auto at = m_order.find(node->second);
            if (at != m_order.end())
                if (auto found = walk(at, direction))
                    return found;
        }
    }
    // Nothing focused, focus outside the order or no stop beyond it: cycle.
    auto edge = direction == TabDirection::Next ? m_order.begin() : std::prev(m_order.end());
    // The edge is tested here because walk() skips its starting node. With stops A and B and B
    // focused, Next finds nothing after B and comes round to A.
    if (edge->tab_stop)
        return edge->focus;
    return walk(edge, direction);
}

std::vector<FocusId> TabOrder::ids() const
{
    std::vector<FocusId> out;
    out.reserve(m_order.size());
    for (const Node& node : m_order)
        out.push_back(node.focus);
    return out;
}

std::vector<FocusId> TabOrder::stops() const
{
    std::vector<FocusId> out;
    for (const Node& node : m_order)
        // A handle painted twice is a stop where it was painted last, as Tab sees it.
        if (node.tab_stop && m_by_id.at(key_of(node.focus)).insertion == node.insertion)
            out.push_back(node.focus);
    return out;
}

} // namespace rizu
