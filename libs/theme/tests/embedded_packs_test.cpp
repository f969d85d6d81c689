/*
 * Pins down the pack files built into the library: their order, their stored form and the themes
 * read from them. The directory listing gives raw files, PolychromyPackWalk turns them into packs,
 * and all_polychromies() gives the flat list that lookup by name searches. The expected counts and
 * positions hang together, so adding a pack or a theme moves several of them at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "polychromy_test_support.hpp"
#include "theme/brisel_ui_polychromy.hpp"
#include "xlog/capture.hpp"
#include "xstd/json/parse.hpp"

namespace {

using theme::all_polychromies;

// Byte order puts capitals before small letters, which is why "macOS Classic.json" comes last.
TEST(EmbeddedPolychromyPacks, TwentyOneFilesInByteOrder)
{
    auto files = theme::polychromy_packs_dir();
    ASSERT_EQ(files.size(), 21u);
    EXPECT_EQ(files.front().path, "Adventure.json");
    EXPECT_EQ(files.back().path, "macOS Classic.json");
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; }));
}

TEST(EmbeddedPolychromyPacks, WalkYieldsEveryPackWithoutAnErrorLine)
{
    // The capture must exist before the walk starts, or an error line logged on the way would be
    // missed.
    xlog::LogCapture capture;
    theme::PolychromyPackWalk walk;
    int packs = 0;
    // The walk passes over a file it can't read and logs it, so a broken pack would show both as a
    // count below 21 and as an error record.
    while (walk.next_embedded_pack())
        ++packs;
    EXPECT_EQ(packs, 21);
    EXPECT_TRUE(capture.records(xlog::Level::Error, "theme::brisel_ui::brisel_ui_polychromy").empty());
}

TEST(EmbeddedPolychromyPacks, ThirtySixThemesInOrderWithTheirModes)
{
    // Themes follow file order, then their order inside the pack; true marks a dark theme.
    const std::pair<const char*, bool> expected[] = {
        {"Adventure", true}, {"Adventure Time", true}, {"Alduin", true}, {"Asciinema", true},
        {"Ayu Light", false}, {"Ayu Dark", true}, {"Catppuccin Latte", false}, {"Catppuccin Frappe", true},
        {"Catppuccin Macchiato", true}, {"Catppuccin Mocha", true}, {"Everforest Light", false},
        {"Everforest Dark", true}, {"Fahrenheit", true}, {"Flexoki Light", false}, {"Flexoki Dark", true},
        {"Gruvbox Light", false}, {"Gruvbox Dark", true}, {"Harper", true}, {"Hybrid Light", false},
        {"Hybrid Dark", true}, {"Jellybeans", true}, {"Kibble", true}, {"Matrix", true},
        {"Mellifluous Light", false}, {"Mellifluous Dark", true}, {"Molokai Light", false}, {"Molokai Dark", true},
        {"Solarized Light", false}, {"Solarized Dark", true}, {"Spaceduck", true}, {"Tokyo Night", true},
        {"Tokyo Storm", true}, {"Tokyo Moon", true}, {"Twilight", true}, {"macOS Classic Light", false},
        {"macOS Classic Dark", true},
    };
    const auto& list = all_polychromies();
    // A size mismatch has to end the test here, because the loop indexes expected by list
    // position.
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].name().view(), expected[i].first) << i;
        EXPECT_EQ(list[i].is_dark(), expected[i].second) << expected[i].first;
    }
    auto light = std::count_if(list.begin(), list.end(), [](const auto& p) { return !p.is_dark(); });
    EXPECT_EQ(light, 10);
}

TEST(EmbeddedPolychromyPacks, DefaultsAndLookupByName)
{
    EXPECT_EQ(theme::default_light_polychromy().name().view(), "macOS Classic Light");
    EXPECT_EQ(theme::default_dark_polychromy().name().view(), "macOS Classic Dark");
    EXPECT_EQ(theme::default_dark_polychromy().base.primary, rizu::rgba_to_hsla(*rizu::Rgba::parse_hex("#077cfd")));
    const auto& list = all_polychromies();
    // Comparing addresses shows that the result points into the list passed in. Counted from 0 in
    // the table above, "Gruvbox Dark" is entry 16.
    EXPECT_EQ(theme::find_polychromy(list, "Gruvbox Dark"), &list[16]);
    EXPECT_EQ(theme::find_polychromy(list, "gruvbox dark"), nullptr);
    EXPECT_EQ(theme::find_polychromy(list, "Gruvbox Dark "), nullptr);
}

// Every stored colour is "#rrggbbaa" in lower case, and the keys with a fixed
// alpha carry it in every theme; the files use two-space indentation and CR LF.
TEST(EmbeddedPolychromyPacks, StoredFormIsUniform)
{
    const std::map<std::string, std::string> fixed_alpha = {
        {"selection", "4d"}, {"overlay", "80"}, {"scrollbar", "00"},
        {"drop_target", "33"}, {"drag_border", "a6"}, {"accordion_hover", "cc"},
    };
    int colours = 0;
    for (const auto& file : theme::polychromy_packs_dir()) {
        std::string text = theme_test::pack_text(file.path);
        // Without any line break both finds give npos, and npos + 1 wraps to 0, so such a file
        // fails too.
        EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << file.path;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r')) << file.path;
        EXPECT_TRUE(text.starts_with("{\r\n  \"name\": ")) << file.path;
        auto doc = xstd::json::parse(text);
        ASSERT_TRUE(doc) << file.path;
        ASSERT_TRUE(doc->find("author")->is_string());
        ASSERT_TRUE(doc->find("url")->is_string());
        for (const auto& theme : doc->find("polychromies")->as_array()) {
            const auto& members = theme.as_object();
            ASSERT_EQ(members.size(), 106u);
            // Name and mode come first, so the colours run from index 2 to 105, which is 104 per
            // theme.
            for (std::size_t i = 2; i < members.size(); ++i) {
                const auto& [key, value] = members[i];
                const std::string& s = value.as_string();
                // One "#" and eight digits. Stopping here also keeps substr(7) below from throwing
                // on a shorter string.
                ASSERT_EQ(s.size(), 9u) << key;
                // isxdigit also accepts A to F, so isupper is needed to hold the digits to lower
                // case.
                EXPECT_TRUE(std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }))
                    << file.path << " " << key << " " << s;
                if (auto it = fixed_alpha.find(key); it != fixed_alpha.end()) {
                    EXPECT_EQ(s.substr(7), it->second) << file.path << " " << key;
                }
                ++colours;
            }
        }
    }
    // 36 themes with 104 colours each make 3744.
    EXPECT_EQ(colours, 3744);
}

} // namespace
