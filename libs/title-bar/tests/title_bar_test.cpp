// The title bar in a headless window: which window-control area each point
// reports, the button glyphs by window state and font, the left padding
// rule, the press tracking and double clicks.

#include "bar_fixture.hpp"

namespace title_bar_test {
namespace {

constexpr char32_t minimize_glyph = 0xE921;
constexpr char32_t restore_glyph = 0xE923;
constexpr char32_t maximize_glyph = 0xE922;
constexpr char32_t close_glyph = 0xE8BB;

TEST(TitleBar, EveryPointReportsItsWindowControlArea)
{
    BarWindow w({});
    // 8 px of padding, the drag area, then three 35 px buttons at the right.
    struct Case {
        float x, y;
        std::optional<WindowControlArea> area;
    } cases[] = {
        {300, 17, WindowControlArea::Drag}, {20, 2, WindowControlArea::Drag},
        {512, 17, WindowControlArea::Min},  {547, 17, WindowControlArea::Max},
        {582, 17, WindowControlArea::Close}, {4, 17, std::nullopt},
        {300, 60, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.area_at(c.x, c.y), c.area) << c.x << "," << c.y;
}

TEST(TitleBar, MaximisedWindowShowsRestoreInTheMaxArea)
{
    for (bool maximized : {false, true}) {
        BarWindow w({.families = {"Fake Sans", ".SystemUIFont", "Segoe MDL2 Assets"}});
        if (maximized) {
            w.test_window->bounds.kind = WindowBounds::Kind::Maximized;
            w.recorder->drawn.clear();
            w.draw();
        }
        EXPECT_EQ(w.area_at(547, 17), WindowControlArea::Max);
        EXPECT_EQ(w.recorder->drew("Segoe MDL2 Assets", restore_glyph), maximized);
        EXPECT_EQ(w.recorder->drew("Segoe MDL2 Assets", maximize_glyph), !maximized);
        EXPECT_TRUE(w.recorder->drew("Segoe MDL2 Assets", minimize_glyph));
        EXPECT_TRUE(w.recorder->drew("Segoe MDL2 Assets", close_glyph));
    }
}

TEST(TitleBar, GlyphFontFollowsTheSystemBuildAndFallsBackToOwnIcons)
{
    EXPECT_EQ(title_bar::caption_font_family(22000), "Segoe Fluent Icons");
    EXPECT_EQ(title_bar::caption_font_family(21999), "Segoe MDL2 Assets");
    EXPECT_EQ(title_bar::caption_font_family(19045), "Segoe MDL2 Assets");
    EXPECT_EQ(title_bar::caption_font_family(std::nullopt), "Segoe MDL2 Assets");

    const std::vector<std::string> both = {"Fake Sans", ".SystemUIFont", "Segoe MDL2 Assets", "Segoe Fluent Icons"};
    BarWindow fluent({.build_number = 22000, .families = both});
    EXPECT_TRUE(fluent.recorder->drew("Segoe Fluent Icons", close_glyph));
    EXPECT_FALSE(fluent.recorder->drew("Segoe MDL2 Assets", close_glyph));
    BarWindow older({.build_number = 19045, .families = both});
    EXPECT_TRUE(older.recorder->drew("Segoe MDL2 Assets", close_glyph));

    // Neither font installed, as on Linux: three embedded icons beside the
    // five glyphs of "Title", and no private-use glyph.
    BarWindow plain({});
    for (const auto& [family, ch] : plain.recorder->drawn)
        EXPECT_LT(ch, 0xE000u);
    EXPECT_EQ(plain.scene().monochrome_sprites().size(), 5u + 3u);
}

// The drag area's left edge tells the bar's left padding.
std::optional<float> drag_left(BarWindow& w)
{
    for (float x = 0; x < 120; x += 1)
        if (w.area_at(x, 17) == WindowControlArea::Drag)
            return x;
    return std::nullopt;
}

TEST(TitleBar, LeftPaddingRule)
{
    BarWindow client({});
    EXPECT_EQ(drag_left(client), 8.0f);
    BarWindow server({.decorations = WindowDecorations::Server});
    EXPECT_EQ(drag_left(server), 71.0f);
    // No window buttons with server decorations: the drag area reaches the edge.
    EXPECT_EQ(server.area_at(590, 17), WindowControlArea::Drag);
    server.test_window->bounds.kind = WindowBounds::Kind::Fullscreen;
    server.draw();
    EXPECT_EQ(drag_left(server), 8.0f);

    // The caller's own left padding loses; its height wins.
    BarWindow styled({.caller_style = [](StyleRefinement& s) {
        s.padding.left = DefiniteLength(Pixels(40));
        s.size.height = Length(Pixels(50));
    }});
    EXPECT_EQ(drag_left(styled), 8.0f);
    EXPECT_EQ(styled.area_at(300, 45), WindowControlArea::Drag);
}

TEST(TitleBar, ShouldMoveTracksALeftPressOnTheBar)
{
    xlog::LogCapture logs;
    BarWindow w({});
    EXPECT_FALSE(w.should_move(logs));
    w.press(300, 17, MouseButton::right());
    EXPECT_FALSE(w.should_move(logs)) << "a right press leaves it off";
    w.press(300, 17);
    EXPECT_TRUE(w.should_move(logs));
    EXPECT_TRUE(w.should_move(logs)) << "stays on while moving";
    w.release(300, 17);
    EXPECT_FALSE(w.should_move(logs));

    w.press(300, 17);
    w.press(300, 17, MouseButton::right());
    EXPECT_TRUE(w.should_move(logs)) << "a right press on the bar leaves it on";
    w.press(300, 150, MouseButton::right());
    EXPECT_FALSE(w.should_move(logs)) << "a press of any button outside clears it";
}

TEST(TitleBar, DoubleClickZoomsOutsideTheDragAreaWithClientDecorations)
{
    // In the drag area the platform toggles the window itself.
    struct Case {
        std::optional<WindowDecorations> decorations;
        float x;
        std::size_t count;
        int zooms;
    } cases[] = {
        {WindowDecorations::Client, 4, 2, 1},
        {WindowDecorations::Client, 4, 1, 0},
        {WindowDecorations::Client, 300, 2, 0},
        {std::nullopt, 4, 2, 0},
    };
    for (const Case& c : cases) {
        BarWindow w({.decorations = c.decorations});
        w.press(c.x, 17, MouseButton::left(), c.count);
        w.release(c.x, 17, MouseButton::left(), c.count);
        EXPECT_EQ(w.test_window->zoom_calls, c.zooms) << c.x << " count " << c.count;
    }
}

} // namespace
} // namespace title_bar_test
