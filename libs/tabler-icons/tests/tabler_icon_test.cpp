/*
 * Checks the embedded icon set against its generated enum from four sides: the file table itself,
 * the mapping from each enum value to its file, the order of the enum, and a few spelled-out
 * names. The first two tests work together: equal counts plus one distinct file per enum value
 * leave no file without a value and no value without a file.
 */
#include <tabler-icons/tabler_icon.hpp>

#include <gtest/gtest.h>

using tabler_icons::TablerIcon;

namespace {

// Views the bytes in place, so the result must not outlive them.
std::string_view tabler_text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

TEST(TablerIcons, OutlineIconsWithoutLeadingDigitsPlusFourFilled)
{
    auto files = tabler_icons::tabler_icon_files();
    ASSERT_EQ(files.size(), 4886u);
    ASSERT_EQ(tabler_icons::tabler_icon_count, 4886u);
    std::size_t filled = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string_view path = files[i].path;
        ASSERT_TRUE(path.starts_with("tabler-icons/")) << path;
        // The prefix check has to come first: it ends the test on failure, so this index cannot
        // run past a shorter path.
        char first = path[std::string_view("tabler-icons/").size()];
        ASSERT_TRUE(first >= 'a' && first <= 'z') << path;
        // Strictly less, so a duplicate path fails here as well as a misplaced one.
        if (i > 0) {
            ASSERT_LT(files[i - 1].path, path);
        }
        std::string_view text = tabler_text(files[i].bytes);
        // Each file opens with its tags, version and code point.
        ASSERT_TRUE(text.starts_with("<!--\r\ntags: [")) << path;
        ASSERT_NE(text.find("\r\nversion: \""), std::string_view::npos) << path;
        ASSERT_NE(text.find("\r\nunicode: \""), std::string_view::npos) << path;
        if (path.ends_with("-filled.svg")) {
            ++filled;
            ASSERT_NE(text.find("fill=\"currentColor\""), std::string_view::npos) << path;
        } else {
            ASSERT_NE(text.find("stroke=\"currentColor\""), std::string_view::npos) << path;
        }
    }
    EXPECT_EQ(filled, 4u);
}

TEST(TablerIcons, EveryVariantNamesAFileOnce)
{
    auto files = tabler_icons::tabler_icon_files();
    std::vector<bool> used(files.size());
    for (std::size_t i = 0; i < tabler_icons::tabler_icon_count; ++i) {
        std::string path = tabler_icons::tabler_icon_asset_path(static_cast<TablerIcon>(i));
        // The pair is a half-open index range of the files that start with the path. A last index
        // of first + 1 means exactly one match; an absent file or a second one sharing the whole
        // path as its prefix fails.
        auto [first, last] = files.prefix_range(path);
        ASSERT_EQ(last, first + 1) << path;
        ASSERT_FALSE(used[first]) << path;
        used[first] = true;
    }
}

TEST(TablerIcons, FilledIconsFollowTheirPlainOnes)
{
    struct Case {
        TablerIcon plain, filled;
    };
    const Case cases[] = {{TablerIcon::Bookmark, TablerIcon::BookmarkFilled},
                          {TablerIcon::Ghost, TablerIcon::GhostFilled},
                          {TablerIcon::PlayerStop, TablerIcon::PlayerStopFilled},
                          {TablerIcon::Star, TablerIcon::StarFilled}};
    // Consecutive enum values are required, so any value placed between a plain icon and its
    // filled form fails.
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(c.plain) + 1, static_cast<int>(c.filled)) << fmt::format("{}", c.filled);
    // In the folder "bookmark-filled.svg" sorts before "bookmark-minus.svg",
    // whose variant comes before `Bookmark` ("-" sorts before ".").
    auto files = tabler_icons::tabler_icon_files();
    EXPECT_LT(files.prefix_range("tabler-icons/bookmark-filled.svg").first,
              files.prefix_range("tabler-icons/bookmark-minus.svg").first);
    EXPECT_LT(static_cast<int>(TablerIcon::BookmarkMinus), static_cast<int>(TablerIcon::Bookmark));
    EXPECT_EQ(static_cast<int>(TablerIcon::BookmarkFilled) + 1, static_cast<int>(TablerIcon::BookmarksOff));
}

TEST(TablerIcons, VariantNamesAndPaths)
{
    struct Case {
        TablerIcon icon;
        std::string_view name;
        std::string_view path;
    };
    // The cases cover the shortest name, single-letter words, the filled suffix and a trailing
    // digit, which gets its own dash: `AntennaBars5` becomes "antenna-bars-5".
    const Case cases[] = {
        {TablerIcon::Ai, "Ai", "tabler-icons/ai.svg"},
        {TablerIcon::XPowerY, "XPowerY", "tabler-icons/x-power-y.svg"},
        {TablerIcon::BookmarkFilled, "BookmarkFilled", "tabler-icons/bookmark-filled.svg"},
        {TablerIcon::AntennaBars5, "AntennaBars5", "tabler-icons/antenna-bars-5.svg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt::format("{}", c.icon), c.name);
        EXPECT_EQ(tabler_icons::tabler_icon_asset_path(c.icon), c.path);
    }
}
