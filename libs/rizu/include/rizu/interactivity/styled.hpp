/*
 * Gives a builder type its chainable style setters through static inheritance: a type derives from
 * `Styled<Self>` and supplies `style()`, and the calls resolve at compile time without virtual
 * functions. The setters reach the private `set`, directly or through other setters, which runs a
 * small lambda on the refinement and returns the same builder as an rvalue reference. Shorthands
 * are built from the narrower setters, so both kinds write the same fields and the later call in a
 * chain wins. Fields that no call names stay as they were. `StyleBuilder` is the smallest such
 * type, holding a refinement and nothing else.
 */
#pragma once

// Style setters shared by every builder that carries a base style (boxes,
// images, icons, state styles): each writes fields of the builder's
// `StyleRefinement` and hands the builder back for the next call.
//
//     div().flex().flex_col().size_full().p(rems(0.75f)).bg(Hsla::white())

#include <utility>
#include <vector>

#include <rizu/color.hpp>
#include <rizu/geometry.hpp>
#include <rizu/length.hpp>
#include <rizu/style.hpp>

namespace rizu {

// `Self` provides `StyleRefinement& style()`.
template <typename Self>
class Styled {
public:
    // --- layout ---
    Self&& display(Display d) { return set([&](StyleRefinement& s) { s.display = d; }); }
    // Shares one field with `grid`, `block` and `hidden`, so the last of the four in a chain
    // decides.
    Self&& flex() { return display(Display::Flex); }
    Self&& grid() { return display(Display::Grid); }
    Self&& block() { return display(Display::Block); }
    // Takes no room and paints nothing.
    Self&& hidden() { return display(Display::None); }
    // Writes visibility, not display, so it does not undo an earlier `hidden()`; only another
    // display setter does that.
    Self&& visible() { return set([](StyleRefinement& s) { s.visibility = Visibility::Visible; }); }
    Self&& invisible() { return set([](StyleRefinement& s) { s.visibility = Visibility::Hidden; }); }
    // Sets the direction alone. Display is a separate field, which is why chains call `flex()` as
    // well.
    Self&& flex_row() { return direction(FlexDirection::Row); }
    Self&& flex_col() { return direction(FlexDirection::Column); }
    Self&& direction(FlexDirection d) { return set([&](StyleRefinement& s) { s.flex_direction = d; }); }
    Self&& flex_wrap() { return set([](StyleRefinement& s) { s.flex_wrap = FlexWrap::Wrap; }); }
    Self&& flex_grow(float g = 1) { return set([&](StyleRefinement& s) { s.flex_grow = g; }); }
    Self&& flex_shrink(float f = 1) { return set([&](StyleRefinement& s) { s.flex_shrink = f; }); }
    // Zeroes both factors in one step and leaves `flex_basis` untouched. A later `flex_grow()`
    // puts growth back to 1 while shrink stays 0.
    Self&& flex_none()
    {
        return set([](StyleRefinement& s) {
            s.flex_grow = 0;
            s.flex_shrink = 0;
        });
    }
    Self&& flex_basis(Length l) { return set([&](StyleRefinement& s) { s.flex_basis = l; }); }
    Self&& justify_content(AlignContent a) { return set([&](StyleRefinement& s) { s.justify_content = a; }); }
    Self&& justify_start() { return justify_content(AlignContent::Start); }
    Self&& justify_end() { return justify_content(AlignContent::End); }
    Self&& justify_center() { return justify_content(AlignContent::Center); }
    Self&& justify_between() { return justify_content(AlignContent::SpaceBetween); }
    Self&& justify_around() { return justify_content(AlignContent::SpaceAround); }
    Self&& align_items(AlignItems a) { return set([&](StyleRefinement& s) { s.align_items = a; }); }
    Self&& items_start() { return align_items(AlignItems::FlexStart); }
    Self&& items_end() { return align_items(AlignItems::FlexEnd); }
    Self&& items_center() { return align_items(AlignItems::Center); }
    // One value serves both axes; the parameter type admits pixels, rems or a fraction, but not
    // auto.
    Self&& gap(DefiniteLength g)
    {
        return set([&](StyleRefinement& s) {
            s.gap.width = g;
            s.gap.height = g;
        });
    }

