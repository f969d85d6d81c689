#include <rizu/frame.hpp>

#include <algorithm>
#include <cmath>

#include <xstd/panic.hpp>

#include <rizu/window.hpp>

namespace rizu {

namespace {
std::uint64_t focus_key(FocusId id)
{
    return (static_cast<std::uint64_t>(id.version) << 32) | id.index;
}
} // namespace

// --- hit testing ---

bool HitboxId::is_hovered(const Window& window) const
{
    return window.mouse_hit_test().is_hovered(*this);
}

bool HitboxId::should_handle_scroll_x(const Window& window) const
{
    return window.mouse_hit_test().scrolls_x(*this);
}

bool HitboxId::should_handle_scroll_y(const Window& window) const
{
    return window.mouse_hit_test().scrolls_y(*this);
}

bool HitTest::within(HitboxId id, std::size_t count) const
{
    std::size_t n = std::min(count, ids.size());
    return std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n), id) !=
           ids.begin() + static_cast<std::ptrdiff_t>(n);
}

HitTest hit_test(const std::vector<Hitbox>& hitboxes, Point<Pixels> position)
{
    HitTest result;
    std::optional<std::size_t> hover, scroll_x, scroll_y;
    for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
        const Hitbox& hitbox = *it;
        Bounds<Pixels> area = hitbox.bounds.intersect(hitbox.content_mask.bounds);
        float x = position.x.value - hitbox.transform.translation[0];
        float y = position.y.value - hitbox.transform.translation[1];
        const auto& m = hitbox.transform.rotation_scale;
        float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        if (std::fabs(det) >= 0.0001f) {
            float ix = (m[1][1] * x - m[0][1] * y) / det;
            float iy = (-m[1][0] * x + m[0][0] * y) / det;
            x = ix;
            y = iy;
        }
        bool inside = area.origin.x.value <= x && x < area.origin.x.value + area.size.width.value &&
                      area.origin.y.value <= y && y < area.origin.y.value + area.size.height.value;
        if (!inside)
            continue;
        result.ids.push_back(hitbox.id);
        std::size_t len = result.ids.size();
        switch (hitbox.behavior) {
        case HitboxBehavior::Normal:
            break;
        case HitboxBehavior::BlockMouseExceptScroll:
            if (!hover)
                hover = len;
            break;
        case HitboxBehavior::BlockScroll:
            if (!scroll_x)
                scroll_x = len;
            if (!scroll_y)
                scroll_y = len;
            break;
        case HitboxBehavior::BlockScrollX:
            if (!scroll_x)
                scroll_x = len;
            break;
        case HitboxBehavior::BlockScrollY:
            if (!scroll_y)
                scroll_y = len;
            break;
        case HitboxBehavior::BlockMouse:
            goto done;
        }
    }
done:
    result.hover_count = hover.value_or(result.ids.size());
    result.scroll_x_count = scroll_x.value_or(result.ids.size());
    result.scroll_y_count = scroll_y.value_or(result.ids.size());
    return result;
}

// --- dispatch tree ---

DispatchNodeId DispatchTree::push_node()
{
    DispatchNodeId id = m_nodes.size();
    m_nodes.push_back(DispatchNode{active_node(), std::nullopt, std::nullopt, std::nullopt, {}});
    m_stack.push_back(id);
    return id;
}

void DispatchTree::pop_node()
{
    if (m_stack.empty())
        xstd::panic("dispatch tree node stack is empty");
    m_stack.pop_back();
}

void DispatchTree::set_active_node(DispatchNodeId id)
{
    m_stack.clear();
    for (std::optional<DispatchNodeId> at = id; at; at = m_nodes.at(*at).parent)
        m_stack.push_back(*at);
    std::reverse(m_stack.begin(), m_stack.end());
}

void DispatchTree::set_focus_id(FocusId id)
{
    DispatchNodeId node = m_stack.back();
    m_nodes[node].focus_id = id;
    m_focusable_nodes[focus_key(id)] = node;
}

void DispatchTree::set_view_id(EntityId id)
{
    DispatchNodeId node = m_stack.back();
    m_nodes[node].view_id = id;
    m_view_nodes[id] = node;
}

void DispatchTree::set_key_context(std::string context)
{
    m_nodes[m_stack.back()].key_context = std::move(context);
}

void DispatchTree::on_action(TypeId action_type, ActionListener listener)
{
    if (m_stack.empty())
        xstd::panic("dispatch tree node stack is empty");
    m_nodes[m_stack.back()].action_listeners.push_back(
        {action_type, std::make_shared<ActionListener>(std::move(listener))});
}

