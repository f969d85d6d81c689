// The kit's text field and text area in a headless window: the box each
// look gives them by size, the focus outline, and editing state that
// outlives a switch of look.

#include <gtest/gtest.h>

#include "brisel-ui/colors.hpp"
#include "headless/actions.hpp"
#include "brisel-ui/components/text_field.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/typography.hpp"
#include "vovud-ui/components/text_area/text_area.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;
using vovud_ui::FieldLook;

theme::Theme theme_of(bool brisel)
{
    return theme::Theme::create({.variant = brisel ? theme::ThemeVariant::BriselUI : theme::ThemeVariant::RadixThemes});
}

// Edits seen through the input's callback: the whole text and the caret.
struct EditLog {
    // Each edit overwrites the text and caret, so they hold the state after the latest one; before
    // the first they stay empty and 0.
    std::string text;
    std::size_t caret = 0;
    int edits = 0;
};

// One kit input at (0, 0) of a 300 × 200 column.
KitWindow::Build kit_input(FieldLook look, bool area, const char* text = "abc",
                           std::shared_ptr<EditLog> log = nullptr)
{
    // The window may call this again for a later frame, so everything is captured by value. `text`
    // is copied as a pointer only: the string must not be null and must live as long as the
    // window, which string literals do.
    return [=](Window&, App&) {
        Div column;
        column.style().size.width = Length(Pixels(300));
        column.style().size.height = Length(Pixels(200));
        column.style().display = Display::Flex;
        column.style().flex_direction = FlexDirection::Column;
        auto fill = [&](auto input) {
            input.look() = look;
            // An empty string sets no default at all, so the input starts without one.
            if (*text)
                (void)input.input().default_value(text);
            // A build makes a fresh callback, but all of them hold the same log, so what it
            // records carries on across redraws and look switches.
            if (log)
                (void)input.input().on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, App&)>>(
                    [log](headless::TextInputRenderer& r, App&) {
                        log->text = r.text_string();
                        log->caret = r.caret_index();
                        ++log->edits;
                    }));
            column.child(std::move(input).into_any_element());
        };
        if (area)
            fill(vovud_ui::TextArea(ElementId("area")));
        else
            fill(vovud_ui::TextField(ElementId("field")));
        return column.into_any_element();
    };
}

// Opens a window per case and looks for the box by its place and size, so a wrong height shows as
// no box at all. The type is then checked on the two looks' own functions, with no window.
TEST(KitTextInput, BoxBySizeInBothLooks)
{
    struct Case {
        bool brisel;
        bool area;
        std::uint8_t size;
        float height; // 0: the area fills the column
        float corner;
        float padding_x;
    } cases[] = {
        // Text fields: radix heights are the space steps 4 to 7, brisel's
        // size 0 is 1.25 × step 4; corners by the look's rule on its base.
        {false, false, 0, 16, 4, 8},  {false, false, 1, 24, 4, 8},  {false, false, 2, 32, 4, 12},
        {false, false, 3, 40, 4, 12}, {true, false, 0, 20, 6, 8},   {true, false, 1, 24, 6, 8},
        {true, false, 2, 32, 8, 12},  {true, false, 3, 40, 12, 12},
        // Text areas: sizes 0 and 1 share the padding and differ in type.
        {false, true, 0, 0, 4, 6},    {false, true, 1, 0, 4, 6},    {false, true, 3, 0, 4, 12},
        {true, true, 0, 0, 6, 6},     {true, true, 2, 0, 8, 8},     {true, true, 3, 0, 12, 12},
    };
    for (const Case& c : cases) {
        // `size` is a `std::uint8_t`; `std::to_string` promotes it to an int, so the label reads
        // "radix field 2" rather than holding a raw character.
        const std::string what = std::string(c.brisel ? "brisel " : "radix ") + (c.area ? "area " : "field ") +
                                 std::to_string(c.size);
        KitWindow w(kit_input({.size = c.size}, c.area), theme_of(c.brisel));
        // An area's height of 0 in the table stands for the 200 pixels of the column; a field
        // keeps its own, so brisel size 0 is looked for as 300 × 20.
        const float h = c.area ? 200 : c.height;
        auto box = w.quad_at(0, 0, 300, h);
        ASSERT_TRUE(box) << what;
        EXPECT_EQ(box->corner_radii.top_left.value, c.corner) << what;
        // One glyph for each letter of the default "abc". The input starts at x = 0, so the left
        // edge of the first glyph is the padding itself, give or take a pixel.
        auto glyphs = w.glyphs();
        ASSERT_EQ(glyphs.size(), 3u) << what;
        EXPECT_NEAR(left(glyphs.front().bounds), c.padding_x, 1.0f) << what;
    }
    // Type by size: 12/20, 14/24, 16/26, 18/28 in both looks.
    const theme::Theme radix = theme_of(false);
    const theme::Theme brisel = theme_of(true);
    const float type[][2] = {{12, 20}, {14, 24}, {16, 26}, {18, 28}};
    for (std::uint8_t size = 0; size < 4; ++size) {
        const auto r = radix_themes::field_look({}, radix, {.size = size});
        const auto b = brisel_ui::field_look({}, brisel, {.size = size});
        for (const auto* s : {&r, &b}) {
            EXPECT_EQ(s->text.font_size, AbsoluteLength(Pixels(type[size][0])))
                << (s == &r ? "radix" : "brisel") << " size " << int(size);
            EXPECT_EQ(s->text.line_height, DefiniteLength(Pixels(type[size][1]))) << "size " << int(size);
        }
    }
}

