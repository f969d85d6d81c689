/*
 * Covers the route of a syntax theme from JSON text to the embedded list and its lookups. Single
 * packs are parsed first, for accepted members and for rejected input, where failure comes back as
 * an error value. The later tests read the embedded list, which keeps pack order, and find themes
 * in it by name or as the light and dark defaults. Building a list from chosen files shows how a
 * bad pack is treated, and the last test checks copying and the debug text.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "syntax/syntax_theme.hpp"

namespace syntax {
namespace {

// Wraps extra members in a pack "P" with one dark theme "T". They land directly after "DARK", so a
// non-empty argument must begin with its own comma, while an empty one still gives a valid pack.
// Doubled braces are how fmt writes a literal brace.
std::string pack_with(std::string_view theme_members)
{
    return fmt::format(R"({{"name": "P", "syntax_themes": [{{"name": "T", "theme_mode": "DARK"{}}}]}})",
                       theme_members);
}

TEST(LoadSyntaxThemePack, ReadsTheThemeMembers)
{
    auto pack = load_syntax_theme_pack(pack_with(R"(,
        "color": "#ff0000",
        "comment": {"color": "#00ff00ff", "font_style": "ITALIC", "font_weight": 700},
        "enum": {"color": null, "font_style": {"UNDERLINE": null}, "font_weight": 650.5},
        "enum_": {"color": "#123"},
        "type": null,
        "unknown_key": [1, {"deep": true}])"));
    ASSERT_TRUE(pack) << pack.error().to_string();
    ASSERT_EQ(pack->syntax_themes.size(), 1u);
    const SyntaxTheme& theme = pack->syntax_themes[0];
    EXPECT_EQ(theme.name, "T");
    EXPECT_EQ(theme.theme_mode, ThemeMode::Dark);
    ASSERT_TRUE(theme.color);
    // Six digits carry no alpha, so it is filled in as ff: "#ff0000" becomes 0xff0000ff.
    EXPECT_EQ(rizu::hsla_to_rgba(*theme.color).to_u32(), 0xff0000ffu);
    EXPECT_FALSE(theme.background);
    ASSERT_TRUE(theme.comment);
    EXPECT_EQ(theme.comment->font_style, SyntaxFontStyle::Italic);
    EXPECT_EQ(theme.comment->font_weight, 700.0f);
    // "enum" fills enum_; the key "enum_" is unlisted and skipped.
    ASSERT_TRUE(theme.enum_);
    EXPECT_FALSE(theme.enum_->color);
    // A font style may be a plain string, as in "comment", or an object with the style as its key
    // and null as its value, as here.
    EXPECT_EQ(theme.enum_->font_style, SyntaxFontStyle::Underline);
    EXPECT_EQ(theme.enum_->font_weight, 650.5f);
    // A null style counts as absent, not as a present style with empty members.
    EXPECT_FALSE(theme.type_);
    EXPECT_FALSE(pack->author);
}

TEST(LoadSyntaxThemePack, EdgeCasesOfTheFormat)
{
    struct Case {
        std::string text;
        bool ok;
    };
    // A pack needs a non-null name and theme list, while author may be null. Modes are
    // case-sensitive, so "dark" fails. A repeated key fails even when its first value was null.
    // Numbers are not read from strings, but 700 and 700.0 both work as weights. Objects may also
    // be written as arrays by position, and then no place may be left out: a style needs three
    // entries and a pack four. Text after the closing brace, trailing commas and deep nesting are
    // errors too.
    const Case cases[] = {
        {pack_with(""), true},
        {R"({"name": "P", "author": null, "syntax_themes": []})", true},
        {R"({"name": "P", "syntax_themes": null})", false},
        {R"({"name": "P"})", false},
        {R"({"name": null, "syntax_themes": []})", false},
        {R"({"syntax_themes": [{"name": "T", "theme_mode": "dark"}], "name": "P"})", false},
        {R"({"name": "P", "syntax_themes": [{"theme_mode": "DARK"}]})", false},
        {R"({"name": "P", "syntax_themes": [{"name": null, "theme_mode": "DARK"}]})", false},
        {pack_with(R"(, "comment": null, "comment": {"color": "#fff"})"), false},
        {pack_with(R"(, "comment": {"font_weight": "700"})"), false},
        {pack_with(R"(, "comment": {"font_weight": 700.0})"), true},
        {pack_with(R"(, "comment": {"color": 5})"), false},
        {pack_with(R"(, "comment": {"color": "#12345"})"), false},
        {pack_with(R"(, "comment": {"color": "#gg0000"})"), false},
        {pack_with(R"(, "comment": {"color": null, "font_style": null, "font_weight": null})"), true},
        {pack_with(R"(, "comment": ["#ffffff", "NORMAL", 400])"), true},
        {pack_with(R"(, "comment": ["#ffffff", "NORMAL"])"), false},
        {pack_with(R"(, "comment": "red")"), false},
        {R"(["P", null, null, []])", true},
        {R"(["P", null, []])", false},
        {R"({"name": "P", "syntax_themes": []} x)", false},
        {R"({"name": "P", "syntax_themes": [],})", false},
        {"42", false},
        {std::string(1000, '[') + std::string(1000, ']'), false},
    };
    for (const auto& c : cases) {
        auto pack = load_syntax_theme_pack(c.text);
        EXPECT_EQ(pack.has_value(), c.ok) << c.text << (pack ? "" : " -> " + pack.error().to_string());
    }
    auto style = load_syntax_theme_pack(pack_with(R"(, "comment": {"color": null, "font_style": null})"));
    ASSERT_TRUE(style);
    ASSERT_TRUE(style->syntax_themes[0].comment);
    // The style is present yet equal to a default one: null members and the omitted font_weight
    // both end up unset.
    EXPECT_EQ(*style->syntax_themes[0].comment, SyntaxItemStyle{});
}

TEST(LoadSyntaxThemePack, ColourErrorsCarryTheColourRuleText)
{
    auto pack = load_syntax_theme_pack(pack_with(R"(, "comment": {"color": "red"})"));
    ASSERT_FALSE(pack);
    // Searches for the colour message inside the whole error, so the text around it is free to
    // change.
    EXPECT_NE(pack.error().to_string().find("invalid RGBA hex color: 'red'"), std::string::npos)
        << pack.error().to_string();
}

TEST(EmbeddedSyntaxThemes, FourteenPacksGiveFortyFiveThemesInOrder)
{
    auto themes = embedded_syntax_themes();
    ASSERT_EQ(themes.size(), 45u);
    EXPECT_EQ(themes.front().theme_mode, ThemeMode::Dark);
    EXPECT_EQ(themes[1].name, "1984 Cyberpunk");
    EXPECT_EQ(themes.back().name, "macOS Classic Dark");
    std::size_t light = 0;
    for (const auto& theme : themes) {
        // The comparison adds 1 or 0. The 13 counted at the end leave 32 of the 45 themes that are
        // not light.
        light += theme.theme_mode == ThemeMode::Light;
        std::size_t present = 0;
        for (std::size_t i = 0; i < capture_style_count; ++i)
            present += theme.capture_style(i).has_value();
        EXPECT_GE(present, 12u) << theme.name.view();
        EXPECT_LE(present, 27u) << theme.name.view();
        // The embedded themes set neither a general colour nor a background, so a caller must be
        // ready for both to be empty.
        EXPECT_FALSE(theme.color) << theme.name.view();
        EXPECT_FALSE(theme.background) << theme.name.view();
    }
    EXPECT_EQ(light, 13u);
}

TEST(EmbeddedSyntaxThemes, FindIsAnExactByteMatch)
{
    const SyntaxTheme* dark = find_syntax_theme("Github Dark");
    ASSERT_NE(dark, nullptr);
    EXPECT_EQ(dark->name, "Github Dark");
    EXPECT_EQ(find_syntax_theme("github dark"), nullptr);
    EXPECT_EQ(find_syntax_theme("Github Dark "), nullptr);
    EXPECT_NE(find_syntax_theme("Dracula Light (Alucard)"), nullptr);
    // With a byte match, the accented letter in this literal has to be encoded just as it is in
    // the theme's name.
    EXPECT_NE(find_syntax_theme("Catppuccin Frappé"), nullptr);
}

TEST(EmbeddedSyntaxThemes, DefaultsAreTheMacOsClassicPair)
{
    const SyntaxTheme& light = default_light_syntax_theme();
    const SyntaxTheme& dark = default_dark_syntax_theme();
    EXPECT_EQ(light.name, "macOS Classic Light");
    EXPECT_EQ(light.theme_mode, ThemeMode::Light);
    EXPECT_EQ(dark.name, "macOS Classic Dark");
    EXPECT_EQ(dark.theme_mode, ThemeMode::Dark);
    // Both the style and the colour inside it are optional, so both are checked before the colour
    // is dereferenced.
    ASSERT_TRUE(light.keyword && light.keyword->color);
    // The expected value goes through a hex parse and the conversion to Hsla, because the theme
    // stores its colour in that form.
    EXPECT_EQ(*light.keyword->color, rizu::rgba_to_hsla(*rizu::Rgba::parse_hex("#0433ffff")));
    ASSERT_TRUE(dark.title);
    EXPECT_EQ(dark.title->font_weight, 600.0f);
    EXPECT_FALSE(dark.variable);
    ASSERT_TRUE(light.link_uri);
    EXPECT_EQ(light.link_uri->font_style, SyntaxFontStyle::Italic);
}

TEST(BuildSyntaxThemeList, ABadPackAddsNothingAndTheRestKeepOrder)
{
    std::string first = R"({"name": "A", "syntax_themes": [{"name": "Nord Dark", "theme_mode": "DARK"}]})";
    // The first theme in this pack is valid and the second has a number for a name. The expected
    // total of two shows that "X" is dropped along with it, not kept as a partial result.
    std::string bad = R"({"name": "B", "syntax_themes": [{"name": "X", "theme_mode": "LIGHT"}, {"name": 1}]})";
    std::string not_utf8 = "{\"name\": \"\xff\"}";
    std::string second = R"({"name": "C", "syntax_themes": [{"name": "Nord Dark", "theme_mode": "LIGHT"}]})";
    // The views borrow from the four strings above, which must outlive the call.
    std::string_view files[] = {first, bad, not_utf8, second};
    auto themes = build_syntax_theme_list(files);
    // Both remaining themes are called "Nord Dark", so equal names are not merged; their modes
    // tell which pack came first.
    ASSERT_EQ(themes.size(), 2u);
    EXPECT_EQ(themes[0].theme_mode, ThemeMode::Dark);
    EXPECT_EQ(themes[1].theme_mode, ThemeMode::Light);
}

TEST(SyntaxTheme, CloneIsDeepAndDebugFormNamesEveryField)
{
    EXPECT_FALSE(clone_option_syntax_theme(nullptr));
    auto copy = clone_option_syntax_theme(&default_dark_syntax_theme());
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, default_dark_syntax_theme());
    // Clearing a style in the copy must leave the shared default as it was.
    copy->keyword.reset();
    EXPECT_TRUE(default_dark_syntax_theme().keyword);

    std::string form = debug_form(default_dark_syntax_theme());
    EXPECT_TRUE(form.starts_with("SyntaxTheme { name: \"macOS Classic Dark\", theme_mode: Dark, color: None,"))
        << form;
    // The debug text uses the member name enum_, whereas the JSON key is "enum". Absent values
    // print as None, present ones inside Some, and a whole weight keeps its decimal, as in 600.0.
    EXPECT_NE(form.find("enum_: None"), std::string::npos);
    EXPECT_NE(form.find("title: Some(SyntaxItemStyle { color: Some(Hsla {"), std::string::npos);
    EXPECT_NE(form.find("font_weight: Some(600.0) })"), std::string::npos) << form;
}

} // namespace
} // namespace syntax
