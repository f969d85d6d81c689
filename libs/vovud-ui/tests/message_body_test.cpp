// The message body in a headless window, in both looks: what each markdown
// block looks like, the code block's copy button, and what lasts across a
// look switch.

#include <gtest/gtest.h>

#include <cmath>

#include "brisel-ui/colors.hpp"
#include "icon_assets.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "syntax/syntax_manager.hpp"
#include "headless/rich_text/markdown_to_rich_text.hpp"
#include "vovud-ui/components/rich_text/rich_text.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

constexpr theme::ThemeVariant both_looks[] = {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI};

KitWindow::Build message_body(std::string markdown, std::function<void(vovud_ui::RichText&)> setup = nullptr)
{
    return [markdown = std::move(markdown), setup](Window&, App& app) {
        if (!app.has_global<syntax::SyntaxManager>()) {
            EXPECT_TRUE(syntax::SyntaxManager::init(app));
            serve_kit_icons(app);
        }
        Div root;
        root.style().size.width = Length(Pixels(500));
        auto text = vovud_ui::RichText::markdown("RichText", SharedString(markdown));
        if (setup)
            setup(text);
        root.child(std::move(text).into_any_element());
        return root.into_any_element();
    };
}

theme::Theme theme_of(theme::ThemeVariant variant) { return theme::Theme::create({.variant = variant}); }

// Glyph tops, top to bottom, one per line (the leftmost glyph of each).
std::vector<float> line_tops(KitWindow& w)
{
    std::vector<float> tops;
    for (const auto& g : w.glyphs())
        if (std::find(tops.begin(), tops.end(), top(g.bounds)) == tops.end())
            tops.push_back(top(g.bounds));
    std::sort(tops.begin(), tops.end());
    return tops;
}

// The rightmost sprite that is no glyph: glyphs of the test text system are
// 10 pixels high.
std::optional<MonochromeSprite> copy_icon(KitWindow& w)
{
    std::optional<MonochromeSprite> icon;
    for (const auto& s : w.glyphs())
        if (height(s.bounds) != 10 && (!icon || left(s.bounds) > left(icon->bounds)))
            icon = s;
    return icon;
}

TEST(MessageBody, HeadingsAreSizedByLevelInEachLook)
{
    const char* headings = "# a\n\n## a\n\n### a\n\n#### a\n\n##### a\n\n###### a\n";
    for (theme::ThemeVariant look : both_looks) {
        SCOPED_TRACE(theme::display_name(look));
        KitWindow w(message_body(headings), theme_of(look));
        // Line height and space below of each level: the first look's type
        // steps 5, 5, 4, 4, 3, 3; the second look's rem sizes at the default
        // line height, with half a rem below.
        std::vector<float> lines;
        float below = 0;
        if (look == theme::ThemeVariant::RadixThemes) {
            lines = {28, 28, 26, 26, 24, 24};
        } else {
            for (float rems : {2.0f, 1.75f, 1.5f, 1.25f, 1.0f, 0.875f})
                lines.push_back(16 * rems * 1.618034f);
            below = 8;
        }
        const std::vector<float> tops = line_tops(w);
        ASSERT_EQ(tops.size(), 6u);
        // Glyphs sit centred in their line, blocks 1 rem apart.
        for (std::size_t i = 0; i + 1 < 6; ++i)
            EXPECT_NEAR(tops[i + 1] - tops[i], (lines[i] + lines[i + 1]) / 2 + below + 16, 1.0) << "level " << i + 1;
    }
}

