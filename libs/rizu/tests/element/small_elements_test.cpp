/*
 * Tests the small leaf elements: Empty, TextElement, CallbackElement and Bounded. Layout effects
 * are mostly read indirectly, from the hitbox of a QuadElement placed after the element under
 * test, and painting from the quads of the rendered frame. CallbackFixture and BoundedFixture hold
 * the settings and records that their window's callbacks use through `this`, and both draw a first
 * frame as soon as a window is built.
 */
#include <gtest/gtest.h>
#include <xlog/capture.hpp>

#include <rizu/components/bounded/bounded.hpp>
#include <rizu/div.hpp>
#include <rizu/elements/callback_element.hpp>
#include <rizu/elements/empty.hpp>
#include <rizu/elements/text_element.hpp>

#include <rizu-test/test_text_system.hpp>

#include "../window/window_fixture.hpp"

namespace {

using namespace rizu_test;

Style flex_row()
{
    Style style;
    // Flex places siblings side by side, so the x origin of the next one shows how much width came
    // before it.
    style.display = Display::Flex;
    return style;
}

TEST(EmptyElementTest, TakesNoSpaceAndPaintsNothing)
{
    WindowFixture f([](Window&, App&) {
        return AnyElement::from(StackElement({AnyElement::from(QuadElement("a", sized(10, 10))),
                                              AnyElement::from(Empty{}),
                                              AnyElement::from(QuadElement("b", sized(10, 10)))},
                                             flex_row()));
    });
    const Frame& frame = f.window().rendered_frame();
    // Two hitboxes for three children: Empty adds none. The second quad then starts at 10,
    // directly after the first one's width of 10.
    ASSERT_EQ(frame.hitboxes.size(), 2u);
    EXPECT_EQ(frame.hitboxes[1].bounds.origin.x, Pixels(10));
    EXPECT_EQ(frame.scene.quads().size(), 2u);
}

TEST(EmptyElementDeathTest, TheEmptyViewCannotRenderWhileItsEntityIsLeased)
{
    EXPECT_DEATH(
        {
            WindowFixture f([](Window&, App&) {
                return AnyElement::from(HookElement(sized(1, 1), [](Bounds<Pixels>, Window& w, App& cx) {
                    Entity<Empty> empty = cx.new_entity<Empty>([] { return Empty{}; });
                    // The update holds the lease on the entity until its callback returns, and
                    // rendering the view needs that lease again, so it aborts.
                    cx.update(empty, [&](Empty&, Context<Empty>&) { AnyView::from(empty).render(w, cx); });
                }));
            });
        },
        "cannot lease rizu::components::empty::Empty while it is already being updated");
}

TEST(TextElementTest, ASharedStringBecomesATextElementHoldingItsOwnReference)
{
    WindowFixture f([](Window&, App&) { return AnyElement::from(BoxElement(sized(1, 1))); });
    f.with_window([](Window&, App&) {
        SharedString text("hello, world");
        AnyElement element = into_any_element(text);
        TextElement* kind = element.downcast<TextElement>();
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->text, "hello, world");
        // Equal addresses show that the element refers to the same characters as the original
        // string.
        EXPECT_EQ(kind->text.data(), text.data()) << "shared, not copied";
        EXPECT_FALSE(element.downcast<Empty>());
    });
}

TEST(TextElementTest, LaysItsTextOutInTheCurrentTextStyle)
{
    // Has to be set before the fixture is built, since the text is laid out in the frame that the
    // constructor draws.
    WindowFixture::next_text_system = std::make_shared<TestTextSystem>(std::vector<std::string>{"Noto Sans"});
    WindowFixture f([](Window&, App&) {
        return AnyElement::from(StackElement(
            {into_any_element("hello"), AnyElement::from(QuadElement("after", sized(10, 10)))}, flex_row()));
    });
    const Frame& frame = f.window().rendered_frame();
    // Text registers no hitbox, so the single one belongs to the quad after it.
    ASSERT_EQ(frame.hitboxes.size(), 1u);
    EXPECT_GT(frame.hitboxes[0].bounds.origin.x, Pixels(0)) << "the text took its width";
}