    // --- size and position ---
    Self&& w(Length l) { return set([&](StyleRefinement& s) { s.size.width = l; }); }
    Self&& h(Length l) { return set([&](StyleRefinement& s) { s.size.height = l; }); }
    // The second call goes through the `Self&&` returned by the first, so both write to the same
    // builder.
    Self&& size(Length l) { return w(l).h(l); }
    // Fraction 1 is the whole of the parent's size, where 0.5 would be half.
    Self&& w_full() { return w(Length(DefiniteLength::fraction(1))); }
    Self&& h_full() { return h(Length(DefiniteLength::fraction(1))); }
    Self&& size_full() { return w_full().h_full(); }
    Self&& min_w(Length l) { return set([&](StyleRefinement& s) { s.min_size.width = l; }); }
    Self&& min_h(Length l) { return set([&](StyleRefinement& s) { s.min_size.height = l; }); }
    Self&& max_w(Length l) { return set([&](StyleRefinement& s) { s.max_size.width = l; }); }
    Self&& max_h(Length l) { return set([&](StyleRefinement& s) { s.max_size.height = l; }); }
    Self&& relative() { return set([](StyleRefinement& s) { s.position = Position::Relative; }); }
    Self&& absolute() { return set([](StyleRefinement& s) { s.position = Position::Absolute; }); }
    Self&& top(Length l) { return set([&](StyleRefinement& s) { s.inset.top = l; }); }
    Self&& right(Length l) { return set([&](StyleRefinement& s) { s.inset.right = l; }); }
    Self&& bottom(Length l) { return set([&](StyleRefinement& s) { s.inset.bottom = l; }); }
    Self&& left(Length l) { return set([&](StyleRefinement& s) { s.inset.left = l; }); }
    // Pins the four edges but leaves `position` alone; pair it with `absolute()` or `relative()`
    // when the position must be set too.
    Self&& inset_0() { return top(Pixels(0)).right(Pixels(0)).bottom(Pixels(0)).left(Pixels(0)); }

    // --- spacing ---
    Self&& p(DefiniteLength l) { return pt(l).pr(l).pb(l).pl(l); }
    Self&& px(DefiniteLength l) { return pl(l).pr(l); }
    Self&& py(DefiniteLength l) { return pt(l).pb(l); }
    Self&& pt(DefiniteLength l) { return set([&](StyleRefinement& s) { s.padding.top = l; }); }
    Self&& pr(DefiniteLength l) { return set([&](StyleRefinement& s) { s.padding.right = l; }); }
    Self&& pb(DefiniteLength l) { return set([&](StyleRefinement& s) { s.padding.bottom = l; }); }
    Self&& pl(DefiniteLength l) { return set([&](StyleRefinement& s) { s.padding.left = l; }); }
    // Takes a `Length`, so `Length::auto_()` is accepted for margins.
    Self&& m(Length l) { return mt(l).mr(l).mb(l).ml(l); }
    Self&& mt(Length l) { return set([&](StyleRefinement& s) { s.margin.top = l; }); }
    Self&& mr(Length l) { return set([&](StyleRefinement& s) { s.margin.right = l; }); }
    Self&& mb(Length l) { return set([&](StyleRefinement& s) { s.margin.bottom = l; }); }
    Self&& ml(Length l) { return set([&](StyleRefinement& s) { s.margin.left = l; }); }