TEST(KitTextInput, RadiusChoices)
{
    struct Case {
        bool brisel;
        theme::Radius radius;
        float custom;
        float corner;
    } cases[] = {
        {false, theme::Radius::None, 0, 0}, {true, theme::Radius::None, 0, 0},
        // A custom radius is used as it stands in the radix look.
        {false, theme::Radius::Custom, 5, 5}, {false, theme::Radius::Large, 0, 6}, {true, theme::Radius::Large, 0, 16},
    };
    for (const Case& c : cases) {
        // No size is given, and the box is looked for at 32 pixels high, which is the height of
        // size 2 in the box test's table.
        KitWindow w(kit_input({.radius = c.radius, .radius_custom = c.custom}, false), theme_of(c.brisel));
        auto box = w.quad_at(0, 0, 300, 32);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->corner_radii.top_left.value, c.corner) << c.brisel << " " << int(c.radius);
    }
    KitWindow full(kit_input({.radius = theme::Radius::Full}, false), theme_of(true));
    EXPECT_EQ(full.quad_at(0, 0, 300, 32)->corner_radii.top_left.value, 16.0f) << "half the height: round ends";
}

TEST(KitTextInput, FocusTradesTheRingForTheOutlineInBothLooks)
{
    for (bool brisel : {false, true}) {
        KitWindow w(kit_input({}, false), theme_of(brisel));
        const theme::Theme& t = w.theme();
        // The ring is looked up by colour, and its step differs by look: 5 in brisel, 7 in radix.
        // The outline is step 8 in both.
        const Hsla ring = brisel ? brisel_ui::alpha(t, theme::ColorVariant::Muted, 5) : radix_themes::gray_alpha(t, 7);
        const Hsla outline =
            brisel ? brisel_ui::alpha(t, theme::ColorVariant::Muted, 8) : radix_themes::gray_alpha(t, 8);
        // Checked before the click, so that the empty result at the end shows the ring went away
        // and was not simply never drawn.
        EXPECT_EQ(w.shadows_of(ring).size(), 1u) << brisel;
        w.click(100, 16);
        bool found = false;
        // The outline is a quad's border, not a shadow, so the scan needs both the colour and the
        // width to match on one quad.
        for (const Quad& q : w.scene().quads())
            found |= near(q.border_color, outline) && q.border_widths.top.value == 2;
        EXPECT_TRUE(found) << "a 2-pixel outline in alpha 8, look " << brisel;
        EXPECT_TRUE(w.shadows_of(ring).empty()) << "no ring while focused, look " << brisel;
    }
}