TEST(TextElementTest, ALabelCutWithAnEllipsisIsOneLineOfBoundedLength)
{
    const std::string long_name(300'000, 'n');
    // Each break character becomes one space, so the final "\r\n" leaves two. In the last case the
    // é takes two bytes in UTF-8 and the text is one byte over the limit; cutting at the limit
    // would split it, so the whole character goes and the ellipsis follows limit - 1 letters.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"short", "short"},
        {"two\nlines\r\n", "two lines  "},
        {long_name, std::string(truncated_label_limit, 'n') + "\u2026"},
        // Cut at a character, never inside one.
        {std::string(truncated_label_limit - 1, 'n') + "\u00e9", std::string(truncated_label_limit - 1, 'n') + "\u2026"},
    };
    // The failure message shows only the first 20 bytes, as one of the texts is 300,000 long.
    for (const auto& c : cases)
        EXPECT_EQ(one_line_label(SharedString(c.text)).view(), c.shown) << c.text.substr(0, 20);
    const SharedString kept("kept as it is");
    EXPECT_EQ(one_line_label(kept).data(), kept.data()) << "a short one-line label is not copied";

    // In a cut label the break is a space; elsewhere it still breaks the line.
    auto label = [](bool cut, const char* text) {
        Div box;
        box.style().size.width = Length(Pixels(120));
        if (cut) {
            box.style().text.white_space = WhiteSpace::Nowrap;
            box.style().text.text_overflow = TextOverflow::truncate("\u2026");
        }
        std::move(box).child(into_any_element(text));
        return std::move(box).into_any_element();
    };
    auto height_of = [&](bool cut, const char* text) {
        WindowFixture::next_text_system = std::make_shared<TestTextSystem>(std::vector<std::string>{"Noto Sans"});
        WindowFixture f([&](Window&, App&) {
            return AnyElement::from(StackElement({label(cut, text), AnyElement::from(QuadElement("after", sized(10, 10)))},
                                                 Style{}));
        });
        // The quad sits below the label, so its y origin is the label's height.
        return f.window().rendered_frame().hitboxes.at(0).bounds.origin.y;
    };
    EXPECT_EQ(height_of(true, "first\nsecond"), height_of(true, "first"));
    EXPECT_GT(height_of(false, "first\nsecond"), height_of(false, "first"));
}

// A callback element's paint records the transformation it paints under
// and a quad, so its place among the style's quads shows.
struct CallbackFixture {
    // When empty, the element is built without a prepaint callback at all.
    std::optional<std::function<int(Bounds<Pixels>)>> prepaint;
    int painted = 0;
    std::optional<TransformationMatrix> painted_under;
    StyleRefinement style;
    // Declared last so that it is destroyed first, while the fields its callbacks refer to still
    // exist. Those callbacks hold `this`, so the fixture must not be moved or copied once it has
    // drawn.
    std::unique_ptr<WindowFixture> window;

    void draw()
    {
        // Each call builds a new window and so draws a first frame with the current style. The
        // callbacks run before `window` is assigned, so they must use the Window they are given.
        window = std::make_unique<WindowFixture>([this](Window&, App&) {
            typename CallbackElement<int>::PrepaintFn on_prepaint;
            if (prepaint)
                on_prepaint = [this](Bounds<Pixels> b, Window&, App&) { return (*prepaint)(b); };
            return callback_element<int>(style, std::move(on_prepaint), [this](Bounds<Pixels> b, int value, Window& w, App&) {
                painted = value;
                painted_under = w.paint_context().transformation();
                // Black has lightness 0 and the tests' background 0.5, which tells the two quads
                // apart in the scene.
                w.paint_context().paint_quad(fill_quad(b, Fill::solid(Hsla{0, 0, 0, 1})));
            });
        });
    }
    const Frame& frame() { return window->window().rendered_frame(); }
};

TEST(CallbackElementTest, WithoutAPrepaintResultThePaintCallbackNeverRuns)
{
    CallbackFixture f;
    f.style.size.width = Length(Pixels(20));
    f.style.size.height = Length(Pixels(20));
    f.style.background = Background(Hsla{0.5f, 1, 0.5f, 1});
    f.draw();
    EXPECT_EQ(f.painted, 0);
    EXPECT_TRUE(f.frame().scene.quads().empty()) << "not even the style is painted";
}

TEST(CallbackElementTest, PaintsBetweenTheBackgroundAndTheOutlineUnderTheStyleTransformation)
{
    CallbackFixture f;
    f.style.size.width = Length(Pixels(20));
    f.style.size.height = Length(Pixels(20));
    f.style.background = Background(Hsla{0.5f, 1, 0.5f, 1});
    // The returned width, 20, is handed on to the paint callback, so `painted` proves that the
    // value travels from prepaint to paint.
    f.prepaint = [](Bounds<Pixels> b) { return static_cast<int>(b.size.width.value); };
    f.draw();
    EXPECT_EQ(f.painted, 20);
    ASSERT_EQ(f.frame().scene.quads().size(), 2u);
    EXPECT_EQ(f.frame().scene.quads()[0].fill.color.l, 0.5f) << "background first";
    EXPECT_EQ(f.frame().scene.quads()[1].fill.color.l, 0.0f);
    ASSERT_TRUE(f.painted_under);
    EXPECT_EQ(*f.painted_under, TransformationMatrix{}) << "an identity transformation pushes nothing";

    // The style is read again by the next draw, so a rotation set here takes effect in it.
    f.style.rotation = Radians{0.5f};
    f.draw();
    ASSERT_TRUE(f.painted_under);
    EXPECT_NE(*f.painted_under, TransformationMatrix{});
}