TEST(MessageBody, QuotesTablesLinksAndCodeBlocksInEachLook)
{
    const char* markdown = "> Quote\n\n[link](https://example.com)\n\n"
                           "| a | b | c |\n|---|---|---|\n| 1 | 2 | 3 |\n| 4 | 5 | 6 |\n\n"
                           "```nosuchlang\nlet x = 1;\n```\n";
    for (theme::ThemeVariant look : both_looks) {
        SCOPED_TRACE(theme::display_name(look));
        KitWindow w(message_body(markdown), theme_of(look));
        w.move(590, 390);
        const theme::Theme& t = w.theme();
        const bool radix = look == theme::ThemeVariant::RadixThemes;
        const Hsla line = radix ? radix_themes::gray(t, 3) : brisel_ui::solid(t, theme::ColorVariant::Muted, 6);
        const Hsla head = radix ? radix_themes::gray(t, 2) : brisel_ui::solid(t, theme::ColorVariant::Muted, 3);

        // The block quote: a left border, then the padding before the text.
        std::optional<Quad> quote;
        for (const Quad& q : w.scene().quads())
            if (q.border_widths.left.value > 0 && q.border_widths.right.value == 0)
                quote = q;
        ASSERT_TRUE(quote);
        const float border = radix ? 4 : 2;
        const float padding = radix ? 12 : 16;
        EXPECT_EQ(quote->border_widths.left.value, border);
        EXPECT_TRUE(near(quote->border_color, radix ? radix_themes::scale_of(t, std::nullopt, theme::ColorVariant::Primary).alpha(6)
                                                    : brisel_ui::solid(t, theme::ColorVariant::Muted, 6)));
        float text_left = 1e9f;
        for (const auto& g : w.glyphs())
            if (top(g.bounds) < top(quote->bounds) + height(quote->bounds))
                text_left = std::min(text_left, left(g.bounds));
        EXPECT_EQ(text_left, left(quote->bounds) + border + padding);

        // The link: its look's colour and underline.
        ASSERT_EQ(w.scene().underlines().size(), 1u);
        const Hsla underline = radix ? radix_themes::scale_of(t, std::nullopt, theme::ColorVariant::Primary)
                                           .alpha(5)
                                           .blend(radix_themes::gray_alpha(t, 6))
                                     : brisel_ui::solid(t, theme::ColorVariant::Primary, 5)
                                           .blend(brisel_ui::alpha(t, theme::ColorVariant::Muted, 6));
        EXPECT_TRUE(near(w.scene().underlines()[0].color, underline));

        // The table: a frame, then lines under every row but the last and
        // after every column but the last.
        std::optional<Quad> frame;
        int row_lines = 0;
        int column_lines = 0;
        for (const Quad& q : w.scene().quads()) {
            const auto& b = q.border_widths;
            if (!near(q.border_color, line))
                continue;
            if (b.top.value == 1 && b.left.value == 1 && b.right.value == 1 && b.bottom.value == 1)
                frame = q;
            else if (b.bottom.value == 1 && b.right.value == 0)
                ++row_lines;
            else if (b.right.value == 1 && b.bottom.value == 0)
                ++column_lines;
        }
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->corner_radii.top_left.value, 4.0f);
        EXPECT_EQ(row_lines, 2) << "under the head and the first row";
        EXPECT_EQ(column_lines, 6) << "after the first two of three columns, in three rows";
        EXPECT_EQ(w.quads_of(head).size(), radix ? 1u : 2u) << "the head (and the second look's code frame)";

        // The code block: its frame, a header naming the unknown language
        // "Plain" at the left with the copy button at the right.
        auto icon = copy_icon(w);
        ASSERT_TRUE(icon);
        float frame_top = 0;
        if (radix) {
            auto rings = w.shadows_of(radix_themes::gray_alpha(t, 5));
            ASSERT_EQ(rings.size(), 1u);
            EXPECT_EQ(rings[0].element_corner_radii.top_left.value, 6.0f);
            frame_top = top(rings[0].element_bounds);
        } else {
            const Hsla outline = t.polychromy().variant_outline_color(theme::ColorVariant::Muted);
            std::optional<Quad> code_frame;
            for (const Quad& q : w.scene().quads())
                if (q.border_widths.top.value == 1 && near(q.border_color, outline) && top(q.bounds) > top(frame->bounds))
                    code_frame = q;
            ASSERT_TRUE(code_frame);
            EXPECT_EQ(code_frame->corner_radii.top_left.value, 16.0f);
            EXPECT_EQ(code_frame->corner_superellipse, 0.5f);
            frame_top = top(code_frame->bounds);
        }
        EXPECT_EQ(frame_top - (top(frame->bounds) + height(frame->bounds)), 16.0f);
        int label = 0;
        float label_right = 0;
        for (const auto& g : w.glyphs())
            if (height(g.bounds) == 10 &&
                std::abs(top(g.bounds) + height(g.bounds) / 2 - (top(icon->bounds) + height(icon->bounds) / 2)) < 4) {
                ++label;
                label_right = std::max(label_right, left(g.bounds) + width(g.bounds));
            }
        EXPECT_EQ(label, 5) << "\"Plain\"";
        EXPECT_LT(label_right, left(icon->bounds));
        EXPECT_EQ(width(icon->bounds), height(icon->bounds)) << "the icon keeps its proportions";
        w.click(left(icon->bounds) + width(icon->bounds) / 2, top(icon->bounds) + height(icon->bounds) / 2);
        EXPECT_EQ(w.clipboard(), std::optional<std::string>("let x = 1;"));
    }
}

