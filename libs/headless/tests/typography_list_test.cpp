#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include <rizu-linux/renderer/gl_atlas.hpp>
#include <rizu-linux/renderer/gl_renderer.hpp>
#include <rizu-linux/renderer/headless_surface.hpp>
#include <rizu-linux/text_system.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu-test/tiling_surface.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/scene.hpp>
#include <rizu/window.hpp>

#include "headless/typography/list.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"

namespace headless {
namespace {

using namespace rizu;

// One numbered list alone in a window, drawn with the embedded fonts: items
// "text", with runs of items left out where `skips` holds a count; `wide`
// items ask for more than the window's width, as a long paragraph does.
struct NumberedList {
    std::uint64_t start = 1;
    std::vector<std::size_t> skips;
    bool wide = false;
};

// The glyphs of each line, left to right, keyed by the line's baseline (the
// bottom of glyphs without descenders, which are all these lists draw).
std::map<int, std::vector<Bounds<ScaledPixels>>> glyph_lines(const Scene& scene)
{
    std::map<int, std::vector<Bounds<ScaledPixels>>> lines;
    for (const MonochromeSprite& s : scene.monochrome_sprites())
        lines[static_cast<int>(std::lround(s.bounds.origin.y.value + s.bounds.size.height.value))].push_back(s.bounds);
    for (auto& [_, line] : lines)
        std::ranges::sort(line, {}, [](const auto& b) { return b.origin.x.value; });
    return lines;
}

// Draws the list into `scene`; with `png`, through the GL renderer into
// that file as well.
struct ListWindow {
    std::shared_ptr<rizu_test::TestPlatform> platform = [] {
        auto made = std::make_shared<rizu_test::TestPlatform>();
        static std::shared_ptr<rizu_linux::LinuxTextSystem> text = rizu_linux::testing::embedded_text_system();
        made->text = text;
        return made;
    }();
    std::shared_ptr<App> app = App::create(platform);
    std::optional<rizu_test::BuiltWindow> window;

    explicit ListWindow(NumberedList list)
    {
        window.emplace(rizu_test::open_built_window(*app, 320, 200, [list](Window&, App&) {
            TypographyList built;
            built.start(list.start);
            for (std::size_t i = 0; i <= list.skips.size(); ++i) {
                Div item;
                if (list.wide)
                    item.style().size.width = Length(DefiniteLength::fraction(1.0f));
                item.child(SharedString("text"));
                built.item(std::move(item));
                if (i < list.skips.size() && list.skips[i] > 0) {
                    Div spacer;
                    spacer.style().size.height = Length(Pixels(4));
                    built.skipped(spacer.into_any_element(), list.skips[i]);
                }
            }
            Div root;
            root.style().padding.left = DefiniteLength(Pixels(8));
            root.child(std::move(built).into_any_element());
            return root.into_any_element();
        }));
        app->update([&](App& cx) {
            cx.window(window->handle.id)->set_surface(std::make_unique<rizu_test::TilingSurface>(), cx);
        });
    }

    const Scene& draw()
    {
        platform->test_dispatcher()->run_until_parked();
        app->update([&](App& cx) {
            Window& w = *cx.window(window->handle.id);
            w.draw(cx);
            w.present();
        });
        return app->window(window->handle.id)->rendered_frame().scene;
    }
};

// Where the items' text starts and how far it keeps from the right edge of
// the widest marker's ink, each line's text checked to start at one place.
std::pair<float, float> text_start_and_gap(const Scene& scene, std::size_t lines_expected)
{
    const auto lines = glyph_lines(scene);
    EXPECT_EQ(lines.size(), lines_expected);
    std::optional<float> text_left;
    float marker_right = 0;
    for (const auto& [baseline, line] : lines) {
        // The marker's glyphs, then "text".
        if (line.size() < 6) {
            ADD_FAILURE() << "line at " << baseline << " has " << line.size() << " glyphs";
            continue;
        }
        const std::size_t marker = line.size() - 4;

        marker_right = std::max(marker_right, line[marker - 1].origin.x.value + line[marker - 1].size.width.value);
        const float left = line[marker].origin.x.value;
        if (!text_left)
            text_left = left;
        EXPECT_NEAR(left, *text_left, 0.5f) << "the items' text lines up; line at " << baseline;
    }
    return {text_left.value_or(0), text_left.value_or(0) - marker_right};
}

// A marker column as wide as the list's widest number needs and a gap:
// every item's text starts at one place, clear of the longest marker; a
// one-digit list keeps its 1 rem column.
TEST(TypographyList, ItemsStartPastTheWidestNumberOfTheList)
{
    struct Case {
        NumberedList list;
        const char* what;
    };
    const Case cases[] = {
        {{1, {0, 0}}, "1. to 3."},
        {{8, {0, 0, 0}}, "8. to 11."},
        {{998, {0, 0, 0}}, "998. to 1001."},
        {{1, {997}}, "1. and, past 997 items left out, 999."},
        {{1, {998}}, "1. and, past 998 items left out, 1000."},
        {{998, {0, 0, 0}, true}, "998. to 1001., each item wider than the window"},
        {{1, {0, 0}, true}, "1. to 3., each item wider than the window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w(c.list);
        const auto [left, gap] = text_start_and_gap(w.draw(), c.list.skips.size() + 1);
        if (c.list.start == 1 && c.list.skips.size() == 2)
            EXPECT_NEAR(left, 8 + 16, 0.5f) << "a one-digit list keeps its 1 rem marker column";
        else
            EXPECT_GE(gap, 4.0f) << "the text keeps clear of the widest marker";
        // The next frame, drawn through the GL renderer: the same places.
        auto surface = rizu_linux::HeadlessSurface::create();
        if (!surface)
            continue;
        auto gl = rizu_linux::GlRenderer::create(std::move(*surface));
        ASSERT_TRUE(gl) << gl.error().to_string();
        auto& renderer = **gl;
        w.app->update([&](App& cx) {
            Window& window = *cx.window(w.window->handle.id);
            window.set_surface(std::make_unique<rizu_linux::testing::AtlasSurface>(renderer.sprite_atlas()), cx);
            window.refresh();
        });
        const Scene& scene = w.draw();
        EXPECT_EQ(text_start_and_gap(scene, c.list.skips.size() + 1), std::pair(left, gap)) << "at the next frame";
        const char* dir = std::getenv("TYPOGRAPHY_LIST_PNG");
        if (!dir || c.list.start == 1 || c.list.wide)
            continue;
        ASSERT_TRUE(renderer.make_current());
        ASSERT_TRUE(renderer.resize(320, 200));
        renderer.set_background_appearance(WindowBackgroundAppearance::Opaque);
        renderer.mark_drawable();
        ASSERT_TRUE(renderer.draw(scene));
        EXPECT_TRUE(rizu_linux::testing::write_png(fmt::format("{}/typography_list_{}.png", dir, c.list.start),
                                                   {320, 200, renderer.read_pixels()}));
    }
}

} // namespace
} // namespace headless
