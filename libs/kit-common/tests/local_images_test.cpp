/*
 * Checks how LocalImages decodes, shares and drops pictures read from disk, by drawing them in a
 * test window. A test sets the addresses in shown, calls open() once, then alternates draw(),
 * which loads and paints, with pass(), which moves the test clock so that timed clean-up can run.
 * held() reports what the store keeps at that moment, and the number of sprites in the frame tells
 * which pictures really appeared. Later changes to shown need only another draw().
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <rizu-image/img.hpp>
#include <rizu-test/built_view.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/window.hpp>

#include "kit-common/local_images.hpp"
#include "kit-common/rich_text.hpp"

namespace local_images_test {
namespace {

namespace fs = std::filesystem;
using kit_common::LocalImages;

// A window showing the pictures of `shown`, each in a 10 px box, over a files
// folder holding copies of one small PNG.
class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable string and not
        // a temporary constant.
        std::string pattern = (fs::temp_directory_path() / "local-images-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        files = m_root / "files";
        // Needed by the addresses that go through "/sub/..", so that they pass through a folder
        // that exists.
        fs::create_directories(files / "sub");
        // The copies have the same content and so the same decoded size, which lets a budget be
        // counted in pictures.
        for (const char* name : {"x.png", "a.png", "b.png", "c.png"})
            fs::copy_file(fs::path(VOVUD_TEST_FIXTURES) / "pixels.png", files / name);
    }
    void TearDown() override
    {
        // Window and app go first, so that nothing able to load a picture is left when the folder
        // is deleted.
        window.reset();
        app.reset();
        fs::remove_all(m_root);
    }

    void open(std::uint64_t budget = LocalImages::default_budget_bytes)
    {
        // The store has to be in place before the window opens, since the window's content
        // resolves its pictures from the first build on.
        app->update([&](rizu::App& cx) { cx.set_global(LocalImages(files, 1 << 20, budget)); });
        // The builder captures this and reads shown on each run, so a test changes the picture
        // list by assigning shown and drawing again.
        window = rizu_test::open_built_window(*app, 400, 300, [this](rizu::Window&, rizu::App&) {
            rizu::Div column;
            for (const std::string& address : shown) {
                rizu::StyleRefinement box;
                box.size.width = rizu::Length(rizu::Pixels(10));
                box.size.height = rizu::Length(rizu::Pixels(10));
                column.child(rizu_image::img(kit_common::resolve_image_source(address)).with_style(box));
            }
            return std::move(column).into_any_element();
        });
    }

    std::string address(std::string_view tail) const { return "file://" + files.string() + std::string(tail); }

    // Draws until every load has ended; the pictures drawn by the last frame.
    std::size_t draw()
    {
        std::size_t sprites = 0;
        // One round ends the loads that the previous round's frame started, then draws their
        // result. The fixed 20 rounds leave room for work that takes several steps, and the count
        // returned is that of the last frame.
        for (int i = 0; i < 20; ++i) {
            platform->test_dispatcher()->run_until_parked();
            sprites = app->update([&](rizu::App& cx) {
                rizu::Window& w = *cx.window(window->handle.id);
                // Marks the view as changed before the draw, so that the builder runs again and
                // picks up the current shown.
                cx.notify(window->view.entity_id());
                w.draw(cx);
                return w.rendered_frame().scene.polychrome_sprites().size();
            });
        }
        return sprites;
    }

    void pass(std::chrono::seconds time)
    {
        // The clock only makes timers due; their work runs in the call after it. No real time is
        // spent waiting.
        platform->test_dispatcher()->advance_clock(time);
        platform->test_dispatcher()->run_until_parked();
    }

    LocalImages::Held held()
    {
        return app->update([](rizu::App& cx) { return cx.global<LocalImages>().held(); });
    }

    // Members are initialised in the order they are declared, so platform must stay above app,
    // which is created from it.
    std::shared_ptr<rizu_test::TestPlatform> platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<rizu::App> app = rizu::App::create(platform);
    std::optional<rizu_test::BuiltWindow> window;
    std::vector<std::string> shown;
    fs::path files;

private:
    fs::path m_root;
};

TEST_F(Pictures, OneFileUnderEverySpellingOfItsAddressIsDecodedAndHeldOnce)
{
    // Percent escapes, doubled slashes and dot segments all lead to one file: %78 is "x" and %2E
    // is ".", so "/sub//..//x%2Epng" comes down to "/x.png". The addresses are still counted one
    // by one, while picture and decode are counted once.
    shown = {address("/x.png"),    address("//x.png"),         address("/./x.png"),   address("/%78.png"),
             address("/../files/x.png"), address("/sub/../x.png"), address("/sub//..//x%2Epng")};
    open();
    EXPECT_EQ(draw(), shown.size()) << "every spelling shows the picture";
    const LocalImages::Held h = held();
    EXPECT_EQ(h.pictures, 1u);
    EXPECT_EQ(h.decodes, 1u);
    EXPECT_EQ(h.addresses, shown.size());
    const auto& sprites =
        app->update([&](rizu::App& cx) { return cx.window(window->handle.id)->rendered_frame().scene.polychrome_sprites(); });
    for (const auto& sprite : sprites)
        EXPECT_EQ(sprite.tile.tile_id, sprites.front().tile.tile_id) << "one upload serves every spelling";
}

TEST_F(Pictures, PastTheBudgetWhatNoWindowShowsGoesLeastRecentlyShownFirst)
{
    // Learn one picture's cost, then allow two and a half.
    shown = {address("/x.png")};
    open();
    draw();
    const std::uint64_t one = held().bytes;
    ASSERT_GT(one, 0u);
    // Integer arithmetic: if one picture cost 400 bytes, the budget would be 1000, enough for two
    // (800) but not for three (1200).
    app->update([&](rizu::App& cx) { cx.set_global(LocalImages(files, 1 << 20, one * 5 / 2)); });

    for (const char* name : {"/a.png", "/b.png", "/c.png"}) {
        shown = {address(name)};
        ASSERT_EQ(draw(), 1u) << name;
        // Spaces the showings two seconds apart, so that a is plainly the one shown longest ago,
        // and lets clean-up that is due run.
        pass(std::chrono::seconds(2));
    }
    // c shows; b was shown after a: a goes.
    EXPECT_EQ(held().pictures, 2u);
    const std::uint64_t decodes = held().decodes;
    shown = {address("/b.png"), address("/c.png")};
    draw();
    EXPECT_EQ(held().decodes, decodes) << "b and c were kept";
    shown = {address("/a.png"), address("/b.png"), address("/c.png")};
    EXPECT_EQ(draw(), 3u);
    EXPECT_EQ(held().decodes, decodes + 1) << "a was decoded again";
    EXPECT_EQ(held().pictures, 3u) << "what shows stays, over the budget or not";
}

TEST_F(Pictures, APictureBiggerThanTheBudgetShowsDecodedOnce_EvenWhenTheNextFrameComesLate)
{
    shown = {address("/x.png")};
    open(1);
    // The frame that asks starts the load; the load ends, and no frame comes
    // for a while.
    app->update([&](rizu::App& cx) { cx.window(window->handle.id)->draw(cx); });
    // draw() would not do here: it keeps drawing frames, and the case needs a load that ends with
    // no frame after it.
    platform->test_dispatcher()->run_until_parked();
    ASSERT_EQ(held().pictures, 1u);
    pass(std::chrono::seconds(5));
    EXPECT_EQ(held().pictures, 1u) << "kept for the window that asked";

    EXPECT_EQ(draw(), 1u);
    pass(std::chrono::seconds(5));
    EXPECT_EQ(draw(), 1u);
    EXPECT_EQ(held().decodes, 1u) << "decoded once while shown";

    // Left, it goes as soon as the budget says.
    shown.clear();
    draw();
    pass(std::chrono::seconds(2));
    EXPECT_EQ(held().bytes, 0u);
}

TEST_F(Pictures, WhatNoWindowShowsGoesAfterAWhile_AClosedWindowToo)
{
    // No file named missing.png exists yet, so one address draws and the other is recorded as a
    // failure.
    shown = {address("/a.png"), address("/missing.png")};
    open();
    EXPECT_EQ(draw(), 1u);
    EXPECT_EQ(held().pictures, 1u);
    EXPECT_EQ(held().failures, 1u);

    // Shown, the picture stays however long.
    pass(LocalImages::unshown_kept_for * 2);
    EXPECT_EQ(held().pictures, 1u);

    // The conversation closes: kept a while for a quick return, then freed,
    // and the failure with it.
    shown.clear();
    draw();
    // Stops 5 seconds short of the limit, where the picture must still be held; the 10 seconds
    // that follow end 5 seconds past it.
    pass(LocalImages::unshown_kept_for - std::chrono::seconds(5));
    EXPECT_EQ(held().pictures, 1u);
    pass(std::chrono::seconds(10));
    EXPECT_EQ(held().pictures, 0u);
    EXPECT_EQ(held().failures, 0u);
    EXPECT_EQ(held().bytes, 0u);
    EXPECT_EQ(held().addresses, 0u);

    // A failure is not kept for good: the file that came meanwhile shows.
    fs::copy_file(files / "a.png", files / "missing.png");
    shown = {address("/missing.png")};
    EXPECT_EQ(draw(), 1u);

    // The window closes.
    app->update([&](rizu::App& cx) { cx.window(window->handle.id)->remove_window(); });
    platform->test_dispatcher()->run_until_parked();
    pass(LocalImages::unshown_kept_for + std::chrono::seconds(5));
    EXPECT_EQ(held().pictures, 0u);
}

} // namespace
} // namespace local_images_test