// In a narrow column a table's cells keep their words and numbers whole:
// each column is as wide as its longest word, the rows line up, and a table
// wider than its place scrolls sideways under a horizontal wheel.
TEST(MessageBody, TableColumnsHoldTheirLongestWordsAndScrollSideways)
{
    const char* markdown = "Results:\n| Item | Where | Price |\n|-|:-:|-:|\n| Widget | Centre | 22.50 |\n"
                           "| A | B | 1,234.50 |\n";
    for (theme::ThemeVariant look : both_looks) {
        SCOPED_TRACE(theme::display_name(look));
        KitWindow w(
            [markdown](Window&, App& app) {
                if (!app.has_global<syntax::SyntaxManager>()) {
                    EXPECT_TRUE(syntax::SyntaxManager::init(app));
                }
                Div root;
                root.style().size.width = Length(Pixels(160));
                root.child(vovud_ui::RichText::markdown("RichText", SharedString(markdown)).into_any_element());
                return root.into_any_element();
            },
            theme_of(look));
        // "Results:", the head and two rows: one line each, no cell broken.
        const std::vector<float> tops = line_tops(w);
        ASSERT_EQ(tops.size(), 4u);
        // The left edges of a row's glyphs, left to right.
        auto row_glyphs = [&](float row_top) {
            std::vector<float> lefts;
            for (const auto& g : w.glyphs())
                if (top(g.bounds) == row_top)
                    lefts.push_back(left(g.bounds));
            std::sort(lefts.begin(), lefts.end());
            return lefts;
        };
        // Column lines (a cell's right border) stand at the same places in
        // the head and both rows.
        std::vector<std::vector<float>> lines_by_row(3);
        for (const Quad& q : w.scene().quads()) {
            if (q.border_widths.right.value != 1 || q.border_widths.left.value != 0)
                continue;
            for (std::size_t r = 0; r < 3; ++r)
                if (top(q.bounds) <= tops[r + 1] && tops[r + 1] < top(q.bounds) + height(q.bounds))
                    lines_by_row[r].push_back(left(q.bounds) + width(q.bounds));
        }
        for (auto& lines : lines_by_row)
            std::sort(lines.begin(), lines.end());
        ASSERT_EQ(lines_by_row[0].size(), 2u);
        EXPECT_EQ(lines_by_row[0], lines_by_row[1]);
        EXPECT_EQ(lines_by_row[0], lines_by_row[2]);
        // "Widget" ends inside its own column.
        ASSERT_GE(row_glyphs(tops[2]).size(), 6u);
        EXPECT_LT(row_glyphs(tops[2])[5], lines_by_row[1][0]);
        // Wider than its 160 pixels: the number's last digits lie past them
        // (and are clipped) until a horizontal wheel scrolls them in.
        const std::vector<float> before = row_glyphs(tops[3]);
        EXPECT_LT(before.size(), std::string("AB1,234.50").size());
        ScrollWheelEvent wheel;
        wheel.position = {Pixels(20), Pixels(tops[2])};
        wheel.delta = ScrollDelta::pixels({Pixels(-200), Pixels(0)});
        w.test_window->simulate_input(std::move(wheel));
        w.draw();
        const std::vector<float> after = row_glyphs(tops[3]);
        ASSERT_GE(after.size(), std::string("1,234.50").size());
        EXPECT_LT(after.back(), 160);
        EXPECT_GT(after.back(), before.back());
        EXPECT_EQ(line_tops(w), tops) << "the wheel moved the table only sideways";
    }
}

// A picture that cannot be shown (here, one outside the files folder)
// leaves its alt text in its place; one without alt text leaves nothing.
TEST(MessageBody, APictureThatCannotLoadShowsItsAltText)
{
    for (theme::ThemeVariant look : both_looks) {
        SCOPED_TRACE(theme::display_name(look));
        KitWindow w(message_body("![A cat sitting](file:///nonexistent/cat.png)\n"), theme_of(look));
        w.draw();
        EXPECT_EQ(w.glyphs().size(), std::string("Acatsitting").size());
        KitWindow bare(message_body("![](file:///nonexistent/cat.png)\n"), theme_of(look));
        bare.draw();
        EXPECT_TRUE(bare.glyphs().empty());
    }
}

