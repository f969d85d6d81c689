/*
 * Checks the embedded asset table from lookup by path up to icons drawn in a window. The first
 * tests call the static lookup and listing directly, with exact counts and error texts. Later ones
 * go through the framework's asset interface, the icon element builders and finally a test window
 * whose sprites are measured. The expected counts and list positions depend on the embedded files,
 * so adding or removing an asset means changing them here.
 */
#include "vovud-ai-chat/assets/app_asset_manager.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include <ai-icons/ai_icon.hpp>
#include <ai-icons/ai_icon_element.hpp>
#include <lucide-icons/lucide_icon.hpp>
#include <lucide-icons/lucide_icon_element.hpp>
#include <radix-icons/radix_icon.hpp>
#include <radix-icons/radix_icon_element.hpp>
#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>
#include <tabler-icons/tabler_icon.hpp>
#include <tabler-icons/tabler_icon_element.hpp>

using vovud_ai_chat::AppAssetManager;

namespace {

// Views the bytes as text without copying, so the result lives no longer than the bytes it was
// made from.
std::string_view asset_text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::size_t listed(std::string_view prefix)
{
    return AppAssetManager::names(prefix).size();
}

} // namespace

TEST(AppAssetManager, LoadsByPathWithBackslashesReadAsSlashes)
{
    auto zap = AppAssetManager::get("lucide-icons/zap.svg");
    ASSERT_TRUE(zap);
    // The C++ literal holds a single backslash, so this asks for the same asset with the other
    // separator.
    auto backslash = AppAssetManager::get("lucide-icons\\zap.svg");
    ASSERT_TRUE(backslash);
    // Borrowed from the same bytes.
    EXPECT_EQ(zap->data(), backslash->data());
    EXPECT_NE(asset_text(*zap).find("<svg"), std::string_view::npos);

    // One path from each remaining folder, so a folder that was left out of the table shows up by
    // name.
    for (std::string_view path : {"icons/app-icon-dark.svg", "icons/app-icon-light.svg", "radix-icons/gear.svg",
                                  "ai-icons/open-ai.svg", "tabler-icons/x-power-y.svg"})
        EXPECT_TRUE(AppAssetManager::get(path)) << path;
}

TEST(AppAssetManager, FontsOnlyWithTheirPrefix)
{
    auto font = AppAssetManager::get("fonts/lilex/Lilex-Regular.ttf");
    ASSERT_TRUE(font);
    // A TrueType file: version 1.0 tag.
    ASSERT_GE(font->size(), 4u);
    EXPECT_EQ((*font)[0], 0);
    EXPECT_EQ((*font)[1], 1);
    // A backslash after the "fonts/" prefix is accepted. The prefix itself needs the forward
    // slash, as the second missing case below shows.
    EXPECT_TRUE(AppAssetManager::get("fonts/ibm-plex-sans\\IBMPlexSans-Bold.ttf"));

    struct Case {
        std::string_view path, message;
    };
    // The message must repeat the path exactly as the caller gave it, with its backslash kept. The
    // empty path is an error here, although as a listing prefix it matches all names.
    const Case missing[] = {
        {"lilex/Lilex-Regular.ttf", "could not find asset at path \"lilex/Lilex-Regular.ttf\""},
        {"fonts\\lilex/Lilex-Regular.ttf", "could not find asset at path \"fonts\\lilex/Lilex-Regular.ttf\""},
        {"ai-icons/missing.svg", "could not find asset at path \"ai-icons/missing.svg\""},
        {"", "could not find asset at path \"\""},
    };
    for (const Case& c : missing) {
        auto result = AppAssetManager::get(c.path);
        // Stops at the first path that loads, since a successful result has no error to read on
        // the next line.
        ASSERT_FALSE(result) << c.path;
        EXPECT_EQ(result.error().message(), c.message);
    }
}

