#pragma once

// Which parts of a frame must be drawn again: the places where the new scene
// differs from the scene drawn before it. A primitive is unchanged when the
// last scene holds one with the same bytes (draw order included), so only
// the areas of primitives that appeared or went are damaged. Pixels of glass
// depend on what lies under and around them within the blur's and the
// refraction's reach, so a change there redraws the whole glass with all it
// reads. Glass with no change in its reach is kept out of every rectangle
// drawn, so that damage elsewhere never redraws it. Where that reach meets
// an edge the blur wraps around and reads the far side as it was: the whole
// frame is drawn only when the far side changes too.
//
// Content that scrolled inside a plain rectangular clip by whole pixels is
// not drawn again: the last frame's pixels of the clip are moved, and only
// what the move does not explain is drawn (the strip it uncovers, what
// changed, whatever lies over the clip and does not move with it).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rizu/scene.hpp"

namespace rizu_linux {

// Device pixels, rows top-down, [x0, x1) × [y0, y1).
struct DamageRect {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    std::int64_t area() const { return empty() ? 0 : std::int64_t{x1 - x0} * (y1 - y0); }
    bool operator==(const DamageRect&) const = default;
};

// Pixels kept from the last frame, moved: each pixel of `to` takes the value
// the last frame had `dy` rows above it (below it when `dy` is negative).
struct DamageMove {
    DamageRect to;
    std::int32_t dy = 0;
    // Where the moved pixels come from.
    DamageRect from() const { return {to.x0, to.y0 - dy, to.x1, to.y1 - dy}; }
    bool operator==(const DamageMove&) const = default;
};

// The pixels `a` and `b` share; an empty rectangle when none.
DamageRect overlap(const DamageRect& a, const DamageRect& b);
// Whether `a` and `b` share a pixel.
bool touches(const DamageRect& a, const DamageRect& b);
// Unites the rectangles that share a pixel until no two do: every pixel of
// the given ones lies in one of the result, and no two of the result overlap.
void unite_touching(std::vector<DamageRect>& rects);
// Whether every pixel of `inner` lies in `outer`.
bool contains(const DamageRect& outer, const DamageRect& inner);
// The whole pixel at or past `v` towards higher values (`up`) or lower ones,
// within [0, hi]; an infinity goes to the end it points at.
std::int32_t whole_pixel(float v, bool up, std::int32_t hi);

// Whether `quad` paints every pixel of `rect` with an opaque colour of its
// own: a solid fill of full alpha, no transform, the rectangle a pixel
// clear of its rounded corners, its border and the edge of its content
// mask. Whatever is drawn before it cannot show there.
bool paints_opaque(const rizu::Quad& quad, const DamageRect& rect);
// Whether a primitive leaves every pixel of `rect` as it was: a quad whose
// fill is fully transparent there (clear of its corners and border), a
// shadow cast outward that its own element cuts out there.
bool draws_nothing_in(const rizu::Quad& quad, const DamageRect& rect);
bool draws_nothing_in(const rizu::Shadow& shadow, const DamageRect& rect);

// The pixels of a `width` × `height` frame that `glass` may draw.
DamageRect glass_area(const rizu::Glass& glass, std::int32_t width, std::int32_t height);

// Where the pixels of `glass`, drawn over `area` of the frame, read the
// blurred backdrop: the area and as far past it as the
// refraction (which bends inward, so only an offset longer than the glass
// is deep reaches out) and the background zoom carry a read, within the
// glass's clip. It may reach past the frame, where the blur wraps; none
// when no bound is known (a refractive index below one, values that are
// not finite).
std::optional<DamageRect> glass_read_area(const rizu::Glass& glass, const DamageRect& area);

class SceneDamage {
public:
    // How far the glass blur of a `width` × `height` frame reads around a
    // pixel it is read at, in device pixels: 13 taps of the quarter-size
    // blur each way and a linear read at both ends (58 where the sizes
    // divide by four).
    static std::int32_t glass_reach(std::uint32_t width, std::uint32_t height);
    // At most this many rectangles; past it, the pair whose union adds the
    // fewest pixels merges. Enough for a few changes in each of several
    // columns (a new row, a scrollbar thumb, a spinner) to stay apart: a
    // union of far rectangles rasterises all between them.
    static constexpr std::size_t max_rects = 16;
    // Two rectangles whose union adds fewer pixels than this are drawn as
    // one: each rectangle replays the frame's batches, which costs more than
    // rasterising a strip between neighbouring words, yet less than the gap
    // between two columns.
    static constexpr std::int64_t pass_pixels = 1024;

