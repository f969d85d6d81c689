/*
 * Checks how the text of one pack file becomes a pack, and what happens when it can't. Most tests
 * take the stored "macOS Classic" text, change one spot with replaced() and read the result, so a
 * failure points at that one change. position_after() works out the expected error position from
 * the changed text instead of a fixed number. The last test moves up a level and runs a walk over
 * hand-made files, where a bad pack costs a log line and not the whole list.
 */
#include <gtest/gtest.h>

#include "polychromy_test_support.hpp"
#include "theme/brisel_ui_polychromy.hpp"
#include "xlog/capture.hpp"

namespace {

using theme::read_polychromy_pack;
using theme_test::pack_text;
using theme_test::position_after;
using theme_test::replaced;

// The text is fetched once, on the first call, and shared by reference. replaced() takes its text
// by value, so the edits in the tests leave it unchanged.
const std::string& classic() {
    static const std::string text = pack_text("macOS Classic.json");
    return text;
}

TEST(ReadPolychromyPack, ReadsTheStoredRecordInKeyOrder)
{
    auto pack = read_polychromy_pack(classic());
    ASSERT_TRUE(pack) << pack.error().message();
    EXPECT_EQ(pack->name, "macOS Classic");
    ASSERT_EQ(pack->polychromies.size(), 2u);
    const auto& light = pack->polychromies[0];
    EXPECT_EQ(light.name.view(), "macOS Classic Light");
    EXPECT_EQ(light.theme_mode, xscale::ThemeMode::Light);
    EXPECT_EQ(light.primary, rizu::rgba_to_hsla(*rizu::Rgba::parse_hex("#0060deff")));
    // The member has a trailing underscore because switch is a C++ keyword; the key in the file
    // and in the debug form stays "switch".
    EXPECT_EQ(light.switch_, rizu::rgba_to_hsla(*rizu::Rgba::parse_hex("#d9d9d9ff")));
    EXPECT_EQ(light.cyan_light, rizu::rgba_to_hsla(*rizu::Rgba::parse_hex("#3297a0ff")));
    EXPECT_EQ(pack->polychromies[1].theme_mode, xscale::ThemeMode::Dark);
    // The debug form names every field by its key, in stored order.
    std::string debug = theme::debug_string(light);
    EXPECT_TRUE(debug.starts_with("BriselUIPolychromyBase { name: \"macOS Classic Light\", theme_mode: LIGHT, "
                                  "primary: Hsla { "))
        << debug;
    EXPECT_NE(debug.find(", switch: Hsla {"), std::string::npos);
}

TEST(ReadPolychromyPack, AcceptsWhatTheFormatAllows)
{
    struct Case {
        const char* what;
        std::string text;
    };
    // The first case turns the author into null and hands the old string to an unknown key "x". In
    // the same way the url's string goes to "other", so the record has no url at all but stays
    // valid JSON. The array form gives the four fields by position: name, author, url, themes.
    const Case cases[] = {
        {"null author, no url", replaced(replaced(classic(), R"("author": "Vovud AI Chat)", R"("author": null, "x": "Vovud AI Chat)"),
                                         R"("url": ")", R"("unknown": [1, {"a": null}], "other": ")")},
        {"mode as a unit object", replaced(classic(), R"("theme_mode": "DARK")", R"("theme_mode": {"DARK": null})")},
        {"keys in another order, unknown key skipped",
         replaced(classic(), R"("theme_mode": "LIGHT",)", R"("extra": {"deep": [true]}, "theme_mode": "LIGHT",)")},
        {"no colour themes", R"({"polychromies": [], "name": "Empty"})"},
        {"array form", R"(["Empty", null, "somewhere", []])"},
    };
    for (const auto& c : cases) {
        auto pack = read_polychromy_pack(c.text);
        // gtest evaluates the streamed part on failure alone, so error() isn't called on a pack
        // that was read.
        EXPECT_TRUE(pack) << c.what << ": " << pack.error().message();
    }
    // These two reads pick cases by index, so new cases belong at the end of the table.
    auto unit = read_polychromy_pack(cases[1].text);
    EXPECT_EQ(unit->polychromies[1].theme_mode, xscale::ThemeMode::Dark);
    auto array = read_polychromy_pack(cases[4].text);
    EXPECT_EQ(array->url, "somewhere");
    EXPECT_FALSE(array->author);
}

TEST(ReadPolychromyPack, ErrorsNameTheFaultAndWhereReadingStopped)
{
    const std::string& text = classic();
    // replaced() changes the first match, so the two colour faults and the repeated key land in
    // the light theme, which comes first. The mode fault lands in the second theme, the first
    // place where "DARK" stands.
    std::string number_colour = replaced(text, "\"#d21f07ff\"", "1");
    std::string five_digits = replaced(text, "\"#d21f07ff\"", "\"#d21f0\"");
    std::string twice = replaced(text, "\"secondary\": \"#e0e0e0ff\",", "\"primary\": null,");
    std::string lower_mode = replaced(text, "\"DARK\"", "\"dark\"");

    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"five-digit colour", five_digits,
         "invalid RGBA hex color: '#d21f0'. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa at "
             + position_after(five_digits, "\"#d21f0\"")},
        {"colour of the wrong type", number_colour,
         "invalid type: integer `1`, expected a string in the format #rrggbb or #rrggbbaa at "
             + position_after(number_colour, "\"danger\": 1")},
        // A record-level fault stops reading at the end of the record.
        {"repeated key", twice, "duplicate field `primary` at " + position_after(twice, "\r\n    }")},
        {"lower-case mode", lower_mode,
         "unknown variant `dark`, expected `LIGHT` or `DARK` at " + position_after(lower_mode, "\"dark\"")},
        {"pack of the wrong kind", "5", "invalid type: integer `5`, expected struct BriselUIPolychromyPack at line 1 column 1"},
        {"short array form", "\r\n[\"x\", null, null]",
         "invalid length 3, expected struct BriselUIPolychromyPack with 4 elements at line 2 column 17"},
        {"short theme array", R"({"name": "x", "polychromies": [["t", "DARK"]]})",
         "invalid length 2, expected struct BriselUIPolychromyBase with 106 elements at line 1 column 44"},
        {"theme of the wrong kind", R"({"name": "x", "polychromies": [true]})",
         "invalid type: boolean `true`, expected struct BriselUIPolychromyBase at line 1 column 35"},
        {"null themes", R"({"name": "x", "polychromies": null})",
         "invalid type: null, expected a sequence at line 1 column 34"},
        {"missing name", R"({"polychromies": []})", "missing field `name` at line 1 column 20"},
    };
    for (const auto& c : cases) {
        auto pack = read_polychromy_pack(c.text);
        ASSERT_FALSE(pack) << c.what;
        EXPECT_EQ(pack.error().message(), c.message) << c.what;
    }
}