TEST(AppAssetManager, ListsByBytePrefixInSearchOrder)
{
    struct Case {
        std::string_view prefix;
        std::size_t count;
    };
    // The folder counts add up to the total: 2 + 26 + 333 + 1555 + 22 + 4886 = 6824. The prefix
    // "lilex/" finds nothing because a match starts at the first byte of the full name, which is
    // "fonts/lilex/".
    const Case cases[] = {
        {"", 6824},          {"icons/", 2},        {"fonts/", 26},         {"fonts/ibm-plex-serif/", 2},
        {"fonts/lilex/", 10}, {"radix-icons/", 333}, {"lucide-icons/", 1555}, {"ai-icons/", 22},
        {"tabler-icons/", 4886}, {"lilex/", 0},    {"nothing", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.prefix), c.count) << c.prefix;

    auto all = AppAssetManager::names("");
    // The positions follow from the counts: 2 icons take 0 and 1, the 26 fonts take 2 to 27, and
    // the radix icons start at 28.
    EXPECT_EQ(all.front(), "icons/app-icon-dark.svg");
    EXPECT_EQ(all[2], "fonts/ibm-plex-sans/IBMPlexSans-Bold.ttf");
    EXPECT_EQ(all[28], "radix-icons/accessibility.svg");
    EXPECT_EQ(all.back(), "tabler-icons/zzz.svg");
    // The names must refer to static storage, so listing thousands of them allocates no text for
    // each one.
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const rizu::SharedString& s) { return s.is_static(); }));
    // Every listed name loads.
    for (const auto& name : all)
        ASSERT_TRUE(AppAssetManager::get(name)) << name.view();
}

TEST(AppAssetManager, EveryIconVariantLoads)
{
    // Casting the index to the enum relies on the enumerators running from 0 to the count minus
    // one without gaps. A variant whose file is missing or spelled differently fails here and not
    // first on screen.
    for (std::size_t i = 0; i < lucide_icons::lucide_icon_count; ++i)
        ASSERT_TRUE(AppAssetManager::get(lucide_icons::lucide_icon_path(static_cast<lucide_icons::LucideIcon>(i))));
    for (std::size_t i = 0; i < radix_icons::radix_icon_count; ++i)
        ASSERT_TRUE(AppAssetManager::get(radix_icons::radix_icon_path(static_cast<radix_icons::RadixIcon>(i))));
    for (std::size_t i = 0; i < tabler_icons::tabler_icon_count; ++i)
        ASSERT_TRUE(
            AppAssetManager::get(tabler_icons::tabler_icon_asset_path(static_cast<tabler_icons::TablerIcon>(i))));
    for (std::size_t i = 0; i < ai_icons::ai_icon_count; ++i)
        ASSERT_TRUE(AppAssetManager::get(ai_icons::asset_path(static_cast<ai_icons::AiIcon>(i))));
}

TEST(AppAssetManager, FrameworkLoadCopiesAndListGoesThroughTheInterface)
{
    // Held by the base type, so the calls below go through the virtual interface the framework
    // uses.
    std::shared_ptr<rizu_image::AssetSource> source = std::make_shared<AppAssetManager>();
    auto bytes = source->load("radix-icons/check.svg");
    ASSERT_TRUE(bytes);
    // A load has two layers: the outer one carries an error, the inner one the bytes. Both are
    // checked before the double dereference below.
    ASSERT_TRUE(*bytes);
    EXPECT_EQ(asset_text(**bytes), asset_text(*AppAssetManager::get("radix-icons/check.svg")));
    auto missing = source->load("radix-icons/nope.svg");
    // A missing asset is reported as an error in the outer layer, with the same text as the static
    // lookup gives.
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "could not find asset at path \"radix-icons/nope.svg\"");
    auto names = source->list("fonts/ibm-plex-serif/");
    ASSERT_TRUE(names);
    ASSERT_EQ(names->size(), 2u);
    EXPECT_EQ((*names)[0], "fonts/ibm-plex-serif/IBMPlexSerif-Light.ttf");
}

TEST(AppAssetManager, IconElementsCarryTheirPaths)
{
    struct Case {
        rizu_image::Svg element;
        std::string_view path;
    };
    // The tabler set has two builders that both return an element, and each is covered once.
    Case cases[] = {
        {lucide_icons::lucide_icon(lucide_icons::LucideIcon::Check), "lucide-icons/check.svg"},
        {radix_icons::radix_icon(radix_icons::RadixIcon::Gear), "radix-icons/gear.svg"},
        {tabler_icons::tabler_icon_path(tabler_icons::TablerIcon::Ai), "tabler-icons/ai.svg"},
        {tabler_icons::tabler_icon(tabler_icons::TablerIcon::XPowerY), "tabler-icons/x-power-y.svg"},
        {ai_icons::ai_icon(ai_icons::AiIcon::HuggingFace), "ai-icons/hugging-face.svg"},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(c.element.asset_path());
        EXPECT_EQ(c.element.asset_path()->view(), c.path);
    }
    // A second path replaces the first.
    rizu_image::Svg icon = rizu_image::set_svg_icon_path(std::move(cases[0].element), "lucide-icons/x.svg");
    // Runs after the loop because cases[0].element has been moved from by now.
    EXPECT_EQ(icon.asset_path()->view(), "lucide-icons/x.svg");
}

