/*
 * Checks the Theme object that widgets ask for colours, radii, icons and shadows. Theme::create
 * builds the radix palette and picks a light and a dark polychromy whatever the look, and
 * accessors then choose by variant and is_dark. Many tests therefore run the same question through
 * both looks and both modes. Where an accessor hands out a stored scale, addresses are compared,
 * so an equal copy would not pass. The last test covers the theme installed as an app global.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "lucide-icons/lucide_icon.hpp"
#include "radix-icons/radix_icon.hpp"
#include "rizu/div.hpp"
#include "theme/theme.hpp"

namespace {

using theme::ColorVariant;
using theme::Radius;
using theme::Theme;
using theme::ThemeVariant;

rizu::Hsla accessor_hex(std::string_view text) { return rizu::rgba_to_hsla(*rizu::Rgba::parse_hex(text)); }

// Fields not named here keep their defaults, so the theme has the default radius and the default
// polychromies.
Theme make_theme(ThemeVariant variant, bool dark, float scaling = 1)
{
    return Theme::create({.variant = variant, .is_dark = dark, .scaling = scaling});
}

TEST(ThemeCreate, StartValuesAndConfiguredColourThemes)
{
    // "nope" is in no pack, so the dark side falls back to the default dark theme instead of
    // failing.
    Theme t = Theme::create({.scaling = 2, .light_polychromy_name = "Gruvbox Dark", .dark_polychromy_name = "nope"});
    EXPECT_EQ(t.light_polychromy.name().view(), "Gruvbox Dark"); // names only, whatever the mode
    EXPECT_EQ(t.dark_polychromy.name().view(), "macOS Classic Dark");
    EXPECT_EQ(t.polychromy_list.size(), 36u);
    EXPECT_EQ(t.radius, Radius::Medium);
    // The corner table stays the same at scaling 2, unlike the compact spacing below, where 4 *
    // 0.825 * 2 gives 6.6. The extra parentheses are needed because braces don't shield commas
    // from the macro.
    EXPECT_EQ(t.radius_scale, (std::array<float, 6>{6, 8, 12, 16, 24, 32}));
    EXPECT_EQ(t.space[8], 128.0f);
    EXPECT_FLOAT_EQ(t.space_compact[0], 4 * 0.825f * 2);
    EXPECT_EQ(t.radix.accent_choice, theme::AccentColor::Indigo);
    EXPECT_EQ(t.radix.second_accent_choice, theme::AccentColor::Cyan);
    EXPECT_EQ(t.radix.gray_choice, theme::GrayColor::Slate);
    EXPECT_FALSE(t.radix.is_dark);
    Theme plain = Theme::create({});
    EXPECT_EQ(plain.light_polychromy.name().view(), "macOS Classic Light");
    // A dark start has the dark radix look at once.
    Theme dark = Theme::create({.is_dark = true});
    EXPECT_TRUE(dark.radix.is_dark);
    // No variant was given, so the background comes from the radix gray scale and not from a
    // polychromy.
    EXPECT_EQ(dark.background(), dark.radix.gray_scale().scales.solid.step(1));
}

// Puts the icons in one fixed order so that a whole kit compares as a single list. The expected
// lists have to follow this order: after info come alert, warning and success.
std::vector<std::string> icon_paths(const theme::KitIcons& i)
{
    return {std::string(i.chevron_down.view()), std::string(i.check.view()), std::string(i.sun.view()),
            std::string(i.moon.view()),         std::string(i.info.view()),  std::string(i.alert.view()),
            std::string(i.warning.view()),      std::string(i.success.view())};
}

// The eight places in order; every path is a file of its embedded set.
TEST(ThemeCreate, KitIconsFollowTheDesignSystem)
{
    // Alert is the triangle in this kit and the circle in the other, where the triangle stands for
    // warning. Swapping entries six and seven by shape would break the match.
    const std::vector<std::string> radix = {
        "radix-icons/chevron-down.svg", "radix-icons/check.svg",        "radix-icons/sun.svg",
        "radix-icons/moon.svg",         "radix-icons/info-circled.svg", "radix-icons/exclamation-triangle.svg",
        "radix-icons/question-mark-circled.svg", "radix-icons/check-circled.svg"};
    const std::vector<std::string> lucide = {
        "lucide-icons/chevron-down.svg", "lucide-icons/check.svg",  "lucide-icons/sun.svg",
        "lucide-icons/moon.svg",         "lucide-icons/info.svg",   "lucide-icons/circle-alert.svg",
        "lucide-icons/triangle-alert.svg", "lucide-icons/circle-check.svg"};
    EXPECT_EQ(icon_paths(Theme::create({}).icons), radix) << "no configuration: the radix look";
    Theme t = Theme::create({.variant = ThemeVariant::BriselUI});
    EXPECT_EQ(icon_paths(t.icons), lucide);
    // The palette has to exist in the other look too, since set_variant can bring in the radix
    // look later.
    EXPECT_EQ(t.radix.accent_choice, theme::AccentColor::Indigo) << "the radix palette is built either way";
    for (const auto& path : radix)
        EXPECT_TRUE(radix_icons::radix_icon_files().find(path)) << path;
    for (const auto& path : lucide)
        EXPECT_TRUE(lucide_icons::lucide_icon_files().find(path)) << path;

    // The settings' switch of design system brings the other kit's icons.
    t.set_variant(ThemeVariant::RadixThemes);
    EXPECT_EQ(t.variant, ThemeVariant::RadixThemes);
    EXPECT_EQ(icon_paths(t.icons), radix);
}

// Follows what the settings do: list the themes of a mode, switch the mode, then choose a theme
// for one mode.
TEST(ThemeSettings, PickersModeSwitchAndChoice)
{
    Theme t = Theme::create({.variant = ThemeVariant::BriselUI});
    auto light = theme::polychromies_of_mode(t.polychromy_list, xscale::ThemeMode::Light);
    auto dark = theme::polychromies_of_mode(t.polychromy_list, xscale::ThemeMode::Dark);
    // 10 light and 26 dark themes make up the full list of 36, and each picker keeps the list's
    // order.
    ASSERT_EQ(light.size(), 10u);
    ASSERT_EQ(dark.size(), 26u);
    EXPECT_EQ(light.front()->name().view(), "Ayu Light");
    EXPECT_EQ(light.back()->name().view(), "macOS Classic Light");
    EXPECT_EQ(dark.front()->name().view(), "Adventure");
    EXPECT_EQ(dark.back()->name().view(), "macOS Classic Dark");

    // The accent is moved off its default, Indigo, before the switch; a switch that went back to
    // the defaults would show here.
    t.radix.accent_choice = theme::AccentColor::Tomato;
    t.set_dark(true);
    EXPECT_TRUE(t.is_dark);
    EXPECT_TRUE(t.radix.is_dark);
    EXPECT_EQ(t.radix.accent_choice, theme::AccentColor::Tomato);
    EXPECT_EQ(t.radix.gray_choice, theme::GrayColor::Slate);
    // polychromy() returns the member for the current mode by reference, so the addresses match.
    EXPECT_EQ(&t.polychromy(), &t.dark_polychromy);

    // Entry 3 counts dark themes from 0: Adventure, Adventure Time, Alduin, Asciinema. Choosing
    // for the dark mode leaves the light choice as it was.
    t.choose_polychromy(xscale::ThemeMode::Dark, *dark[3]);
    EXPECT_EQ(t.dark_polychromy.name().view(), "Asciinema");
    EXPECT_EQ(t.light_polychromy.name().view(), "macOS Classic Light");
    // The scale comes from the theme's own dark member, so it follows the choice just made.
    EXPECT_EQ(&t.scale(ColorVariant::Danger), &t.dark_polychromy.danger_scales);
}

TEST(ThemeScale, VariantsMapToScalesInBothLooks)
{
    Theme radix = make_theme(ThemeVariant::RadixThemes, false);
    const auto& hues = radix.radix.hues;
    struct RadixCase {
        ColorVariant variant;
        // Index into the radix hues array, counted from 0.
        std::size_t slot;
    };
    const RadixCase radix_cases[] = {
        {ColorVariant::Primary, 9},  {ColorVariant::Secondary, 11}, {ColorVariant::Muted, 27},
        {ColorVariant::Link, 10},    {ColorVariant::Success, 14},   {ColorVariant::Warning, 21},
        {ColorVariant::Danger, 2},
    };
    for (const auto& c : radix_cases)
        EXPECT_EQ(&radix.scale(c.variant), &hues[c.slot].scales) << theme::debug_name(c.variant);
    // Ties slot 9 to a real colour, so a reordered hues array can't pass on addresses alone.
    EXPECT_EQ(radix.scale(ColorVariant::Primary).solid.step(9), accessor_hex("#3e63dd"));

    for (bool dark : {false, true}) {
        Theme brisel = make_theme(ThemeVariant::BriselUI, dark);
        // The expected side is picked here by hand, so the accessor's own choice by mode is tested
        // and not reused.
        const auto& p = dark ? brisel.dark_polychromy : brisel.light_polychromy;
        struct BriselCase {
            ColorVariant variant;
            const theme::ScalePair* scales;
        };
        const BriselCase brisel_cases[] = {
            {ColorVariant::Primary, &p.primary_scales}, {ColorVariant::Secondary, &p.secondary_scales},
            {ColorVariant::Muted, &p.muted_scales},     {ColorVariant::Link, &p.link_scales},
            {ColorVariant::Success, &p.success_scales}, {ColorVariant::Warning, &p.warning_scales},
            {ColorVariant::Danger, &p.danger_scales},
        };
        for (const auto& c : brisel_cases)
            EXPECT_EQ(&brisel.scale(c.variant), c.scales) << theme::debug_name(c.variant);
        EXPECT_EQ(&brisel.muted_scale(), &p.muted_scales);
        EXPECT_EQ(&brisel.danger_scale(), &p.danger_scales);
        EXPECT_EQ(&brisel.success_scale(), &p.success_scales);
    }
}

TEST(BriselUIPolychromy, SingleColoursByVariant)
{
    const auto& p = theme::default_light_polychromy();
    const auto& b = p.base;
    struct Case {
        ColorVariant variant;
        rizu::Hsla color, text, outline, hover, active;
    };
    // Names shift by one in two rows: Secondary reads the accent fields, and Muted reads the
    // secondary fields. Secondary takes its hover and active colours from a lightness shift, while
    // the others read stored ones. Text and outline are the colour itself, except that Secondary
    // and Muted use a foreground for text and Muted uses the border colour for its outline.
    const Case cases[] = {
        {ColorVariant::Primary, b.primary, b.primary, b.primary, b.primary_hover, b.primary_active},
        {ColorVariant::Secondary, b.accent, b.accent_foreground, b.accent, p.shift_hover(b.accent), p.shift_active(b.accent)},
        {ColorVariant::Muted, b.secondary, b.secondary_foreground, b.border, b.secondary_hover, b.secondary_active},
        {ColorVariant::Link, b.link, b.link, b.link, b.link_hover, b.link_active},
        {ColorVariant::Success, b.success, b.success, b.success, b.success_hover, b.success_active},
        {ColorVariant::Warning, b.warning, b.warning, b.warning, b.warning_hover, b.warning_active},
        {ColorVariant::Danger, b.danger, b.danger, b.danger, b.danger_hover, b.danger_active},
    };
    for (const auto& c : cases) {
        auto name = theme::debug_name(c.variant);
        EXPECT_EQ(p.variant_color(c.variant), c.color) << name;
        EXPECT_EQ(p.variant_text_color(c.variant), c.text) << name;
        EXPECT_EQ(p.variant_outline_color(c.variant), c.outline) << name;
        EXPECT_EQ(p.hover_color(c.variant), c.hover) << name;
        EXPECT_EQ(p.active_color(c.variant), c.active) << name;
    }
}

TEST(BriselUIPolychromy, SoftColoursAndLightnessShifts)
{
    const auto& light = theme::default_light_polychromy();
    const auto& dark = theme::default_dark_polychromy();
    // Muted and Secondary keep 0.6 of their colour where Primary keeps 0.1.
    EXPECT_FLOAT_EQ(light.soft_color(ColorVariant::Primary).a, 0.1f);
    EXPECT_FLOAT_EQ(light.soft_color(ColorVariant::Muted).a, 0.6f);
    EXPECT_FLOAT_EQ(light.soft_color(ColorVariant::Secondary).a, 0.6f);
    // The soft colour is made first and then shifted; hover_color() has no part in it.
    EXPECT_EQ(light.soft_hover_color(ColorVariant::Danger), light.shift_hover(light.soft_color(ColorVariant::Danger)));
    EXPECT_EQ(dark.soft_active_color(ColorVariant::Link), dark.shift_active(dark.soft_color(ColorVariant::Link)));

    const rizu::Hsla mid{0.6f, 0.5f, 0.5f, 1};
    struct Case {
        const theme::BriselUIPolychromy* p;
        float hover, active, emphasis;
    };
    // From lightness 0.5, hover goes up 0.05 in a light theme and down 0.05 in a dark one. Active
    // goes half as far the other way, to 0.475 or 0.525. Emphasis moves 0.1 in the same direction
    // as active. The hue stays as it was.
    const Case cases[] = {{&light, 0.55f, 0.475f, 0.4f}, {&dark, 0.45f, 0.525f, 0.6f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(c.p->shift_hover(mid).l, c.hover);
        EXPECT_FLOAT_EQ(c.p->shift_active(mid).l, c.active);
        EXPECT_FLOAT_EQ(c.p->shift_emphasis(mid).l, c.emphasis);
        EXPECT_EQ(c.p->shift_hover(mid).h, mid.h);
    }
}

TEST(ThemeRadius, FactorTablesAndPixels)
{
    struct Case {
        ThemeVariant look;
        Radius radius;
        float px; // at scaling 1
    };
    // The looks agree on None and Medium and differ on Small and Large. FromTheme gives 4 in both
    // because the theme's own radius is Medium by default.
    const Case cases[] = {
        {ThemeVariant::BriselUI, Radius::None, 0},    {ThemeVariant::BriselUI, Radius::Small, 2},
        {ThemeVariant::BriselUI, Radius::Medium, 4},  {ThemeVariant::BriselUI, Radius::Large, 8},
        {ThemeVariant::RadixThemes, Radius::None, 0}, {ThemeVariant::RadixThemes, Radius::Small, 3},
        {ThemeVariant::RadixThemes, Radius::Medium, 4}, {ThemeVariant::RadixThemes, Radius::Large, 6},
        {ThemeVariant::BriselUI, Radius::FromTheme, 4}, {ThemeVariant::RadixThemes, Radius::FromTheme, 4},
    };
    // A second scaling shows which results grow. Large in the BriselUI look is 8 * 1.5 = 12, and
    // its large radius is 1.5 * 12 = 18, while Full and Custom come back unscaled.
    for (float scaling : {1.0f, 1.5f})
        for (const auto& c : cases) {
            Theme t = make_theme(c.look, false, scaling);
            EXPECT_FLOAT_EQ(t.radius_px(c.radius), c.px * scaling) << int(c.look) << " " << int(c.radius);
            EXPECT_FLOAT_EQ(t.large_radius_px(c.radius), 1.5f * c.px * scaling) << int(c.look) << " " << int(c.radius);
            EXPECT_EQ(t.radius_px(Radius::Full), FLT_MAX);
            EXPECT_EQ(t.radius_px(Radius::Custom, 10), 10.0f);
        }
    // The first argument is the theme's own radius and the last the one asked for. FromTheme falls
    // back to the first, and other requests ignore it. A factor counts in units of 4 pixels: Large
    // at 2.0 gives the 8 in the table, and Small at 0.75 gives 3. Custom has the neutral factor 1,
    // as its pixels come from elsewhere.
    EXPECT_EQ(Theme::radius_factor(Radius::Large, ThemeVariant::BriselUI, Radius::FromTheme), 2.0f);
    EXPECT_EQ(Theme::radius_factor(Radius::Large, ThemeVariant::RadixThemes, Radius::Small), 0.75f);
    EXPECT_EQ(Theme::radius_factor(Radius::None, ThemeVariant::RadixThemes, Radius::Full), FLT_MAX);
    EXPECT_EQ(Theme::radius_factor(Radius::None, ThemeVariant::BriselUI, Radius::Custom), 1.0f);

    Theme custom = make_theme(ThemeVariant::BriselUI, false, 2);
    custom.radius = Radius::Custom;
    custom.radius_custom = 7;
    // With FromTheme the theme's own 7 wins over the 99 passed in, and scaling 2 doesn't double
    // it.
    EXPECT_EQ(custom.radius_px(Radius::FromTheme, 99), 7.0f);
}

TEST(ThemeRounded, CornersAndSuperellipseByLook)
{
    Theme brisel = make_theme(ThemeVariant::BriselUI, false);
    rizu::Div a = brisel.rounded(rizu::Div());
    // The 32 matches the last entry of the radius table. The radix theme below has scaling 2 and
    // still gets 32.
    EXPECT_EQ(a.style().corner_radii.top_left, rizu::AbsoluteLength(rizu::Pixels(32)));
    EXPECT_EQ(a.style().corner_radii.bottom_left, rizu::AbsoluteLength(rizu::Pixels(32)));
    EXPECT_EQ(a.style().corner_superellipse, 0.5f);

    Theme radix = make_theme(ThemeVariant::RadixThemes, false, 2);
    rizu::Div b;
    // A value set beforehand shows that the radix look leaves the superellipse alone, where the
    // BriselUI look sets 0.5.
    b.style().corner_superellipse = 0.25f;
    b = radix.rounded(std::move(b));
    EXPECT_EQ(b.style().corner_radii.top_right, rizu::AbsoluteLength(rizu::Pixels(32)));
    EXPECT_EQ(b.style().corner_superellipse, 0.25f);
}

TEST(ThemeSurfaces, BorderBackgroundAndSidebarByLookAndMode)
{
    Theme radix_light = make_theme(ThemeVariant::RadixThemes, false);
    const auto& slate = radix_light.radix.gray_scale().scales.solid;
    EXPECT_EQ(radix_light.border(), slate.step(7));
    EXPECT_EQ(radix_light.background(), rizu::Hsla::white());
    auto side = radix_light.sidebar_colors({});
    // The background can hold more than a plain colour, so std::get also checks that it is an Hsla
    // here; with another kind it throws.
    EXPECT_EQ(std::get<rizu::Hsla>(*side.background), rizu::Hsla::white());
    EXPECT_EQ(side.border_color, slate.step(6));

    Theme radix_dark = make_theme(ThemeVariant::RadixThemes, true);
    // In the dark radix look page and sidebar are one step apart, 1 and 2, while in the light look
    // both are white.
    EXPECT_EQ(radix_dark.background(), radix_dark.radix.gray_scale().scales.solid.step(1));
    EXPECT_EQ(std::get<rizu::Hsla>(*radix_dark.sidebar_colors({}).background),
              radix_dark.radix.gray_scale().scales.solid.step(2));

    Theme brisel = make_theme(ThemeVariant::BriselUI, true);
    rizu::StyleRefinement base;
    // Opacity stands for the styles the caller has already set: sidebar_colors fills in background
    // and border and passes the rest through.
    base.opacity = 0.5f;
    auto brisel_side = brisel.sidebar_colors(base);
    EXPECT_EQ(std::get<rizu::Hsla>(*brisel_side.background), accessor_hex("#171717ff"));
    EXPECT_EQ(brisel_side.border_color, accessor_hex("#303030ff"));
    EXPECT_EQ(brisel_side.opacity, 0.5f);
    EXPECT_EQ(brisel.border(), accessor_hex("#303030ff"));
    EXPECT_EQ(brisel.background(), accessor_hex("#131313ff"));
}

TEST(ThemeShadows, LayerCountsPerLevelAndMode)
{
    using Counts = std::array<std::size_t, 6>;
    // Reduces the six levels to the number of layers in each, so that a full set compares in one
    // line.
    auto counts = [](const theme::ShadowLevels& levels) {
        Counts out{};
        for (std::size_t i = 0; i < 6; ++i)
            out[i] = levels[i].size();
        return out;
    };
    // Light and dark differ in the first level alone, which has one more layer in dark. Both looks
    // share these counts.
    const Counts light{3, 5, 4, 3, 3, 4};
    const Counts dark{4, 5, 4, 3, 3, 4};
    auto radix_light = theme::RadixTheme::create(false, theme::AccentColor::Indigo, theme::AccentColor::Cyan,
                                                 theme::GrayColor::Slate);
    auto radix_dark = theme::RadixTheme::create(true, theme::AccentColor::Indigo, theme::AccentColor::Cyan,
                                                theme::GrayColor::Slate);
    EXPECT_EQ(counts(radix_light.shadow()), light);
    EXPECT_EQ(counts(radix_dark.shadow()), dark);
    EXPECT_EQ(counts(theme::default_light_polychromy().shadow()), light);
    EXPECT_EQ(counts(theme::default_dark_polychromy().shadow()), dark);

    // Rows read their colour from the gray (G) or black (B) alpha scale.
    auto levels = radix_light.shadow();
    const auto& g = radix_light.gray_scale().scales.alpha;
    EXPECT_EQ(levels[0][0].color, g.step(5));
    EXPECT_TRUE(levels[0][0].inset);
    // Level index 5 has four layers, so index 3 is its last one.
    EXPECT_EQ(levels[5][3].color, g.step(7));
    EXPECT_EQ(levels[5][3].spread_radius, rizu::Pixels(-20));
    EXPECT_EQ(levels[5][3].offset.y, rizu::Pixels(16));
    auto dark_levels = theme::default_dark_polychromy().shadow();
    // The same layer is black in dark mode and gray in light mode. The radix theme's black scale
    // serves as the reference for the polychromy's.
    EXPECT_EQ(dark_levels[5][3].color, radix_dark.black_alpha.step(11));
    // A polychromy has its muted scale where the radix look has its gray one.
    EXPECT_EQ(dark_levels[0][0].color, theme::default_dark_polychromy().muted_scales.alpha.step(3));
}

TEST(SubtleShadow, ReplacesTheShadowList)
{
    rizu::StyleRefinement style;
    // Three layers to begin with, so appending would leave four and not the single one expected.
    style.box_shadow = std::vector<rizu::BoxShadow>(3);
    auto out = theme::subtle_shadow(style);
    ASSERT_EQ(out.box_shadow->size(), 1u);
    const auto& s = out.box_shadow->front();
    EXPECT_EQ(s.color, (rizu::Hsla{0, 0, 0, 0.05f}));
    EXPECT_EQ(s.offset.y, rizu::Pixels(1));
    EXPECT_EQ(s.blur_radius, rizu::Pixels(3));
    EXPECT_FALSE(s.inset);
}

TEST(ThemeVariant, IteratesBothLooksInOrder)
{
    xstd::EnumIter<ThemeVariant> it;
    // The iterator follows the order of the enum and gives nullopt once the looks are used up.
    EXPECT_EQ(it.next(), ThemeVariant::RadixThemes);
    EXPECT_EQ(it.next(), ThemeVariant::BriselUI);
    EXPECT_EQ(it.next(), std::nullopt);
    EXPECT_EQ(theme::display_name(ThemeVariant::BriselUI), "Darudi RO");
}

} // namespace

#include "rizu-test/test_platform.hpp"
#include "rizu/app_core.hpp"

namespace {

// Reading the global requires that set_global has run on that same app. Without a theme the
// process stops, and its message names the type that is missing.
TEST(ThemeGlobal, ReadsTheInstalledThemeAndStopsWithoutOne)
{
    auto app = rizu::App::create(std::make_shared<rizu_test::TestPlatform>());
    app->set_global(theme::Theme::create({.variant = theme::ThemeVariant::BriselUI, .scaling = 2}));
    EXPECT_EQ(theme::Theme::global(*app).scaling, 2.0f);
    auto bare = rizu::App::create(std::make_shared<rizu_test::TestPlatform>());
    // The death check runs the call in a child process and matches the text as a pattern against
    // its error output, so the test program itself goes on.
    EXPECT_DEATH(theme::Theme::global(*bare), "theme::Theme");
}

} // namespace