TEST(ReadPolychromyPack, AKeyMissingFromOneThemeRejectsThePack)
{
    // The comma before the key goes too, so the text stays valid JSON and the missing key is its
    // one fault. The second theme still has the key, but the pack is refused as a whole.
    std::string text = replaced(classic(), ",\r\n      \"cyan_light\": \"#3297a0ff\"", "");
    auto pack = read_polychromy_pack(text);
    ASSERT_FALSE(pack);
    // The first theme ends on the line after its last colour.
    EXPECT_EQ(pack.error().message(), "missing field `cyan_light` at " + position_after(text, "\"#007e8aff\"\r\n    }"));
}

TEST(ReadPolychromyPack, SyntaxErrorsAndTrailingTextCarryTheirPosition)
{
    // Text after a complete pack, a comma before the closing brace, and a byte that can't occur in
    // UTF-8.
    for (const std::string& text : {classic() + "x", std::string("{\"name\": \"x\",}"), std::string("\xff")}) {
        auto pack = read_polychromy_pack(text);
        ASSERT_FALSE(pack);
        EXPECT_NE(pack.error().message().find("line "), std::string::npos) << pack.error().message();
    }
}

TEST(PolychromyPackWalk, PassesOverBrokenFilesWithOneErrorLineEach)
{
    const std::string good = classic();
    const std::string unreadable = replaced(classic(), "\"#d21f07ff\"", "\"#d21f0\"");
    const std::string not_utf8 = "{\"name\": \"\xff\"}";
    // as_bytes gives a view and copies nothing, so the strings are named locals that outlive the
    // files array.
    auto bytes = [](const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); };
    const theme::EmbeddedFile files[] = {
        {"A.json", bytes(unreadable)},
        {"B.json", bytes(not_utf8)},
        {"C.json", bytes(good)},
    };
    xlog::LogCapture capture;
    theme::PolychromyPackWalk walk(files);
    // One call goes past both broken files and returns the pack in C.json.
    auto first = walk.next_embedded_pack();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "macOS Classic");
    // Asking again after the end gives the same empty result, so a caller may repeat the call.
    EXPECT_FALSE(walk.next_embedded_pack());
    EXPECT_FALSE(walk.next_embedded_pack());

    auto errors = capture.records(xlog::Level::Error, "theme::brisel_ui::brisel_ui_polychromy");
    ASSERT_EQ(errors.size(), 2u);
    // Start and position are checked apart, which leaves the exact line and column out of this
    // test.
    EXPECT_TRUE(errors[0].message.starts_with("theme_polychromy_pack=Err(Error(\"invalid RGBA hex color: '#d21f0'"))
        << errors[0].message;
    EXPECT_NE(errors[0].message.find(" at line "), std::string::npos);
    EXPECT_EQ(errors[1].message, "theme_polychromy_pack=Err(Error(\"stream did not contain valid UTF-8\"))");
    auto paths = capture.records(xlog::Level::Debug, "theme::brisel_ui::brisel_ui_polychromy");
    // The path is logged for the broken files as well, so the debug lines show which file an error
    // belongs to.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[2].message, "path=C.json");

    // The list keeps the good packs' themes in order.
    auto list = theme::load_polychromy_packs(files);
    // Both themes come from C.json. A.json has one bad colour in its first theme, and its intact
    // second theme is dropped with it.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name().view(), "macOS Classic Light");
}

} // namespace