struct BoundedFixture {
    // Read again whenever the root is built, so writing through the pointer resizes the element in
    // the next frame.
    std::shared_ptr<Size<Pixels>> size;
    std::vector<Bounds<Pixels>> prepainted;
    // The constructor draws the first frame with this still true; a test that changes it affects
    // later frames only.
    bool with_prepaint = true;
    int painted = 0;
    std::unique_ptr<WindowFixture> window;

    explicit BoundedFixture(Size<Pixels> initial = {Pixels(30), Pixels(20)})
        : size(std::make_shared<Size<Pixels>>(initial))
    {
        window = std::make_unique<WindowFixture>([this](Window&, App&) {
            Bounded bounded;
            if (with_prepaint)
                bounded.on_prepaint([this](Bounds<Pixels> b, Window&, App&) { prepainted.push_back(b); });
            bounded.on_paint([this](Bounds<Pixels>, Window&, App&) { ++painted; });
            Style parent = sized(size->width.value, size->height.value);
            return AnyElement::from(StackElement({std::move(bounded).into_any_element()}, parent));
        });
    }
    // Draws one frame; how many animation frames it asked for.
    std::size_t draw()
    {
        // Has to exist before the draw, because requests for animation frames are counted from the
        // debug records logged meanwhile.
        xlog::LogCapture capture;
        window->with_window([](Window& w, App& cx) { w.draw(cx); });
        return animation_frames(capture);
    }
    static std::size_t animation_frames(const xlog::LogCapture& capture)
    {
        return capture.records(xlog::Level::Debug, "rizu::window::window::animation").size();
    }
};

TEST(BoundedTest, TheFirstFrameAsksForAFrameAndCallsBothCallbacks)
{
    // Starts before the fixture, whose constructor draws the frame being counted.
    xlog::LogCapture capture;
    BoundedFixture f;
    EXPECT_EQ(BoundedFixture::animation_frames(capture), 1u) << "moved from zero bounds";
    ASSERT_EQ(f.prepainted.size(), 1u);
    EXPECT_EQ(f.prepainted[0], rect(0, 0, 30, 20));
    EXPECT_EQ(f.painted, 1);
}

TEST(BoundedTest, SameBoundsAskForNothingAndAResizeAsksAgain)
{
    BoundedFixture f;
    // This is already the second frame: the bounds are still 30 by 20, so no frame is requested.
    EXPECT_EQ(f.draw(), 0u);
    *f.size = {Pixels(40), Pixels(20)};
    // The width went from 30 to 40, which asks for one more frame; the draw after it finds the
    // bounds settled.
    EXPECT_EQ(f.draw(), 1u);
    EXPECT_EQ(f.prepainted.back(), rect(0, 0, 40, 20));
    EXPECT_EQ(f.draw(), 0u);
}

TEST(BoundedTest, ZeroBoundsInTheFirstFrameAskForNothing)
{
    xlog::LogCapture capture;
    // The remembered bounds start at zero, so an element of zero size at the origin counts as
    // unchanged.
    BoundedFixture f({Pixels(0), Pixels(0)});
    EXPECT_EQ(BoundedFixture::animation_frames(capture), 0u);
}

TEST(BoundedTest, WithoutAPrepaintCallbackThePaintCallbackNeverRuns)
{
    BoundedFixture f;
    f.with_prepaint = false;
    f.draw();
    // The first frame painted once, and the second, without a prepaint callback, left the count at
    // 1.
    EXPECT_EQ(f.painted, 1) << "only the first frame had a prepaint callback";
}

TEST(BoundedTest, TwoAtDifferentLinesHaveTheirOwnIds)
{
    // The default id comes from the place in the code where the object is made, so the two
    // declarations must stay apart to get different ids.
    Bounded first;
    Bounded second;
    ASSERT_TRUE(first.id() && second.id());
    EXPECT_NE(*first.id(), *second.id());
    EXPECT_EQ(first.id()->kind(), ElementId::Kind::CodeLocation);
}

TEST(BoundedDeathTest, WithoutAnIdItAbortsAtPrepaint)
{
    EXPECT_DEATH(
        {
            WindowFixture f([](Window&, App&) {
                Bounded bounded;
                // Removes the default id; the abort then comes while the fixture's constructor
                // draws.
                bounded.set_id(std::nullopt);
                return std::move(bounded).into_any_element();
            });
        },
        "unique element id should be provided bounded");
}

} // namespace
