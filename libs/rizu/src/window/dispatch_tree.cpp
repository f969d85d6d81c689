/*
 * Builds a tree of dispatch nodes for a frame and answers path questions about it. Nodes live in
 * one vector and are named by their index, with a parent added before its children. push_node and
 * pop_node open and close nodes, and the set_ and on_ calls write to the node on top of the stack,
 * so they need one open. The context and view stacks follow what the open nodes carry. Lookups
 * start from a node, a focus id or a view and climb the parent links.
 */
#include <rizu/frame.hpp>

#include <algorithm>

#include <fmt/format.h>
#include <xstd/panic.hpp>

namespace rizu {

namespace {

// Packs the version into the high 32 bits and the index into the low ones, so index 2 of version 1
// gives 4294967298. The same index under another version gets a different key.
std::uint64_t focus_key(FocusId id)
{
    return (static_cast<std::uint64_t>(id.version) << 32) | id.index;
}

[[noreturn]] void empty_stack()
{
    xstd::panic("dispatch tree node stack is empty");
}

} // namespace

// The parent is read before the new id goes on the stack; read later, the node would name itself
// as its parent.
DispatchNodeId DispatchTree::push_node()
{
    DispatchNodeId id = m_nodes.size();
    DispatchNode node;
    node.parent = active_node();
    m_nodes.push_back(std::move(node));
    m_stack.push_back(id);
    return id;
}

// Unwinds just what the node itself recorded. A node without a context or view leaves those stacks
// alone, so the entries of its ancestors stay in place.
void DispatchTree::pop_node()
{
    if (m_stack.empty())
        empty_stack();
    const DispatchNode& node = m_nodes[m_stack.back()];
    if (node.context && !m_context_stack.empty())
        m_context_stack.pop_back();
    if (node.view_id && !m_view_stack.empty())
        m_view_stack.pop_back();
    m_stack.pop_back();
}

// Reopens an existing node without adding one. With 0, 1, 4 open and target 3, whose parent is 1,
// it pops 4 and pushes 3, leaving 0, 1, 3. A target without a parent matches no entry, so the
// whole stack is popped first.
void DispatchTree::set_active_node(DispatchNodeId id)
{
    const DispatchNode& target = node(id);
    std::optional<DispatchNodeId> parent = target.parent;
    while (!m_stack.empty() && m_stack.back() != parent)
        pop_node();
    // Popping ends either at the parent or with nothing left, and an empty stack is the right
    // place only for a root.
    if (m_stack.empty() ? !parent : m_stack.back() == parent) {
        m_stack.push_back(id);
        if (target.view_id)
            m_view_stack.push_back(*target.view_id);
        if (target.context)
            m_context_stack.push_back(*target.context);
        return;
    }
    // The parent is not on the stack: rebuild the whole path from the root.
    for (std::optional<DispatchNodeId> at = id; at; at = m_nodes[*at].parent) {
        const DispatchNode& n = node(*at);
        if (n.context)
            m_context_stack.push_back(*n.context);
        if (n.view_id)
            m_view_stack.push_back(*n.view_id);
        m_stack.push_back(*at);
    }
    // The walk went from the target up, while the stacks keep the root at the bottom.
    std::reverse(m_context_stack.begin(), m_context_stack.end());
    std::reverse(m_view_stack.begin(), m_view_stack.end());
    std::reverse(m_stack.begin(), m_stack.end());
}

DispatchNode& DispatchTree::active()
{
    if (m_stack.empty())
        empty_stack();
    return m_nodes[m_stack.back()];
}

// The node keeps its own copy so that set_active_node, truncate and context_stack can still read
// it after the stack entry is gone.
void DispatchTree::set_key_context(KeyContext context)
{
    active().context = context;
    m_context_stack.push_back(std::move(context));
}

// If a second node takes the same focus id, the lookup points at the later one.
void DispatchTree::set_focus_id(FocusId id)
{
    if (m_stack.empty())
        empty_stack();
    DispatchNodeId node = m_stack.back();
    m_nodes[node].focus_id = id;
    m_focusable_nodes[focus_key(id)] = node;
}

void DispatchTree::set_view_id(EntityId id)
{
    // When the enclosing view is the same, the node stays unmarked. pop_node then finds no view_id
    // on it and leaves the outer entry alone, which matches the single push.
    if (!m_view_stack.empty() && m_view_stack.back() == id)
        return;
    if (m_stack.empty())
        empty_stack();
    DispatchNodeId node = m_stack.back();
    m_nodes[node].view_id = id;
    m_view_nodes[id] = node;
    m_view_stack.push_back(id);
}

void DispatchTree::on_action(TypeId action_type, ActionListener listener)
{
    active().action_listeners.push_back({action_type, std::make_shared<ActionListener>(std::move(listener))});
}

void DispatchTree::on_key_event(KeyListener listener)
{
    active().key_listeners.push_back(std::make_shared<KeyListener>(std::move(listener)));
}

void DispatchTree::on_modifiers_changed(ModifiersChangedListener listener)
{
    active().modifiers_changed_listeners.push_back(std::make_shared<ModifiersChangedListener>(std::move(listener)));
}

const DispatchNode& DispatchTree::node(DispatchNodeId id) const
{
    if (id >= m_nodes.size())
        xstd::panic(fmt::format("index out of bounds: the len is {} but the index is {}", m_nodes.size(), id));
    return m_nodes[id];
}

// Reuses the bounds check of the const version. The cast is sound because this method is
// non-const, so the nodes it reaches are too.
DispatchNode& DispatchTree::node_mut(DispatchNodeId id)
{
    return const_cast<DispatchNode&>(std::as_const(*this).node(id));
}

// Returns the ids from the root down to the node. An id outside the tree yields a path holding
// just that id, so callers must check it before indexing, as context_stack does.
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

// Keeps the order of the climb, innermost view first, unlike focus_path, which reverses it. An
// unknown view gives an empty path.
std::vector<EntityId> DispatchTree::view_path(EntityId view) const
{
    std::vector<EntityId> path;
    for (std::optional<DispatchNodeId> at = view_node(view); at && *at < m_nodes.size(); at = m_nodes[*at].parent) {
        if (m_nodes[*at].view_id)
            path.push_back(*m_nodes[*at].view_id);
    }
    return path;
}

absl::InlinedVector<FocusId, 8> DispatchTree::focus_path(FocusId focus) const
{
    absl::InlinedVector<FocusId, 8> path;
    for (std::optional<DispatchNodeId> at = focusable_node(focus); at && *at < m_nodes.size();
         at = m_nodes[*at].parent) {
        if (m_nodes[*at].focus_id)
            path.push_back(*m_nodes[*at].focus_id);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// Equal ids count as contained even when neither is in the tree. Otherwise both need a node, and
// the parent's must lie on the child's way up to the root.
bool DispatchTree::focus_contains(FocusId parent, FocusId child) const
{
    if (parent == child)
        return true;
    auto parent_node = focusable_node(parent);
    if (!parent_node)
        return false;
    for (std::optional<DispatchNodeId> at = focusable_node(child); at && *at < m_nodes.size();
         at = m_nodes[*at].parent) {
        if (*at == *parent_node)
            return true;
    }
    return false;
}

std::vector<KeyContext> DispatchTree::context_stack(DispatchNodeId node) const
{
    std::vector<KeyContext> contexts;
    for (DispatchNodeId id : dispatch_path(node)) {
        if (id < m_nodes.size() && m_nodes[id].context)
            contexts.push_back(*m_nodes[id].context);
    }
    return contexts;
}

// Replays a run of nodes from another tree under the node active here, giving them new ids.
// Context, focus id and view id are copied, while the listeners are taken out and leave the source
// lists empty. Returns whether the given focus was among the nodes.
bool DispatchTree::transfer_range(DispatchTree& source, std::size_t start, std::size_t end,
                                  std::optional<FocusId> focus)
{
    std::vector<DispatchNodeId> sources;
    bool found = false;
    end = std::min(end, source.m_nodes.size());
    for (std::size_t i = start; i < end; ++i) {
        DispatchNode& from = source.m_nodes[i];
        // sources holds the source ids of the copies now open here. For 5, 6 and 7, where 5 is the
        // parent of both others, reaching 7 closes 6 and opens 7 under the copy of 5. A parent
        // outside the range empties the list, so the node lands under the one active at the start.
        while (!sources.empty() && from.parent != sources.back()) {
            sources.pop_back();
            pop_node();
        }
        sources.push_back(i);
        if (focus && from.focus_id == focus)
            found = true;
        push_node();
        if (from.context)
            set_key_context(*from.context);
        if (from.focus_id)
            set_focus_id(*from.focus_id);
        if (from.view_id)
            set_view_id(*from.view_id);
        // The setters add no nodes, so the last one is still the copy pushed above.
        DispatchNode& to = m_nodes.back();
        to.key_listeners = std::exchange(from.key_listeners, {});
        to.action_listeners = std::exchange(from.action_listeners, {});
        to.modifiers_changed_listeners = std::exchange(from.modifiers_changed_listeners, {});
    }
    while (!sources.empty()) {
        sources.pop_back();
        pop_node();
    }
    return found;
}

// Parents have lower ids than their children, so cutting the tail leaves no kept node with a
// dropped parent. Stack and lookup entries past the cut must go too, or they would index beyond
// the vector.
void DispatchTree::truncate(std::size_t len)
{
    if (len >= m_nodes.size())
        return;
    m_nodes.resize(len);
    std::erase_if(m_stack, [len](DispatchNodeId id) { return id >= len; });
    absl::erase_if(m_view_nodes, [len](const auto& entry) { return entry.second >= len; });
    absl::erase_if(m_focusable_nodes, [len](const auto& entry) { return entry.second >= len; });
    // The context and view stacks follow the nodes left on the node stack.
    m_context_stack.clear();
    m_view_stack.clear();
    for (DispatchNodeId id : m_stack) {
        if (m_nodes[id].context)
            m_context_stack.push_back(*m_nodes[id].context);
        if (m_nodes[id].view_id)
            m_view_stack.push_back(*m_nodes[id].view_id);
    }
}

void DispatchTree::clear()
{
    // The storage stays for the next frame unless it is far larger than
    // this frame needed: one frame laying out a long reply whole must not
    // keep its nodes' room for the window's life.
    constexpr std::size_t kept_nodes = 1024;
    const std::size_t used = m_nodes.size();
    m_nodes.clear();
    // With 100 nodes used and room for 5000, the limit is 4 * 1024 = 4096, so the storage is
    // released and 1024 slots are reserved. With 3000 used the limit is 12000 and the storage
    // stays.
    if (m_nodes.capacity() > 4 * std::max(used, kept_nodes)) {
        m_nodes.shrink_to_fit();
        m_nodes.reserve(std::max(used, kept_nodes));
    }
    m_stack.clear();
    m_context_stack.clear();
    m_view_stack.clear();
    m_view_nodes.clear();
    m_focusable_nodes.clear();
}

} // namespace rizu
