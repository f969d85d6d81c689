/*
 * Checks that the icon enumeration, its names and paths and the embedded SVG bytes agree with the
 * name list and with each other. The first test reads the list at run time and compares it entry
 * by entry; the others check sample names and the form of each file.
 */
#include <radix-icons/radix_icon.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using radix_icons::RadixIcon;

TEST(RadixIcons, VariantsAndFilesFollowTheList)
{
    std::ifstream list(RADIX_NAMES_FILE);
    // Splits on whitespace, so a name cannot contain spaces. A list that fails to open gives no
    // names, and the count check below then fails.
    std::vector<std::string> names{std::istream_iterator<std::string>(list), std::istream_iterator<std::string>()};
    auto files = radix_icons::radix_icon_files();
    ASSERT_EQ(names.size(), 333u);
    ASSERT_EQ(radix_icons::radix_icon_count, names.size());
    // The sizes must agree before the loop, which indexes both lists with the same position.
    ASSERT_EQ(files.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto icon = static_cast<RadixIcon>(i);
        ASSERT_EQ(files[i].path, "radix-icons/" + names[i] + ".svg");
        ASSERT_EQ(radix_icons::radix_icon_path(icon), files[i].path);
    }
}

TEST(RadixIcons, VariantNamesAndPaths)
{
    struct Case {
        RadixIcon icon;
        std::string_view name;
        std::string_view path;
    };
    // The samples cover how digits are joined: link-1 becomes Link1 and drag-handle-dots-2 becomes
    // DragHandleDots2.
    const Case cases[] = {
        {RadixIcon::CheckCircled, "CheckCircled", "radix-icons/check-circled.svg"},
        {RadixIcon::Check, "Check", "radix-icons/check.svg"},
        {RadixIcon::Link1, "Link1", "radix-icons/link-1.svg"},
        {RadixIcon::DragHandleDots2, "DragHandleDots2", "radix-icons/drag-handle-dots-2.svg"},
        {RadixIcon::Cross1, "Cross1", "radix-icons/cross-1.svg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fmt::format("{}", c.icon), c.name);
        EXPECT_EQ(radix_icons::radix_icon_path(c.icon), c.path);
    }
    // "check-circled.svg" sorts before "check.svg".
    EXPECT_EQ(static_cast<int>(RadixIcon::CheckCircled) + 1, static_cast<int>(RadixIcon::Check));
}

TEST(RadixIcons, FilesAreFilledFifteenPixelSvg)
{
    auto files = radix_icons::radix_icon_files();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Views the embedded bytes as text with an explicit length, so no copy or terminating null
        // is needed.
        std::string_view text(reinterpret_cast<const char*>(files[i].bytes.data()), files[i].bytes.size());
        ASSERT_TRUE(text.starts_with("<svg width=\"15\" height=\"15\" viewBox=\"0 0 15 15\"")) << files[i].path;
        ASSERT_NE(text.find("fill=\"currentColor\""), std::string_view::npos) << files[i].path;
        // The ending includes a carriage return, so converting the files to plain newlines makes
        // this fail.
        ASSERT_TRUE(text.ends_with("</svg>\r\n")) << files[i].path;
    }
}