TEST(MessageBody, AThematicBreakDrawsNothing)
{
    for (theme::ThemeVariant look : both_looks) {
        SCOPED_TRACE(theme::display_name(look));
        KitWindow with(message_body("First.\n\n---\n\nSecond.\n"), theme_of(look));
        KitWindow without(message_body("First.\n\nSecond.\n"), theme_of(look));
        EXPECT_EQ(line_tops(with), line_tops(without));
        EXPECT_EQ(with.scene().quads().size(), without.scene().quads().size());
    }
}

TEST(MessageBody, AnEmptyTextShowsAnEmptyRoot)
{
    for (theme::ThemeVariant look : both_looks) {
        KitWindow w(message_body(""), theme_of(look));
        EXPECT_TRUE(w.glyphs().empty());
        EXPECT_TRUE(w.scene().quads().empty());
    }
}

TEST(MessageBody, SelectionLastsAcrossALookSwitchAndTakesTheLooksColour)
{
    KitWindow w(message_body("Some words to select.\n"));
    const float y = line_tops(w)[0] + 5;
    w.press(1, y);
    w.test_window->simulate_input(MouseMoveEvent{{Pixels(95), Pixels(y)}, MouseButton::left(), {}});
    w.release(95, y);
    auto selection_paths = [&](Hsla color) {
        int n = 0;
        for (const auto& p : w.scene().paths())
            if (near(p.fill.color, color))
                ++n;
        return n;
    };
    const Hsla radix = radix_themes::scale_of(w.theme(), std::nullopt, theme::ColorVariant::Primary).alpha(5);
    EXPECT_EQ(selection_paths(radix), 1);

    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    EXPECT_EQ(selection_paths(brisel_ui::alpha(w.theme(), theme::ColorVariant::Primary, 5)), 1);
    EXPECT_EQ(selection_paths(radix), 0);
}

TEST(MessageBody, WithoutSelectableAPressSelectsNothing)
{
    for (bool selectable : {false, true}) {
        KitWindow w(message_body("Some words to select.\n", [selectable](vovud_ui::RichText& text) {
            text.selectable = selectable;
        }));
        const float y = line_tops(w)[0] + 5;
        w.press(1, y);
        w.test_window->simulate_input(MouseMoveEvent{{Pixels(95), Pixels(y)}, MouseButton::left(), {}});
        w.release(95, y);
        EXPECT_EQ(w.scene().paths().size(), selectable ? 1u : 0u);
    }
}

TEST(MessageBody, ARootStyleRefinesOnlyWhatItSets)
{
    // The welcome box: a narrow root whose blocks are 1 pixel apart.
    KitWindow w(message_body("First.\n\nSecond.\n", [](vovud_ui::RichText& text) {
        text.root_style = std::make_shared<const std::function<StyleRefinement(StyleRefinement)>>(
            [](StyleRefinement style) {
                style.gap.height = DefiniteLength(Pixels(1));
                style.background = Background(hsla(0, 1, 0.5f, 1));
                return style;
            });
    }));
    auto roots = w.quads_of(hsla(0, 1, 0.5f, 1));
    ASSERT_EQ(roots.size(), 1u);
    const std::vector<float> tops = line_tops(w);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NEAR(tops[1] - tops[0], 16 * 1.618034f + 1, 1.0) << "still a column, with the caller's gap";
}

TEST(MessageBody, ACallersRendererCarriesTheTextAsAReplyStreamsIn)
{
    using headless::rich_text::RichTextRenderer;
    auto renderer = std::make_shared<std::optional<Entity<RichTextRenderer>>>();
    KitWindow w([renderer](Window& window, App& app) {
        if (!*renderer)
            *renderer = headless::rich_text::use_rich_text_renderer(ElementId("reply"), window, app);
        Div root;
        root.style().size.width = Length(Pixels(500));
        root.child(vovud_ui::RichText::markdown("RichText", "One.").renderer(**renderer).into_any_element());
        return root.into_any_element();
    });
    EXPECT_EQ(line_tops(w).size(), 1u);
    // The markdown given to the builder is only the first text; later text
    // arrives through the renderer, in either look.
    w.app->update(**renderer, [](RichTextRenderer& r, RichTextRenderer::Cx&) {
        r.set_rich_text(SharedString("One.\n\nTwo."), headless::rich_text::markdown_to_rich_text("One.\n\nTwo."));
    });
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    EXPECT_EQ(line_tops(w).size(), 2u);
}

} // namespace
} // namespace vovud_ui_test