    // --- overflow ---
    Self&& overflow_x(Overflow o) { return set([&](StyleRefinement& s) { s.overflow.x = o; }); }
    Self&& overflow_y(Overflow o) { return set([&](StyleRefinement& s) { s.overflow.y = o; }); }
    Self&& overflow_hidden() { return overflow_x(Overflow::Hidden).overflow_y(Overflow::Hidden); }
    Self&& overflow_scroll() { return overflow_x(Overflow::Scroll).overflow_y(Overflow::Scroll); }
    // Leaves the vertical overflow as it was, whereas `overflow_scroll()` sets both axes.
    Self&& overflow_x_scroll() { return overflow_x(Overflow::Scroll); }
    Self&& overflow_y_scroll() { return overflow_y(Overflow::Scroll); }

    // --- decoration ---
    Self&& bg(Background b) { return set([&](StyleRefinement& s) { s.background = std::move(b); }); }
    // `AbsoluteLength` limits widths to pixels or rems; a fraction does not convert to it. The
    // colour is set apart, by `border_color`.
    Self&& border_widths(AbsoluteLength w)
    {
        return set([&](StyleRefinement& s) {
            s.border_widths.top = w;
            s.border_widths.right = w;
            s.border_widths.bottom = w;
            s.border_widths.left = w;
        });
    }
    // All four borders one pixel wide.
    Self&& border_1() { return border_widths(AbsoluteLength(Pixels(1))); }
    Self&& border_color(Hsla c) { return set([&](StyleRefinement& s) { s.border_color = c; }); }
    Self&& rounded(AbsoluteLength r)
    {
        return set([&](StyleRefinement& s) {
            s.corner_radii.top_left = r;
            s.corner_radii.top_right = r;
            s.corner_radii.bottom_right = r;
            s.corner_radii.bottom_left = r;
        });
    }
    // Replaces the whole list instead of appending, so all shadows must go into one call.
    Self&& shadow(std::vector<BoxShadow> shadows)
    {
        return set([&](StyleRefinement& s) { s.box_shadow = std::move(shadows); });
    }
    Self&& opacity(float o) { return set([&](StyleRefinement& s) { s.opacity = o; }); }
    Self&& cursor(CursorStyle c) { return set([&](StyleRefinement& s) { s.mouse_cursor = c; }); }
    Self&& cursor_pointer() { return cursor(CursorStyle::PointingHand); }
    Self&& cursor_default() { return cursor(CursorStyle::Arrow); }
    Self&& rotate(Radians angle) { return set([&](StyleRefinement& s) { s.rotation = angle; }); }
    // Horizontal factor first: `scale(2, 1)` stores width 2 and height 1.
    Self&& scale(float x, float y) { return set([&](StyleRefinement& s) { s.scale = Size<float>{x, y}; }); }
    Self&& translate(Point<Pixels> t) { return set([&](StyleRefinement& s) { s.translate = t; }); }

    // --- text ---
    Self&& text_size(AbsoluteLength size) { return set([&](StyleRefinement& s) { s.text.font_size = size; }); }
    Self&& text_color(Hsla c) { return set([&](StyleRefinement& s) { s.text.color = c; }); }

private:
    // Runs `f` before returning, which is what lets the setters capture their parameters by
    // reference; storing `f` for later would leave those references dangling.
    template <typename F>
    Self&& set(F&& f)
    {
        // Valid only when the object really is a `Self` deriving from `Styled<Self>`; naming
        // another type as the argument would make this cast undefined.
        Self& self = static_cast<Self&>(*this);
        f(self.style());
        // The move only casts: no new builder is made here. The result refers to the original
        // object, so a chain begun on a temporary must be consumed or moved into a value before
        // the full expression ends.
        return std::move(self);
    }
};

// A refinement with the setters, for state styles:
// `.hover([](StyleBuilder s) { return std::move(s).bg(grey); })`.
struct StyleBuilder : Styled<StyleBuilder> {
    // Holds what the chain has written; read it once the chain is done.
    StyleRefinement refinement;
    // Must return a reference, since a copy would lose each setter's write.
    StyleRefinement& style() { return refinement; }
};

} // namespace rizu