namespace {

// A root view that lays five icons from the four icon sets in a row. Their order and sizes must
// match the sizes array in the test below.
struct IconRow {
    rizu::AnyElement render(rizu::Window&, rizu::Context<IconRow>&)
    {
        // Gives an icon an equal width and height in pixels, so a sprite's bounds can be compared
        // with one number.
        auto sized = [](rizu_image::Svg icon, float px) {
            rizu::StyleRefinement style;
            style.size.width = rizu::Length(rizu::Pixels(px));
            style.size.height = rizu::Length(rizu::Pixels(px));
            return std::move(icon).with_style(style);
        };
        // The row stays a named variable: the chained calls add the children to it in place, their
        // result is dropped, and the row itself is then turned into the element.
        rizu::Div row = rizu::div();
        row.style().display = rizu::Display::Flex;
        (void)std::move(row)
            .child(sized(ai_icons::ai_icon(ai_icons::AiIcon::OpenAI), 24))
            .child(sized(lucide_icons::lucide_icon(lucide_icons::LucideIcon::Check), 16))
            .child(sized(radix_icons::radix_icon(radix_icons::RadixIcon::Gear), 15))
            .child(sized(tabler_icons::tabler_icon(tabler_icons::TablerIcon::BookmarkFilled), 32))
            .child(sized(ai_icons::ai_icon(ai_icons::AiIcon::ReasoningEffortTwo), 20));
        return std::move(row).into_any_element();
    }
};

} // namespace

TEST(AppAssetManager, IconsDrawAsMaskSpritesOfTheirSize)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    // The image assets must be registered before the window draws, because the icon elements carry
    // only a path. The no-op HTTP client keeps the test off the network.
    app->update([](rizu::App& cx) {
        cx.set_global(rizu_image::ImageAssets(std::make_shared<http_client::NoopHttpClient>(),
                                              std::make_shared<AppAssetManager>()));
    });
    rizu::WindowOptions options;
    // Large enough for the whole row: the widths add up to 24 + 16 + 15 + 32 + 20 = 107 of 200
    // pixels, and the tallest icon takes 32 of 60.
    options.window_bounds =
        rizu::WindowBounds::windowed({{rizu::Pixels(0), rizu::Pixels(0)}, {rizu::Pixels(200), rizu::Pixels(60)}});
    auto handle = app->open_window<IconRow>(options, [](rizu::Window& window, rizu::App& cx) {
        auto row = cx.new_entity<IconRow>([] { return IconRow{}; });
        window.set_root_view(rizu::AnyView::from(row));
        return row;
    });
    ASSERT_TRUE(handle);
    // Draws explicitly and returns the sprites by value, so they remain usable after the update
    // ends and the frame is replaced.
    std::vector<rizu::MonochromeSprite> sprites = app->update([&](rizu::App& cx) {
        rizu::Window& window = *cx.window(handle->id);
        window.draw(cx);
        return window.rendered_frame().scene.monochrome_sprites();
    });
    const float sizes[] = {24, 16, 15, 32, 20};
    // Asserted before the loop, which uses the sprite index to read sizes. One sprite per icon
    // also means that none was skipped for a failed load.
    ASSERT_EQ(sprites.size(), std::size(sizes));
    rizu_test::TestWindow* window = platform->window(*handle);
    ASSERT_NE(window, nullptr);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        EXPECT_EQ(sprites[i].bounds.size.width.value, sizes[i]) << i;
        EXPECT_EQ(sprites[i].bounds.size.height.value, sizes[i]) << i;
        // Tile ids count from 1 while the window's list counts from 0; at() throws if a sprite
        // refers to a tile that was never stored.
        const auto& tile = window->sprite_tiles.at(sprites[i].tile.tile_id - 1);
        const auto& alpha = tile.pixels.bytes;
        // Rasterised at twice the size; some pixels covered, some not.
        EXPECT_EQ(alpha.size(), static_cast<std::size_t>(sizes[i] * 2 * sizes[i] * 2)) << i;
        // The alpha mask has one byte per pixel, so the 24 pixel icon has 48 * 48 = 2304 bytes.
        // Having some but not all above half coverage rules out both a blank tile and a solid
        // square.
        auto covered = std::count_if(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a > 128; });
        EXPECT_GT(covered, 0) << i;
        EXPECT_LT(static_cast<std::size_t>(covered), alpha.size()) << i;
    }
}
