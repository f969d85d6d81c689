/*
 * Checks the generated icon data against the name list it comes from. The list, read from
 * LUCIDE_NAMES_FILE, fixes the order of both the embedded files and the LucideIcon values, so the
 * tests compare them index by index. Further tests pin names and paths that are hard to derive and
 * look into the SVG text itself. Sizes are asserted before the loops, which keeps the indexing in
 * range.
 */
#include <lucide-icons/lucide_icon.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using lucide_icons::LucideIcon;

namespace {

// Splits on whitespace, so names must not contain any. A file that can't be opened yields an empty
// list, which the size checks in the tests then report.
std::vector<std::string> listed_lucide_names()
{
    std::ifstream file(LUCIDE_NAMES_FILE);
    std::vector<std::string> names{std::istream_iterator<std::string>(file), std::istream_iterator<std::string>()};
    return names;
}

// Views the bytes without copying them, so the result is valid only as long as they are.
std::string_view text_of(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

TEST(LucideIcons, FolderHoldsTheListedFilesInPathOrder)
{
    auto names = listed_lucide_names();
    auto files = lucide_icons::lucide_icon_files();
    ASSERT_EQ(names.size(), 1555u);
    ASSERT_EQ(files.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(files[i].path, "lucide-icons/" + names[i] + ".svg");
}

TEST(LucideIcons, VariantsFollowTheListWithoutTheFourSquareArrows)
{
    auto names = listed_lucide_names();
    // erase_if keeps the remaining names in order, so after the removal (1555 - 4 = 1551) index i
    // in the list is also the value of the enumerator.
    std::erase_if(names, [](const std::string& n) {
        return n == "square-arrow-down" || n == "square-arrow-left" || n == "square-arrow-out-down-left" ||
               n == "square-arrow-out-down-right";
    });
    ASSERT_EQ(lucide_icons::lucide_icon_count, 1551u);
    ASSERT_EQ(names.size(), lucide_icons::lucide_icon_count);
    auto files = lucide_icons::lucide_icon_files();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto icon = static_cast<LucideIcon>(i);
        ASSERT_EQ(lucide_icons::file_name(icon), names[i]);
        ASSERT_TRUE(files.find(lucide_icons::lucide_icon_path(icon))) << names[i];
    }
}

TEST(LucideIcons, VariantNamesAndPaths)
{
    struct Case {
        LucideIcon icon;
        std::string_view name;
        std::string_view path;
    };
    // Digits make a path impossible to work out from the variant name: Clock10 is "clock-10", but
    // ArrowDown01 is "arrow-down-0-1". A letter after a digit turns upper case, as in Grid2X2Check
    // for "grid-2x2-check".
    const Case cases[] = {
        {LucideIcon::Check, "Check", "lucide-icons/check.svg"},
        {LucideIcon::AArrowDown, "AArrowDown", "lucide-icons/a-arrow-down.svg"},
        {LucideIcon::CircleAlert, "CircleAlert", "lucide-icons/circle-alert.svg"},
        {LucideIcon::TriangleAlert, "TriangleAlert", "lucide-icons/triangle-alert.svg"},
        {LucideIcon::Clock1, "Clock1", "lucide-icons/clock-1.svg"},
        {LucideIcon::Clock10, "Clock10", "lucide-icons/clock-10.svg"},
        {LucideIcon::Grid2X2Check, "Grid2X2Check", "lucide-icons/grid-2x2-check.svg"},
        {LucideIcon::FileAxis3D, "FileAxis3D", "lucide-icons/file-axis-3d.svg"},
        {LucideIcon::Link2Off, "Link2Off", "lucide-icons/link-2-off.svg"},
        {LucideIcon::ArrowDown01, "ArrowDown01", "lucide-icons/arrow-down-0-1.svg"},
        {LucideIcon::ZoomOut, "ZoomOut", "lucide-icons/zoom-out.svg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt::format("{}", c.icon), c.name);
        EXPECT_EQ(lucide_icons::lucide_icon_path(c.icon), c.path);
    }
    // The first value is 0 and the last is count - 1, as the cast from an index in the test above
    // requires.
    EXPECT_EQ(static_cast<std::uint16_t>(LucideIcon::AArrowDown), 0);
    EXPECT_EQ(static_cast<std::size_t>(LucideIcon::ZoomOut), lucide_icons::lucide_icon_count - 1);
}

TEST(LucideIcons, FilesAreStrokedSvgWithCrLfLineEnds)
{
    auto files = lucide_icons::lucide_icon_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string_view text = text_of(files[i].bytes);
        ASSERT_NE(text.find("<svg"), std::string_view::npos) << files[i].path;
        ASSERT_NE(text.find("viewBox=\"0 0 24 24\""), std::string_view::npos) << files[i].path;
        ASSERT_NE(text.find("stroke=\"currentColor\""), std::string_view::npos) << files[i].path;
        // A CRLF adds one to both counts, so a single bare LF, such as a line-end conversion
        // leaves, makes them differ.
        ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'))
            << files[i].path;
    }
}