absl::InlinedVector<DispatchNodeId, 32> DispatchTree::dispatch_path(DispatchNodeId node) const
{
    absl::InlinedVector<DispatchNodeId, 32> path;
    path.push_back(node);
    if (node < m_nodes.size()) {
        for (auto parent = m_nodes[node].parent; parent && *parent < m_nodes.size(); parent = m_nodes[*parent].parent)
            path.push_back(*parent);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::optional<DispatchNodeId> DispatchTree::view_node(EntityId view) const
{
    auto it = m_view_nodes.find(view);
    return it == m_view_nodes.end() ? std::nullopt : std::optional(it->second);
}

std::optional<DispatchNodeId> DispatchTree::focusable_node(FocusId focus) const
{
    auto it = m_focusable_nodes.find(focus_key(focus));
    return it == m_focusable_nodes.end() ? std::nullopt : std::optional(it->second);
}

std::vector<EntityId> DispatchTree::view_path(EntityId view) const
{
    std::vector<EntityId> path;
    for (std::optional<DispatchNodeId> at = view_node(view); at; at = m_nodes[*at].parent) {
        if (m_nodes[*at].view_id)
            path.push_back(*m_nodes[*at].view_id);
    }
    return path;
}

absl::InlinedVector<FocusId, 8> DispatchTree::focus_path(FocusId focus) const
{
    absl::InlinedVector<FocusId, 8> path;
    for (std::optional<DispatchNodeId> at = focusable_node(focus); at; at = m_nodes[*at].parent) {
        if (m_nodes[*at].focus_id)
            path.push_back(*m_nodes[*at].focus_id);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

bool DispatchTree::reuse_nodes(const DispatchTree& source, std::size_t start, std::size_t end,
                               std::optional<FocusId> focus)
{
    if (start > end || end > source.m_nodes.size())
        xstd::panic("range end index out of range for slice");
    bool found_focus = false;
    std::vector<DispatchNodeId> rebuilt_sources;
    for (std::size_t i = start; i < end; ++i) {
        const DispatchNode& node = source.m_nodes[i];
        while (!rebuilt_sources.empty() && node.parent != rebuilt_sources.back()) {
            rebuilt_sources.pop_back();
            pop_node();
        }
        push_node();
        rebuilt_sources.push_back(i);
        if (node.key_context)
            set_key_context(*node.key_context);
        if (node.focus_id) {
            set_focus_id(*node.focus_id);
            if (focus && *node.focus_id == *focus)
                found_focus = true;
        }
        if (node.view_id)
            set_view_id(*node.view_id);
        // The listeners are shared, so the reused nodes keep answering.
        m_nodes.back().action_listeners = node.action_listeners;
    }
    while (!rebuilt_sources.empty()) {
        rebuilt_sources.pop_back();
        pop_node();
    }
    return found_focus;
}

void DispatchTree::truncate(std::size_t len)
{
    if (len >= m_nodes.size())
        return;
    m_nodes.resize(len);
    std::erase_if(m_stack, [len](DispatchNodeId id) { return id >= len; });
    absl::erase_if(m_view_nodes, [len](const auto& entry) { return entry.second >= len; });
    absl::erase_if(m_focusable_nodes, [len](const auto& entry) { return entry.second >= len; });
}

void DispatchTree::clear()
{
    m_nodes.clear();
    m_stack.clear();
    m_view_nodes.clear();
    m_focusable_nodes.clear();
}

// --- tab stops ---

void TabStopMap::insert(FocusId focus, std::int64_t tab_index, bool tab_stop)
{
    m_operations.push_back({TabStopOperation::Kind::Insert, focus, tab_index, tab_stop});
}

void TabStopMap::begin_group(std::int64_t index)
{
    m_operations.push_back({TabStopOperation::Kind::BeginGroup, {}, index});
}

void TabStopMap::end_group()
{
    m_operations.push_back({TabStopOperation::Kind::EndGroup, {}, 0});
}

void TabStopMap::replay(const TabStopOperation& op)
{
    m_operations.push_back(op);
}

std::vector<FocusId> TabStopMap::order() const
{
    // Each group sorts its entries (stops and subgroups) by index, stably.
    struct Entry {
        std::int64_t index;
        std::vector<FocusId> focus;
    };
    std::vector<std::vector<Entry>> groups(1);
    std::vector<std::int64_t> group_indexes;
    for (const TabStopOperation& op : m_operations) {
        switch (op.kind) {
        case TabStopOperation::Kind::Insert:
            groups.back().push_back({op.index, {op.focus}});
            break;
        case TabStopOperation::Kind::BeginGroup:
            groups.emplace_back();
            group_indexes.push_back(op.index);
            break;
        case TabStopOperation::Kind::EndGroup: {
            if (groups.size() < 2)
                break;
            auto entries = std::move(groups.back());
            groups.pop_back();
            std::stable_sort(entries.begin(), entries.end(),
                             [](const Entry& a, const Entry& b) { return a.index < b.index; });
            Entry merged{group_indexes.back(), {}};
            group_indexes.pop_back();
            for (auto& e : entries)
                merged.focus.insert(merged.focus.end(), e.focus.begin(), e.focus.end());
            groups.back().push_back(std::move(merged));
            break;
        }
        }
    }
    while (groups.size() > 1) {
        auto entries = std::move(groups.back());
        groups.pop_back();
        for (auto& e : entries)
            groups.back().push_back(std::move(e));
    }
    std::stable_sort(groups[0].begin(), groups[0].end(),
                     [](const Entry& a, const Entry& b) { return a.index < b.index; });
    std::vector<FocusId> out;
    for (auto& e : groups[0])
        out.insert(out.end(), e.focus.begin(), e.focus.end());
    return out;
}

// --- frame ---

absl::InlinedVector<FocusId, 8> Frame::focus_path() const
{
    if (!focus)
        return {};
    return dispatch_tree.focus_path(*focus);
}

void Frame::clear()
{
    element_states.clear();
    accessed_element_states.clear();
    mouse_listeners.clear();
    dispatch_tree.clear();
    scene.clear();
    hitboxes.clear();
    deferred_draws.clear();
    input_handlers.clear();
    tooltip_requests.clear();
    cursor_styles.clear();
    window_control_hitboxes.clear();
    tab_stops.clear();
    focus.reset();
}

} // namespace rizu