TEST(KitTextInput, DisabledBareAndGrayColours)
{
    {
        KitWindow w(kit_input({.disabled = true}, false), theme_of(false));
        const theme::Theme& t = w.theme();
        EXPECT_TRUE(near(w.quad_at(0, 0, 300, 32)->fill.color, radix_themes::gray_alpha(t, 3)));
        EXPECT_TRUE(near(w.glyphs().front().color, radix_themes::gray_alpha(t, 9)));
        // Not editable: typing into it changes nothing.
        w.click(100, 16);
        (void)w.type("x");
        EXPECT_EQ(w.glyphs().size(), 3u);
    }
    {
        KitWindow w(kit_input({.disabled = true}, false), theme_of(true));
        const theme::Theme& t = w.theme();
        // The same fill as the gray field below; the two differ by their text, step 9 here and
        // step 6 there.
        EXPECT_TRUE(near(w.quad_at(0, 0, 300, 32)->fill.color, brisel_ui::neutral_solid(t, 3)));
        EXPECT_TRUE(near(w.glyphs().front().color, brisel_ui::neutral_alpha(t, 9)));
    }
    {
        KitWindow w(kit_input({.gray = true}, false), theme_of(true));
        const theme::Theme& t = w.theme();
        EXPECT_TRUE(near(w.quad_at(0, 0, 300, 32)->fill.color, brisel_ui::neutral_solid(t, 3)));
        EXPECT_TRUE(near(w.glyphs().front().color, brisel_ui::neutral_alpha(t, 6)));
    }
    for (bool brisel : {false, true}) {
        KitWindow w(kit_input({.variant = 3}, false), theme_of(brisel));
        auto box = w.quad_at(0, 0, 300, 32);
        // Either no quad at all or a fully transparent one will do; the test for a missing box
        // comes first, so it is not read when absent.
        EXPECT_TRUE(!box || box->fill.color.a == 0) << "no background, look " << brisel;
        EXPECT_TRUE(w.scene().shadows().empty()) << "no ring, look " << brisel;
    }
}

TEST(KitTextInput, TextCaretAndUndoSurviveALookSwitch)
{
    for (bool area : {false, true}) {
        auto log = std::make_shared<EditLog>();
        KitWindow w(kit_input({}, area, "", log), theme_of(false));
        w.app->bind_keys(headless::default_key_bindings());
        w.click(100, 16);
        ASSERT_TRUE(w.type("abc"));
        ASSERT_EQ(log->text, "abc");
        // Moves the caret from 3 to 2, away from the end, so that a lost caret would show in where
        // the next letter lands.
        w.key("left");
        // A pause closes the undo group.
        w.advance(std::chrono::milliseconds(2000));

        w.theme().variant = theme::ThemeVariant::BriselUI;
        w.draw();
        EXPECT_EQ(w.glyphs().size(), 3u) << "the text is kept, area " << area;
        // With the caret at 2, "abc" becomes "ab" + "X" + "c" and the caret ends at 3. No click
        // comes between, so typing also depends on the focus still being there.
        ASSERT_TRUE(w.type("X"));
        EXPECT_EQ(log->text, "abXc") << "focus and caret are kept, area " << area;
        EXPECT_EQ(log->caret, 3u);

        w.theme().variant = theme::ThemeVariant::RadixThemes;
        w.draw();
        // The X was typed in the brisel look and is undone in the radix one. Only it goes, since
        // the pause put it in a group of its own.
        w.key("ctrl-z");
        EXPECT_EQ(w.glyphs().size(), 3u) << "the undo history is kept, area " << area;
        EXPECT_EQ(log->text, "abc");
    }
}

} // namespace
} // namespace vovud_ui_test