    // The rectangles of a `width` × `height` frame to draw again for
    // `scene`, compared with the scene given to the call before; the whole
    // frame after `invalidate` or a size change. Empty when nothing changed.
    std::vector<DamageRect> update(const rizu::Scene& scene, std::uint32_t width, std::uint32_t height);
    // The moves to make before drawing the rectangles of the last update:
    // the rectangles are drawn over the moved pixels. None when the whole
    // frame is drawn.
    const std::vector<DamageMove>& moves() const { return m_moves; }
    // The next update damages the whole frame (the target's pixels are lost).
    void invalidate() { m_valid = false; }
    // Rectangles of the last update left undrawn (a frame stopped for a
    // key): the next update draws them again, where the moves it makes take
    // their pixels too.
    void owe(std::vector<DamageRect> rects) { m_owed = std::move(rects); }
    bool owes() const { return !m_owed.empty(); }
    // Whether the `kind` primitives [start, end) of the scene given to the
    // last update may draw inside `rect`: a batch that cannot is left out of
    // a redraw clipped to it.
    bool may_draw_in(rizu::PrimitiveKind kind, std::uint32_t start, std::uint32_t end, const DamageRect& rect) const;
    // Appends to `out`, in order, the indices of the `kind` primitives of
    // the scene given to the last update that may draw inside `rect`; the
    // others draw nothing in a redraw clipped to it. Not for surfaces.
    void primitives_in(rizu::PrimitiveKind kind, const DamageRect& rect, std::vector<std::uint32_t>& out) const;

private:
    struct Box {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    struct Entry {
        // Of the record without its draw order.
        std::uint64_t hash = 0;
        DamageRect rect;
        rizu::DrawOrder order = 0;
        std::uint32_t kind = 0;
        // Of the record without its draw order and its vertical place, when
        // its pixels follow a vertical move of its record (zero otherwise);
        // of the record without its places and its mask; its places (a
        // shadow's element's too) and its mask.
        std::uint64_t level_hash = 0;
        std::uint64_t body_hash = 0;
        float y = 0, element_y = 0;
        rizu::ScaledMask clip;
        // Of its content mask, and the mask's bounds.
        std::uint64_t mask_hash = 0;
        Box mask;
        // Rows over which it draws the same on every row (a solid
        // background); none when empty.
        float even_y0 = 0, even_y1 = 0;
        // The mask has no rounded corners; its top and bottom cover the
        // same rows when moved by whole rows.
        bool plain_mask = false;
        bool steady_mask = false;
    };
    struct Region;
    // Adds to `rects` the places of the entries of `current` that have no
    // equal in `last`, of those of `last` that went, and of those whose
    // stacking among the unchanged ones changed. `taken_over`, when given,
    // names for each entry of `current` the entry of `last` it equals and
    // is matched with (none: looked for by its hash).
    static void match(const std::vector<Entry>& last, const std::vector<Entry>& current,
                      std::vector<DamageRect>& rects, const std::vector<std::uint32_t>* taken_over = nullptr);
    // The clips whose content moved by whole rows since the last scene,
    // worth moving rather than drawing again, with what the move does not
    // explain added to `rects`; when there are any, the entries of both
    // scenes prepared for `match` as if the last frame's pixels had moved.
    std::vector<Region> find_moves(const rizu::Scene& scene, const std::vector<Entry>& current,
                                   std::vector<Entry>& last_moved, std::vector<Entry>& moved_now,
                                   std::vector<DamageRect>& rects, std::int32_t width, std::int32_t height) const;
    std::vector<Entry> m_last;
    std::vector<DamageMove> m_moves;
    // Where each kind's entries start in m_last.
    std::array<std::size_t, rizu::primitive_kind_count> m_first{};
    // The records m_last was made of, but for paths.
    std::vector<rizu::Shadow> m_last_shadows;
    std::vector<rizu::Quad> m_last_quads;
    std::vector<rizu::Glass> m_last_glasses;
    std::vector<rizu::Underline> m_last_underlines;
    std::vector<rizu::MonochromeSprite> m_last_monochrome;
    std::vector<rizu::SubpixelSprite> m_last_subpixel;
    std::vector<rizu::PolychromeSprite> m_last_polychrome;
    std::uint32_t m_width = 0, m_height = 0;
    bool m_valid = false;
    std::vector<DamageRect> m_owed;
};

} // namespace rizu_linux
