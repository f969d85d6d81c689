#include <rizu/components/list/list.hpp>

#include <gtest/gtest.h>

#include <rizu/input.hpp>

#include "../../window/window_fixture.hpp"

using namespace rizu_test;

namespace {

// An item of a fixed height that paints a quad and records its phases; it
// may ask to be scrolled into view at prepaint.
class Row final {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    Row(std::size_t index, float height, std::vector<std::size_t>* prepainted,
        std::optional<Bounds<Pixels>> autoscroll = std::nullopt, HitboxBehavior behavior = HitboxBehavior::Normal,
        float shift = 0)
        : m_index(index), m_height(height), m_prepainted(prepainted), m_autoscroll(autoscroll), m_behavior(behavior),
          m_shift(shift)
    {
    }
    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        Style style;
        style.size.height = Length(Pixels(m_height));
        style.min_size.width = Length(Pixels(10));
        return {window.request_layout(style, {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, std::monostate&,
                            Window& window, App&)
    {
        if (m_prepainted)
            m_prepainted->push_back(m_index);
        window.insert_hitbox(bounds, m_behavior);
        if (m_autoscroll)
            window.request_autoscroll({m_autoscroll->origin + bounds.origin, m_autoscroll->size});
        if (m_shift != 0)
            window.request_scroll_shift(px(m_shift));
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
               Window& window, App&)
    {
        window.paint_context().paint_quad(fill_quad(bounds, Fill::solid(Hsla{0, 0, 0, 1})));
    }

private:
    std::size_t m_index;
    float m_height;
    std::vector<std::size_t>* m_prepainted;
    std::optional<Bounds<Pixels>> m_autoscroll;
    HitboxBehavior m_behavior;
    float m_shift;
};

StyleRefinement box(float w, float h)
{
    StyleRefinement style;
    style.size.width = Length(Pixels(w));
    style.size.height = Length(Pixels(h));
    return style;
}

// A list of `count` rows of `row_height` in a 200 x 100 box.
struct ListFixture {
    ListState state;
    float row_height = 20;
    std::vector<std::size_t> prepainted;
    std::optional<std::size_t> caret_row;
    std::optional<Bounds<Pixels>> caret;
    std::optional<std::size_t> blocking_row;
    // A row that says what showed in it moved down by `shift`, once.
    std::optional<std::size_t> shifting_row;
    float shift = 0;
    StyleRefinement style = box(200, 100);
    ListSizing sizing = ListSizing::FromStyle;
    WindowFixture window;

    explicit ListFixture(std::size_t count, ListAlignment alignment = ListAlignment::Top)
        : state(count, alignment, px(40)),
          window([this](Window&, App&) {
              return List(
                         state,
                         [this](std::size_t ix, Window&, App&) {
                             auto request = caret_row == ix ? caret : std::nullopt;
                             auto behavior = blocking_row == ix ? HitboxBehavior::BlockScroll : HitboxBehavior::Normal;
                             const float moved = shifting_row == ix ? std::exchange(shift, 0.0f) : 0.0f;
                             return AnyElement::from(Row(ix, row_height, &prepainted, request, behavior, moved));
                         },
                         sizing)
                  .with_style(style)
                  .into_any_element();
          })
    {
    }

    void draw()
    {
        window.with_window([](Window& w, App& cx) {
            w.draw(cx);
            w.present();
        });
    }

    // The tops of the painted rows in the last frame.
    std::vector<float> painted_tops()
    {
        std::vector<float> tops;
        for (const Quad& quad : window.surface->presented.back())
            tops.push_back(quad.bounds.origin.y.value);
        return tops;
    }

    void scroll(ScrollDelta delta, Point<Pixels> at = {px(50), px(50)})
    {
        window.with_window([&](Window& w, App& cx) {
            w.dispatch_event(MouseMoveEvent{at, std::nullopt, {}}, cx);
            w.dispatch_event(ScrollWheelEvent{at, delta, {}, TouchPhase::Moved}, cx);
        });
    }
};

} // namespace

TEST(ListElementTest, PaintsOnlyTheVisibleRowsAndScrollsByWheel)
{
    ListFixture f(1000);
    f.prepainted.clear();
    f.draw();
    EXPECT_EQ(f.painted_tops(), (std::vector<float>{0, 20, 40, 60, 80}));
    EXPECT_EQ(f.prepainted, (std::vector<std::size_t>{0, 1, 2, 3, 4}));

    f.scroll(ScrollDelta::pixels({px(0), px(-30)}));
    EXPECT_EQ(f.state.scroll_anchor(), (ListOffset{1, px(10)}));
    f.draw();
    EXPECT_EQ(f.painted_tops(), (std::vector<float>{-10, 10, 30, 50, 70, 90}));
}

TEST(ListElementTest, WheelLinesCountLineHeightsAndOnlyWheelsThatReachTheListMoveIt)
{
    ListFixture f(1000);
    f.draw();
    Pixels line = f.window.with_window(
        [](Window& w, App&) { return Pixels(std::round(w.paint_context().line_height().value)); });
    ASSERT_LT(line.value, 40); // within the 40 pixels the first frame measured beyond the view
    f.scroll(ScrollDelta::lines({0, -1}));
    ListOffset anchor = f.state.scroll_anchor();
    EXPECT_FLOAT_EQ(static_cast<float>(anchor.item_ix) * 20 + anchor.offset_in_item.value, line.value);

    // Outside the list nothing moves; a horizontal wheel keeps the vertical position.
    f.draw();
    f.scroll(ScrollDelta::pixels({px(0), px(-40)}), {px(500), px(500)});
    EXPECT_EQ(f.state.scroll_anchor(), anchor);
    f.scroll(ScrollDelta::pixels({px(-40), px(0)}));
    EXPECT_EQ(f.state.scroll_anchor(), anchor);

    // A row that blocks scrolling keeps the wheel from the list beneath it.
    f.blocking_row = 3;
    f.draw();
    f.scroll(ScrollDelta::pixels({px(0), px(-10)}), {px(50), px(45)});
    EXPECT_EQ(f.state.scroll_anchor(), anchor);
    f.scroll(ScrollDelta::pixels({px(0), px(-10)}), {px(50), px(10)});
    EXPECT_NE(f.state.scroll_anchor(), anchor);
}

TEST(ListElementTest, AWidthChangeMeasuresAgainAndAHeightChangeDoesNot)
{
    ListFixture f(1000);
    f.draw();
    EXPECT_TRUE(f.state.entry(0).measured);
    EXPECT_EQ(f.state.content_height(), px(140)); // five shown, two in the margin

    // Rows on show are measured every frame; cached heights in the margin
    // stay while the width does.
    f.style = box(200, 60);
    f.row_height = 30;
    f.draw();
    EXPECT_EQ(f.state.entry(0).size.height, px(30));
    EXPECT_EQ(f.state.entry(2).size.height, px(20));
    EXPECT_TRUE(f.state.entry(5).measured);

    f.style = box(150, 60);
    f.draw();
    EXPECT_EQ(f.state.entry(2).size.height, px(30));
    EXPECT_FALSE(f.state.entry(5).measured);
    EXPECT_EQ(f.painted_tops(), (std::vector<float>{0, 30}));
}

TEST(ListElementTest, ACaretBelowTheViewScrollsItsBottomToTheViewsBottom)
{
    ListFixture f(1000);
    f.draw();
    // Row 8, cut by the view's bottom, asks for a 4-pixel caret at its own bottom.
    f.caret_row = 8;
    f.caret = Bounds<Pixels>{{px(0), px(16)}, {px(2), px(4)}};
    f.state.set_scroll_anchor(ListOffset{3, px(10)});
    f.draw();
    // The caret's bottom meets the view's: rows 4..8 show whole.
    EXPECT_EQ(f.state.scroll_anchor(), (ListOffset{4, px(0)}));
    EXPECT_EQ(f.painted_tops(), (std::vector<float>{0, 20, 40, 60, 80}));

    // A caret above the view moves the anchor up to it.
    f.caret_row = 1;
    f.caret = Bounds<Pixels>{{px(0), px(5)}, {px(2), px(4)}};
    f.state.set_scroll_anchor(ListOffset{1, px(10)});
    f.draw();
    EXPECT_EQ(f.state.scroll_anchor(), (ListOffset{1, px(5)}));
}

TEST(ListElementTest, AShiftInTheAnchorItemMovesTheAnchorAlongInTheSameFrame)
{
    ListFixture f(1000);
    f.draw();
    f.state.set_scroll_anchor(ListOffset{3, px(10)});
    f.shifting_row = 3;
    f.shift = 7;
    f.draw();
    EXPECT_EQ(f.state.scroll_anchor(), (ListOffset{3, px(17)}));
    EXPECT_EQ(f.painted_tops(), (std::vector<float>{-17, 3, 23, 43, 63, 83}));

    // A row below the anchor's moves nothing.
    f.shifting_row = 4;
    f.shift = 7;
    f.draw();
    EXPECT_EQ(f.state.scroll_anchor(), (ListOffset{3, px(17)}));

    // A bottom-aligned list at its end keeps following the end.
    ListFixture bottom(10, ListAlignment::Bottom);
    bottom.draw();
    bottom.shifting_row = 6;
    bottom.shift = 7;
    bottom.draw();
    EXPECT_FALSE(bottom.state.is_anchored());
    EXPECT_EQ(bottom.painted_tops(), (std::vector<float>{0, 20, 40, 60, 80}));
}

TEST(ListElementTest, ListsNoTallerThanTheirPaddingPaintNoItems)
{
    ListFixture f(10);
    f.style = box(200, 20);
    f.style.padding.top = DefiniteLength(Pixels(10));
    f.style.padding.bottom = DefiniteLength(Pixels(10));
    f.prepainted.clear();
    f.draw();
    EXPECT_TRUE(f.painted_tops().empty());
    EXPECT_TRUE(f.prepainted.empty());
    EXPECT_TRUE(f.state.entry(0).measured);
}

TEST(ListElementTest, SizedFromItemsTakesTheContentHeightCappedByTheRoom)
{
    // Known width wins; then a definite room; then the widest item.
    struct Case {
        Size<std::optional<Pixels>> known;
        Size<AvailableSpace> available;
        Size<Pixels> expected;
    } cases[] = {
        {{px(70), std::nullopt}, {AvailableSpace::definite(px(300)), AvailableSpace::min_content()}, {px(70), px(500)}},
        {{std::nullopt, std::nullopt}, {AvailableSpace::definite(px(300)), AvailableSpace::definite(px(120))},
         {px(300), px(120)}},
        {{std::nullopt, px(10)}, {AvailableSpace::max_content(), AvailableSpace::max_content()}, {px(40), px(500)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list_measured_size(c.known, c.available, px(40), px(500)), c.expected);

    // As tall as its three rows.
    ListFixture f(3);
    f.sizing = ListSizing::FromItems;
    f.style = StyleRefinement{};
    f.draw();
    EXPECT_EQ(f.painted_tops(), (std::vector<float>{0, 20, 40}));
    EXPECT_EQ(f.state.last_bounds()->size.height, px(60));
}
