/*
 * Checks how partial styles are merged, printed, blended and applied over a complete default
 * style. A partial style holds optional fields, so each test looks both at which fields are set
 * after an operation and at their values: unset and set-but-empty mean different things. Merging
 * lets the incoming set value win, while blending gives a value only where the start has one. The
 * later tests build on this by folding functions that each take a partial style and return a
 * changed one.
 */
#include <gtest/gtest.h>

#include "rizu/style.hpp"

namespace style_test {

using namespace rizu;

namespace {
const Hsla red{0, 1, 0.5f, 1};
// Hue is a fraction of a full turn, so 2/3 stands for 240 degrees, which is blue at full
// saturation and half lightness.
const Hsla blue{2 / 3.0f, 1, 0.5f, 1};
} // namespace

TEST(StyleRefinement, RefineMergesPerComponentAndReplacesWholeValues)
{
    StyleRefinement base;
    // Only the left side is set here and only the top side in the style merged in below. Both must
    // survive, which shows that padding is merged side by side and not replaced as one value.
    base.padding.left = DefiniteLength(Pixels(4));
    base.box_shadow = std::vector<BoxShadow>{BoxShadow{Pixels(2), red, false, {}, Pixels(0)}};
    base.background = Background(red);
    base.display = Display::Flex;

    StyleRefinement top;
    top.padding.top = DefiniteLength(Pixels(8));
    // A background is one value whatever its kind, so the gradient takes the place of the solid
    // colour and nothing of the old colour is kept.
    top.background = Background(linear_gradient(90, {{0, red}, {1, blue}}));
    base.refine(top);
    EXPECT_EQ(base.padding.left, DefiniteLength(Pixels(4)));
    EXPECT_EQ(base.padding.top, DefiniteLength(Pixels(8)));
    EXPECT_TRUE(std::holds_alternative<LinearGradient>(*base.background));
    EXPECT_EQ(base.box_shadow->size(), 1u) << "an unset list keeps the old one";
    EXPECT_EQ(base.display, Display::Flex);

    // An empty list that is set differs from an unset list: the merge above left the single shadow
    // alone, while this one must remove it.
    StyleRefinement clear_shadows;
    clear_shadows.box_shadow = std::vector<BoxShadow>{};
    base.refine(clear_shadows);
    // Stops the test here when the list is unset, because the next line dereferences the optional.
    ASSERT_TRUE(base.box_shadow);
    EXPECT_TRUE(base.box_shadow->empty());
}

TEST(StyleRefinement, DiagnosticForms)
{
    // Pairs a partial style with its exact printed form. Unset fields are left out and stand
    // behind the closing "..", and a nested group such as padding appears only when something in
    // it is set.
    struct Case {
        StyleRefinement refinement;
        std::string expected;
    };
    std::vector<Case> cases;
    cases.push_back({StyleRefinement{}, "StyleRefinement { .. }"});
    {
        StyleRefinement r;
        r.display = Display::Flex;
        r.padding.left = DefiniteLength(Pixels(10));
        r.opacity = 0.5f;
        cases.push_back({r, "StyleRefinement { display: Some(Flex), padding: EdgesRefinement { left: Some(10px), .. }, "
                            "opacity: Some(0.5), .. }"});
    }
    {
        StyleRefinement r;
        r.grid_location = GridLocation{{GridPlacement::line(1), GridPlacement::span(2)},
                                       {GridPlacement::auto_(), GridPlacement::auto_()}};
        // An explicit auto is a set value and prints as Some(auto), unlike a width that was never
        // given. The relative height of 0.5 prints as 50%.
        r.size.width = Length::auto_();
        r.size.height = Length(relative(0.5f));
        cases.push_back({r, "StyleRefinement { size: SizeRefinement { width: Some(auto), height: Some(50%) }, "
                            "grid_location: Some(GridLocation { row: Line(1)..Span(2), column: Auto..Auto }), .. }"});
    }
    {
        StyleRefinement r;
        // The printed text names each shadow field, so this case also pins which position in the
        // braces is the blur, the colour, the inset flag, the offset and the spread.
        r.box_shadow = std::vector<BoxShadow>{BoxShadow{Pixels(3), Hsla{0, 0, 0, 0.5f}, true, {Pixels(0), Pixels(2)}, Pixels(1)}};
        r.text.font_size = AbsoluteLength(Rems(1));
        r.background = Background(SlashPattern{red, 4});
        // Fields print in a fixed order and not in the order they were assigned: the background
        // was set last but comes first.
        cases.push_back({r, "StyleRefinement { background: Some(SlashPattern(4, hsla(0.00, 100.00%, 50.00%, 1.00))), "
                            "box_shadow: Some([BoxShadow { blur_radius: 3 px, color: hsla(0.00, 0.00%, 0.00%, 0.50), "
                            "inset: true, offset: Point { x: 0 px, y: 2 px }, spread_radius: 1 px }]), "
                            "text: TextStyleRefinement { font_size: Some(1rem), .. }, .. }"});
    }
    for (const auto& c : cases)
        EXPECT_EQ(debug_form(c.refinement), c.expected);

    // Complete values have no unset fields, so they print without Some and without the closing
    // "..". Plain pixels print as "1 px" here, while a length made from pixels prints as "10px"
    // above.
    EXPECT_EQ(debug_form(Edges<Pixels>::all(Pixels(1))), "Edges { top: 1 px, right: 1 px, bottom: 1 px, left: 1 px }");
    EXPECT_EQ(debug_form(Background(radial_gradient({{0.5f, red}}, RadialGradientShape::Circle))),
              "RadialGradient(Circle, Srgb, [ColorStop { position: 0.5, color: hsla(0.00, 100.00%, 50.00%, 1.00) }])");
}

TEST(StyleRefinement, ResolvingWritesSetFieldsOverTheDefault)
{
    StyleRefinement r;
    r.overflow.y = Overflow::Scroll;
    r.border_widths.top = AbsoluteLength(Pixels(2));
    r.border_color = red;
    r.flex_grow = 1;
    // The merge starts from a complete style, so a field left unset in the refinement shows the
    // default afterwards: the other overflow axis stays visible, the left border stays 0 and the
    // width stays auto.
    Style style = Style::default_style();
    style.refine(r);
    EXPECT_EQ(style.overflow.x, Overflow::Visible);
    EXPECT_EQ(style.overflow.y, Overflow::Scroll);
    EXPECT_EQ(style.border_widths.top, AbsoluteLength(Pixels(2)));
    EXPECT_EQ(style.border_widths.left, AbsoluteLength(Pixels(0)));
    EXPECT_EQ(style.border_color, red);
    EXPECT_EQ(style.flex_grow, 1);
    EXPECT_EQ(style.flex_shrink, 1);
    EXPECT_TRUE(style.size.width.is_auto());
}

TEST(LengthBlend, Table)
{
    // One blend from a to b at t, where either end may be missing. The result is optional too, so
    // a row can demand that nothing comes out.
    struct Case {
        std::optional<Length> a, b;
        float t;
        std::optional<Length> expected;
    };
    const std::optional<Length> absent;
    // Rems and pixels blend at 16 pixels to the rem, and the result takes the unit of the end: 8px
    // is 0.5rem, halfway to 1rem is 0.75rem. At t = 0 the start 2rem therefore reads 32px. A t of
    // 2 runs past the end, from 0px over 10px to 20px. Relative and auto lengths do not blend, so
    // the start stays. A missing start gives nothing, and a missing end keeps the start.
    const Case cases[] = {
        {Length(Rems(2)), Length(Pixels(10)), 0, Length(Pixels(32))},
        {Length(Rems(2)), Length(Pixels(10)), 1, Length(Pixels(10))},
        {Length(Pixels(8)), Length(Rems(1)), 0.5f, Length(Rems(0.75f))},
        {Length(Rems(1)), Length(Pixels(32)), 0.5f, Length(Pixels(24))},
        {Length(Pixels(0)), Length(Pixels(10)), 2, Length(Pixels(20))},
        {Length(relative(0.5f)), Length(Pixels(10)), 0.5f, Length(relative(0.5f))},
        {Length(Pixels(10)), Length(relative(0.2f)), 0.5f, Length(Pixels(10))},
        {Length(relative(0.5f)), Length(relative(0.2f)), 0.5f, Length(relative(0.5f))},
        {Length::auto_(), Length(Pixels(10)), 0.5f, Length::auto_()},
        {Length(Pixels(10)), Length::auto_(), 0.7f, Length(Pixels(10))},
        {absent, Length(Pixels(10)), 0.5f, absent},
        {Length(Pixels(10)), absent, 0.5f, Length(Pixels(10))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blend(c.a, c.b, c.t), c.expected)
            << (c.a ? to_string(*c.a) : "none") << " -> " << (c.b ? to_string(*c.b) : "none");

    // Each side blends on its own by the rules of the table: 0 to 10 gives 5, a missing start
    // stays missing, a missing end keeps 4, and 4 to 8 gives 6.
    EdgesRefinement<Length> a{Length(Pixels(0)), std::nullopt, Length(Pixels(4)), Length(Pixels(4))};
    EdgesRefinement<Length> b{Length(Pixels(10)), Length(Pixels(10)), std::nullopt, Length(Pixels(8))};
    EXPECT_EQ(blend(a, b, 0.5f),
              (EdgesRefinement<Length>{Length(Pixels(5)), std::nullopt, Length(Pixels(4)), Length(Pixels(6))}));
}

TEST(StyleInterpolation, ComputesOnlyTheAnimatedFields)
{
    StyleRefinement from;
    // Set at the start and still expected to be unset in the result, because the display is not
    // among the blended fields. A caller must take it from elsewhere.
    from.display = Display::Flex;
    from.size.width = Length(Rems(1));
    from.size.height = Length(Pixels(10));
    from.padding.left = DefiniteLength(relative(0.5f));
    from.padding.top = DefiniteLength(Pixels(2));
    from.background = Background(red);
    from.text.color = red;
    from.text.font_size = AbsoluteLength(Pixels(12));
    from.corner_radii.top_left = AbsoluteLength(Pixels(4));
    from.corner_radii.top_right = AbsoluteLength(Pixels(4));

    StyleRefinement to;
    // The start is 1rem, or 16px, so halfway to 32px is 24px. The height below goes to auto, which
    // cannot be blended, so it keeps its 10px.
    to.size.width = Length(Pixels(32));
    to.size.height = Length::auto_();
    to.padding.left = DefiniteLength(Pixels(10));
    to.background = Background(linear_gradient(0, {{0, blue}}));
    // Set only at the end, so the result leaves it unset. The text colour is the opposite case,
    // set only at the start, and is kept.
    to.text.background_color = blue;
    to.corner_radii.top_left = AbsoluteLength(Pixels(8));

    StyleRefinement mid = StyleRefinement::interpolate(from, to, 0.5f);
    EXPECT_FALSE(mid.display);
    EXPECT_EQ(mid.size.width, Length(Pixels(24)));
    EXPECT_EQ(mid.size.height, Length(Pixels(10)));
    EXPECT_EQ(mid.padding.left, DefiniteLength(relative(0.5f)));
    EXPECT_EQ(mid.padding.top, DefiniteLength(Pixels(2)));
    // A solid colour and a gradient have no middle, so the start is kept whole.
    EXPECT_EQ(mid.background, Background(red));
    EXPECT_EQ(mid.text.color, red) << "only the start set keeps the start";
    EXPECT_FALSE(mid.text.background_color);
    EXPECT_EQ(mid.text.font_size, AbsoluteLength(Pixels(12)));
    EXPECT_EQ(mid.corner_radii.top_left, AbsoluteLength(Pixels(6)));
    EXPECT_EQ(mid.corner_radii.top_right, AbsoluteLength(Pixels(4)));
    EXPECT_FALSE(mid.corner_radii.bottom_left);

    // Two solid colours do mix, but only when the start has one: from an empty style the
    // background stays unset.
    StyleRefinement solid_end;
    solid_end.background = Background(blue);
    EXPECT_FALSE(StyleRefinement::interpolate(StyleRefinement{}, solid_end, 0.5f).background);
    auto mixed = StyleRefinement::interpolate(from, solid_end, 0.5f);
    EXPECT_EQ(std::get<Hsla>(*mixed.background), red.mix(blue, 0.5f));
}

// The functions run from the back of the list to the front, so the first one has the last word on
// a field that several of them set.
TEST(StyleFns, FoldAppliesTheFirstFunctionLast)
{
    // No list at all gives no style, while an empty list gives an empty style. Callers can tell
    // the two apart.
    EXPECT_FALSE(fold_style_fns(std::nullopt));
    EXPECT_EQ(fold_style_fns(std::vector<StyleFn>{}), StyleRefinement{});

    StyleFn f1 = [](StyleRefinement s) { s.opacity = 0.5f; return s; };
    StyleFn f2 = [](StyleRefinement s) { s.opacity = 1.0f; s.display = Display::Grid; return s; };
    // f2 runs first and sets opacity 1 and the grid display, then f1 lowers the opacity to 0.5 and
    // leaves the display as it found it.
    auto folded = fold_style_fns(std::vector<StyleFn>{f1, f2});
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->opacity, 0.5f);
    EXPECT_EQ(folded->display, Display::Grid);

    StyleRefinement target;
    target.opacity = 0.2f;
    target.display = Display::Block;
    // A null function is allowed and gives the target back unchanged.
    EXPECT_EQ(StyleRefinement::refine_with_fn(target, nullptr), target);
    StyleRefinement refined = StyleRefinement::refine_with_fn(target, &f1);
    EXPECT_EQ(refined.opacity, 0.5f);
    EXPECT_EQ(refined.display, Display::Block);

    StyleRefinement a;
    a.opacity = 0.3f;
    StyleRefinement b;
    b.opacity = 0.9f;
    b.display = Display::None;
    // Merges in the other direction: b fills only the gaps of a, so a keeps its opacity of 0.3 and
    // takes just the display.
    StyleRefinement::refine_under(a, b);
    EXPECT_EQ(a.opacity, 0.3f);
    EXPECT_EQ(a.display, Display::None);
    EXPECT_EQ(b.refined(std::nullopt), b);
}

} // namespace style_test
