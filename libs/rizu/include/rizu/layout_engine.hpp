#pragma once

// The window's adapter over the layout engine. Elements register one node
// per frame (`request_layout`, or `request_measured_layout` for content-sized
// leaves such as text), the frame computes a root for an available space, and
// prepaint reads each node's bounds. Styles are converted from logical pixels
// and rems to the engine's device pixels; bounds come back in logical pixels,
// relative to the window, from a per-frame cache. `clear` ends the frame: ids
// are valid only until then, and using a stale id stops the process.
//
// Main thread only. A measure callback must not call back into layout.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <xlayout/layout_tree.hpp>
#include <xstd/stack_room.hpp>

#include "rizu/geometry.hpp"
#include "rizu/style.hpp"

namespace rizu {

class App;
class Window;

// Key of a layout node: low 32 bits the slot index, high 32 bits the slot
// version (odd while occupied).
struct LayoutId {
    std::uint64_t value = 0;

    bool operator==(const LayoutId&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, LayoutId id)
    {
        return H::combine(std::move(h), id.value);
    }
};

// How much room a computation offers in one axis.
struct AvailableSpace {
    enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };

    Kind kind = Kind::MaxContent;
    Pixels value{};

    static constexpr AvailableSpace definite(Pixels v) { return {Kind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, Pixels{}}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, Pixels{}}; }
    bool operator==(const AvailableSpace&) const = default;
};

// Measures a content-sized leaf in logical pixels: the known content sizes
// and the room for the content in, the content size out.
using MeasureCallback = std::move_only_function<Size<Pixels>(
    Size<std::optional<Pixels>> known, Size<AvailableSpace> available, Window& window, App& app)>;

class LayoutEngine {
public:
    LayoutEngine();

    // requests (one node per element per frame)
    LayoutId request_layout(const Style& style, Pixels rem_size, float scale_factor,
                            std::span<const LayoutId> children);
    LayoutId request_measured_layout(const Style& style, Pixels rem_size, float scale_factor,
                                     MeasureCallback measure);

    // Lays out the subtree under `id`; computing the same root again in a
    // frame drops the cached bounds of its subtree first.
    void compute_layout(LayoutId id, Size<AvailableSpace> available, float scale_factor, Window& window,
                        App& app);
    // The node's bounds in logical pixels, relative to the window.
    Bounds<Pixels> layout_bounds(LayoutId id, float scale_factor);

    // Removes every node, callback and cached bound, keeping the storage.
    void clear();

    // The engine style for a framework style; lengths in device pixels.
    static xlayout::Style convert_style(const Style& style, Pixels rem_size, float scale_factor);
    // The engine's node, for inspection.
    const xlayout::LayoutTree& tree() const { return m_tree; }

private:
    xlayout::LayoutTree m_tree;
    absl::flat_hash_map<LayoutId, MeasureCallback> m_measures;
    std::vector<LayoutId> m_stack;
    absl::flat_hash_map<LayoutId, Bounds<Pixels>> m_bounds;
    absl::flat_hash_set<LayoutId> m_computed;
};

// Deep element trees recurse deeply; the window lays out through this with
// 128 KiB and 2 MiB.
using xstd::run_with_stack_room;

} // namespace rizu
