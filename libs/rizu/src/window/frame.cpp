/*
 * Works out which hitboxes lie under the mouse, turns recorded tab stops into a focus order, and
 * empties a frame. hit_test returns one list of ids plus three counts that say how much of its
 * front part counts for hover and for each scroll axis. TabStopMap records operations as they
 * come, and order() computes the result from them on demand.
 */
#include <rizu/frame.hpp>

#include <algorithm>
#include <cmath>

#include <xstd/panic.hpp>

#include <rizu/window.hpp>

namespace rizu {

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

// The count is clamped, so one larger than the list cannot run past its end.
bool HitTest::within(HitboxId id, std::size_t count) const
{
    std::size_t n = std::min(count, ids.size());
    return std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(n), id) !=
           ids.begin() + static_cast<std::ptrdiff_t>(n);
}

// Later hitboxes lie on top, so the walk runs backwards and the ids come out topmost first. With
// C, B, A under the pointer and B set to BlockMouseExceptScroll, hover_count is 2 and both scroll
// counts are 3.
HitTest hit_test(const std::vector<Hitbox>& hitboxes, Point<Pixels> position)
{
    HitTest result;
    std::optional<std::size_t> hover, scroll_x, scroll_y;
    for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
        const Hitbox& hitbox = *it;
        // The part cut off by the content mask cannot be hit.
        Bounds<Pixels> area = hitbox.bounds.intersect(hitbox.content_mask.bounds);
        float x = position.x.value - hitbox.transform.translation[0];
        float y = position.y.value - hitbox.transform.translation[1];
        const auto& m = hitbox.transform.rotation_scale;
        float det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
        // Applies the inverse matrix to the pointer instead of transforming the box. With a
        // translation of 10 and a scale of 2, a pointer at 30 becomes (30 - 10) * 2 / 4 = 10. A
        // determinant near zero has no usable inverse, so just the translation is undone.
        if (std::fabs(det) >= 0.0001f) {
            float ix = (m[1][1] * x - m[0][1] * y) / det;
            float iy = (-m[1][0] * x + m[0][0] * y) / det;
            x = ix;
            y = iy;
        }
        // The left and top edges count as inside and the right and bottom ones do not, so a point
        // on the edge between two touching boxes belongs to one of them.
        bool inside = area.origin.x.value <= x && x < area.origin.x.value + area.size.width.value &&
                      area.origin.y.value <= y && y < area.origin.y.value + area.size.height.value;
        if (!inside)
            continue;
        result.ids.push_back(hitbox.id);
        std::size_t len = result.ids.size();
        switch (hitbox.behavior) {
        case HitboxBehavior::Normal:
            break;
        // The length includes this box, so it is still hovered itself. The first blocker met is
        // the topmost, and those beneath it must not raise the count.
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
            // A plain break would leave just the switch. The blocking box is already in the list,
            // and nothing beneath it gets added.
            goto done;
        }
    }
done:
    result.hover_count = hover.value_or(result.ids.size());
    result.scroll_x_count = scroll_x.value_or(result.ids.size());
    result.scroll_y_count = scroll_y.value_or(result.ids.size());
    return result;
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

// Take stop A at index 2, then a group at index 1 holding B at 5 and C at 0. The group sorts to C,
// B and comes before A, so the result is C, B, A.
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
            // An end without a matching begin is ignored, because the outermost list must stay.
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
            // The closed group becomes a single entry of the group around it, so its stops stay
            // together whatever their own indexes were.
            groups.back().push_back(std::move(merged));
            break;
        }
        }
    }
    // Groups never closed are dissolved into the one around them: their entries keep their own
    // indexes and the group's index plays no part.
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

// Resetting the focus matters to AnyElement::prepaint, which reports a focus handle only when the
// frame had none before.
void Frame::clear()
{
    element_states.clear();
    accessed_element_states.clear();
    mouse_listeners.clear();
    dispatch_tree.clear();
    scene.clear();
    blinking_quads.clear();
    stepped.clear();
    hitboxes.clear();
    deferred_draws.clear();
    input_handlers.clear();
    tooltip_requests.clear();
    cursor_styles.clear();
    window_control_hitboxes.clear();
    tab_stops.clear();
    debug_bounds.clear();
    debug_bounds_log.clear();
    shown_resources.clear();
    focus.reset();
}

} // namespace rizu
