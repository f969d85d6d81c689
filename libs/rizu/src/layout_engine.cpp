/*
 * Hands styles to the xlayout engine as tree nodes, runs the layout and reads the results back.
 * Lengths are multiplied by the scale factor on the way in and divided by it on the way out, so
 * the engine works in device pixels and callers in logical ones. Children are requested before
 * their parent, which takes their ids; compute_layout then runs on a root, and layout_bounds is
 * read after it. The measure callbacks, cached bounds and computed set are keyed by the ids of
 * tree nodes and share their lifetime up to clear.
 */
#include "rizu/layout_engine.hpp"

#include <optional>

#include "rizu/app.hpp"
#include "rizu/window.hpp"

namespace rizu {

namespace {

namespace xl = xlayout;

// The length is resolved against the rem size first and scaled second: one that resolves to 24
// pixels becomes 48 at scale 2.
float device(AbsoluteLength l, Pixels rem, float s) { return l.to_pixels(rem).value * s; }

xl::LengthPercentage convert(DefiniteLength d, Pixels rem, float s)
{
    // A fraction is a ratio, the same at any scale, so it passes through unscaled.
    if (d.is_fraction())
        return xl::LengthPercentage::percent(d.fraction_value());
    return xl::LengthPercentage::points(device(d.absolute(), rem, s));
}

xl::Dimension convert(Length l, Pixels rem, float s)
{
    if (l.is_auto())
        return xl::Dimension::automatic();
    // Reuses the DefiniteLength overload, so scaling and fractions follow one rule and auto is the
    // only extra case here.
    xl::LengthPercentage d = convert(l.definite(), rem, s);
    return d.kind == xl::LengthPercentage::Kind::Percent ? xl::Dimension::percent(d.value)
                                                        : xl::Dimension::points(d.value);
}

// The framework's edges run top, right, bottom, left; the engine's left, right, top, bottom.
template <typename T, typename F>
auto convert_edges(const Edges<T>& e, F f) -> xl::Rect<decltype(f(e.top))>
{
    // The result type follows from what f returns, so one helper serves margins, which may be
    // auto, as well as padding and borders, which may not.
    return {f(e.left), f(e.right), f(e.top), f(e.bottom)};
}

xl::GridPlacement convert(GridPlacement p)
{
    switch (p.kind) {
    // The engine stores 16-bit values: lines are signed and spans unsigned. A value must lie
    // within -32768 to 32767 or 0 to 65535 to come through the cast unchanged.
    case GridPlacement::Kind::Line: return xl::GridPlacement::line(static_cast<std::int16_t>(p.value));
    case GridPlacement::Kind::Span: return xl::GridPlacement::span(static_cast<std::uint16_t>(p.value));
    case GridPlacement::Kind::Auto: break;
    }
    return xl::GridPlacement::automatic();
}

// Only a definite space carries a length to scale; the two content modes map by kind alone.
// from_engine is the inverse, used to show measure callbacks logical pixels.
xl::AvailableSpace to_engine(AvailableSpace a, float s)
{
    switch (a.kind) {
    case AvailableSpace::Kind::Definite: return xl::AvailableSpace::definite(a.value.value * s);
    case AvailableSpace::Kind::MinContent: return xl::AvailableSpace::min_content();
    case AvailableSpace::Kind::MaxContent: break;
    }
    return xl::AvailableSpace::max_content();
}

AvailableSpace from_engine(xl::AvailableSpace a, float s)
{
    switch (a.kind) {
    case xl::AvailableSpace::Kind::Definite: return AvailableSpace::definite(Pixels(a.value / s));
    case xl::AvailableSpace::Kind::MinContent: return AvailableSpace::min_content();
    case xl::AvailableSpace::Kind::MaxContent: break;
    }
    return AvailableSpace::max_content();
}

template <typename To, typename From>
To same_enum(From v)
{
    // Casts by numeric value, so both enums must list the same enumerators in the same order. The
    // assertions below pin one enumerator of each pair; a reorder among the others has to be made
    // on both sides.
    return static_cast<To>(static_cast<std::uint8_t>(v));
}
static_assert(static_cast<int>(AlignContent::SpaceAround) == static_cast<int>(xl::AlignContent::SpaceAround));
static_assert(static_cast<int>(AlignItems::Stretch) == static_cast<int>(xl::AlignItems::Stretch));
static_assert(static_cast<int>(FlexDirection::ColumnReverse) == static_cast<int>(xl::FlexDirection::ColumnReverse));
static_assert(static_cast<int>(FlexWrap::WrapReverse) == static_cast<int>(xl::FlexWrap::WrapReverse));
static_assert(static_cast<int>(Overflow::Scroll) == static_cast<int>(xl::Overflow::Scroll));
static_assert(static_cast<int>(Display::None) == static_cast<int>(xl::Display::None));
static_assert(static_cast<int>(Position::Absolute) == static_cast<int>(xl::Position::Absolute));

template <typename To, typename From>
std::optional<To> same_enum(const std::optional<From>& v)
{
    // An unset value stays unset, which leaves the choice of default to the engine.
    return v ? std::optional<To>(same_enum<To>(*v)) : std::nullopt;
}

// A LayoutId carries the engine's node key itself, so no lookup table is needed, and an id means
// something only while its node is in the tree.
xl::NodeId node_of(LayoutId id) { return xl::NodeId{id.value}; }
LayoutId id_of(xl::NodeId node) { return LayoutId{node.key}; }

} // namespace

LayoutEngine::LayoutEngine() : m_tree(16) {}

// The scale is baked into the converted style. The same factor must therefore be passed to
// compute_layout and layout_bounds, or sizes would be multiplied by one number and divided by
// another.
xlayout::Style LayoutEngine::convert_style(const Style& style, Pixels rem, float s)
{
    xl::Style out;
    out.display = same_enum<xl::Display>(style.display);
    out.overflow = {same_enum<xl::Overflow>(style.overflow.x), same_enum<xl::Overflow>(style.overflow.y)};
    out.scrollbar_width = device(style.scrollbar_width, rem, s);
    out.position = same_enum<xl::Position>(style.position);
    auto length = [&](Length l) { return convert(l, rem, s); };
    out.inset = convert_edges(style.inset, length);
    out.size = {length(style.size.width), length(style.size.height)};
    out.min_size = {length(style.min_size.width), length(style.min_size.height)};
    out.max_size = {length(style.max_size.width), length(style.max_size.height)};
    out.aspect_ratio = style.aspect_ratio;
    out.margin = convert_edges(style.margin, length);
    out.padding = convert_edges(style.padding, [&](DefiniteLength d) { return convert(d, rem, s); });
    out.border = convert_edges(style.border_widths, [&](AbsoluteLength a) {
        return xl::LengthPercentage::points(device(a, rem, s));
    });
    out.align_items = same_enum<xl::AlignItems>(style.align_items);
    out.align_self = same_enum<xl::AlignItems>(style.align_self);
    out.align_content = same_enum<xl::AlignContent>(style.align_content);
    out.justify_content = same_enum<xl::AlignContent>(style.justify_content);
    out.gap = {convert(style.gap.width, rem, s), convert(style.gap.height, rem, s)};
    out.flex_direction = same_enum<xl::FlexDirection>(style.flex_direction);
    out.flex_wrap = same_enum<xl::FlexWrap>(style.flex_wrap);
    out.flex_basis = length(style.flex_basis);
    out.flex_grow = style.flex_grow;
    out.flex_shrink = style.flex_shrink;
    // Min-content columns win when both column settings are present: grid_cols 3 with
    // grid_cols_min_content 2 gives two columns.
    if (style.grid_cols_min_content)
        out.grid_template_columns = xl::GridTemplate{*style.grid_cols_min_content, xl::GridTrackMin::MinContent};
    else if (style.grid_cols)
        out.grid_template_columns = xl::GridTemplate{*style.grid_cols, xl::GridTrackMin::Zero};
    if (style.grid_rows)
        out.grid_template_rows = xl::GridTemplate{*style.grid_rows, xl::GridTrackMin::Zero};
    if (style.grid_location) {
        out.grid_row = {convert(style.grid_location->row.start), convert(style.grid_location->row.end)};
        out.grid_column = {convert(style.grid_location->column.start), convert(style.grid_location->column.end)};
    }
    return out;
}

// The children must be ids handed out by this engine since the last clear, as they are turned
// straight back into tree nodes.
LayoutId LayoutEngine::request_layout(const Style& style, Pixels rem_size, float scale_factor,
                                      std::span<const LayoutId> children)
{
    xl::Style converted = convert_style(style, rem_size, scale_factor);
    if (children.empty())
        return id_of(m_tree.new_leaf(converted));
    std::vector<xl::NodeId> nodes;
    nodes.reserve(children.size());
    for (LayoutId c : children)
        nodes.push_back(node_of(c));
    return id_of(m_tree.new_with_children(converted, nodes));
}

LayoutId LayoutEngine::request_measured_layout(const Style& style, Pixels rem_size, float scale_factor,
                                               MeasureCallback measure)
{
    LayoutId id = id_of(m_tree.new_leaf_with_measure(convert_style(style, rem_size, scale_factor)));
    // Stored under the new node's id, which is how compute_layout finds the callback when the
    // engine asks for that node's size.
    m_measures.insert_or_assign(id, std::move(measure));
    return id;
}

void LayoutEngine::compute_layout(LayoutId id, Size<AvailableSpace> available, float s, Window& window,
                                  App& app)
{
    // A failed insert means this id was computed before, so bounds at or below it may be cached
    // from the earlier pass. They are dropped first, as layout_bounds would otherwise keep
    // returning the old ones. The walk uses a member stack in place of recursion, so deep trees
    // don't use up the call stack.
    if (!m_computed.insert(id).second) {
        m_stack.clear();
        m_stack.push_back(id);
        while (!m_stack.empty()) {
            LayoutId at = m_stack.back();
            m_stack.pop_back();
            m_bounds.erase(at);
            for (xl::NodeId c : m_tree.children(node_of(at)))
                m_stack.push_back(id_of(c));
        }
    }
    xl::Size<xl::AvailableSpace> room{to_engine(available.width, s), to_engine(available.height, s)};
    m_tree.compute_layout(node_of(id), room,
                          [&](xl::NodeId node, xl::Size<xl::OptionalFloat> known,
                              xl::Size<xl::AvailableSpace> avail) -> xl::Size<float> {
                              auto it = m_measures.find(id_of(node));
                              // A node without a callback, or with an empty one, has no content of
                              // its own and measures as zero.
                              if (it == m_measures.end() || !it->second)
                                  return {0, 0};
                              auto logical = [s](xl::OptionalFloat v) {
                                  return v ? std::optional<Pixels>(Pixels(*v / s)) : std::nullopt;
                              };
                              // Callbacks see logical pixels and answer in them. At scale 2 a
                              // known width of 300 is passed as 150, and an answer of 150 by 20
                              // returns to the engine as 300 by 40.
                              Size<Pixels> r = it->second({logical(known.width), logical(known.height)},
                                                          {from_engine(avail.width, s), from_engine(avail.height, s)},
                                                          window, app);
                              return {r.width.value * s, r.height.value * s};
                          });
}

Bounds<Pixels> LayoutEngine::layout_bounds(LayoutId id, float s)
{
    // The cache is keyed by id alone, so a call with a different scale would still get the bounds
    // computed with the first one.
    if (auto it = m_bounds.find(id); it != m_bounds.end())
        return it->second;
    const xl::Layout& l = m_tree.layout(node_of(id));
    Bounds<Pixels> b{{Pixels(l.location.x / s), Pixels(l.location.y / s)},
                     {Pixels(l.size.width / s), Pixels(l.size.height / s)}};
    // The engine places a node relative to its parent, so the parent's absolute origin is added,
    // found by recursion up to the root. With the parent at x 100 and a node at device x 20, scale
    // 2 gives 110. Each ancestor is cached on the way, which makes siblings cheap.
    if (auto parent = m_tree.parent(node_of(id))) {
        Point<Pixels> origin = layout_bounds(id_of(*parent), s).origin;
        b.origin = b.origin + origin;
    }
    m_bounds.insert_or_assign(id, b);
    return b;
}

// Everything keyed by node goes together with the tree: if a key were handed out again, a leftover
// entry would attach an old callback or old bounds to a new node.
void LayoutEngine::clear()
{
    m_tree.clear();
    m_measures.clear();
    m_bounds.clear();
    m_computed.clear();
    m_stack.clear();
}

} // namespace rizu
