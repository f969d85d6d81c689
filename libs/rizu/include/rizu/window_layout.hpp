#pragma once

// A window's layout state: its layout engine, held in a slot that is empty
// while a computation runs, the base rem size with its override stack, and
// the buffer that gathers children's ids. The window embeds one and forwards
// `rem_size`, `request_layout`, `compute_layout` and `layout_bounds` to it.
//
// Main thread only. Calling into layout from a measure callback (while the
// engine is out of its slot) stops the process.

#include <optional>
#include <span>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "rizu/layout_engine.hpp"

namespace rizu {

class WindowLayout {
public:
    // Stack the engine needs left before a computation, and the size of the
    // stack it moves to when less is left.
    static constexpr std::size_t min_stack_room = 128 * 1024;
    static constexpr std::size_t grown_stack_size = 2 * 1024 * 1024;

    WindowLayout();

    // rem size
    // The last pushed override, or the base rem size when none is pushed.
    Pixels rem_size() const;
    void set_base_rem_size(Pixels size) { m_base_rem_size = size; }
    void push_rem_size(Pixels size) { m_rem_overrides.push_back(size); }
    void pop_rem_size();

    // layout requests and queries
    LayoutId request_layout(const Style& style, std::span<const LayoutId> children, float scale_factor);
    LayoutId request_measured_layout(const Style& style, float scale_factor, MeasureCallback measure);
    // Takes the engine out of its slot, computes on a grown stack when the
    // calling one runs low, and puts it back.
    void compute_layout(LayoutId id, Size<AvailableSpace> available, float scale_factor, Window& window,
                        App& app);
    // Engine bounds moved by the current element offset.
    Bounds<Pixels> layout_bounds(LayoutId id, float scale_factor, Point<Pixels> element_offset);
    // Ends the frame: every id becomes stale.
    void clear();

private:
    LayoutEngine& engine();

    std::optional<LayoutEngine> m_engine;
    Pixels m_base_rem_size{16};
    absl::InlinedVector<Pixels, 8> m_rem_overrides;
    std::vector<LayoutId> m_children;
};

} // namespace rizu
