/*
 * Renders Markdown through RichText in a column of fixed width and measures the resulting scene.
 * Text is found by glyph position, tables and quotes by their border widths, the code block by its
 * shadow and pictures as polychrome sprites. Nothing is looked up by id, so a change in how a
 * block is drawn can make a search miss it. Code blocks and pictures each rely on an app global,
 * which the window builders set up before the text is created.
 */
#include <gtest/gtest.h>

#include "kit-common/local_images.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/rich_text.hpp"
#include "rizu/elements/rem_size.hpp"
#include "syntax/syntax_manager.hpp"

namespace radix_themes_test {
namespace {

// The tests depend on this order of blocks: heading, paragraph, rule, paragraph, heading, table
// with a head and two rows, code. Adding or moving a block changes the distances and counts they
// expect.
const char* const sample_markdown = "# Big\n\nFirst.\n\n---\n\nSecond.\n\n### Mid\n\n"
                                    "| a | b |\n|---|--:|\n| 1 | 2 |\n| 3 | 4 |\n\n"
                                    "```rust\nfn main() {}\n```\n";

KitWindow::Build rich_text_of(const char* markdown)
{
    // Only the pointer is captured, so the text must outlive the window; a string literal does.
    return [markdown](Window&, App& app) {
        // The builder runs again for later frames, but the manager is created once per app.
        if (!app.has_global<syntax::SyntaxManager>()) {
            // An ASSERT can't be used here, because it returns void from the enclosing function
            // and this lambda returns an element.
            EXPECT_TRUE(syntax::SyntaxManager::init(app));
        }
        Div root;
        root.style().size.width = Length(Pixels(400));
        radix_themes::RichText text(ElementId("text"));
        text.inner().markdown(SharedString(markdown));
        root.child(std::move(text).into_any_element());
        return root.into_any_element();
    };
}

// The first glyph at or below `y`, at the left edge of its block.
std::optional<MonochromeSprite> first_glyph_below(KitWindow& w, float y, float x = 0)
{
    // The comparison with x is exact, which picks the glyph that starts a line and skips the rest
    // of it. Among those the smallest top wins, whatever order the sprites were drawn in.
    std::optional<MonochromeSprite> best;
    for (const auto& g : w.scene().monochrome_sprites())
        if (top(g.bounds) >= y && left(g.bounds) == x && (!best || top(g.bounds) < top(best->bounds)))
            best = g;
    return best;
}

TEST(RadixRichText, GapsHeadingsTableBordersAndTheCodeBlock)
{
    KitWindow w(rich_text_of(sample_markdown));
    // Parks the pointer to the right of the 400-pixel column, so no hover state affects the
    // drawing.
    w.move(590, 390);
    const theme::Theme& t = w.theme();

    // Glyphs of the test text system sit (line height - 14) / 2 into their
    // line; blocks are 16 pixels apart.
    auto big = first_glyph_below(w, 0);
    // The search includes y itself, so 1 is added to move past the glyph just found.
    auto first = first_glyph_below(w, top(big->bounds) + 1);
    auto second = first_glyph_below(w, top(first->bounds) + 1);
    auto mid = first_glyph_below(w, top(second->bounds) + 1);
    ASSERT_TRUE(big && first && second && mid);
    // (28 - 14) / 2 = 7.
    EXPECT_EQ(top(big->bounds), 7.0f) << "a first-level heading's 28-pixel line";
    // 21 is the rest of the heading's 28-pixel line below the glyph's top, 16 the gap, and 6 = (26
    // - 14) / 2 the offset into the paragraph's 26-pixel line.
    EXPECT_EQ(top(first->bounds) - top(big->bounds), 21.0f + 16 + 6);
    // Both glyphs sit equally deep in their lines, so the distance is one whole line plus the gap.
    // A rule that took up space would add to it.
    EXPECT_EQ(top(second->bounds) - top(first->bounds), 26.0f + 16) << "two paragraphs 1 rem apart, the rule between them drawing nothing";
    EXPECT_EQ(top(mid->bounds) - top(second->bounds), 20.0f + 16 + 6) << "a third-level heading's 26-pixel line";
    const Hsla accent = radix_themes::scale_of(t, std::nullopt, theme::ColorVariant::Primary).alpha(11);
    EXPECT_TRUE(near(big->color, accent));
    EXPECT_TRUE(near(mid->color, accent));
    EXPECT_FALSE(near(first->color, accent));

    // The table: a frame, then lines only between rows and between columns.
    std::optional<Quad> frame;
    // Lines are told apart by which borders a quad has: all four for the frame, only the bottom
    // one for a row, the right without the bottom for a column. The limit of 300 keeps quads
    // further down the column out of the row count.
    int row_lines = 0;
    int column_lines = 0;
    for (const Quad& q : w.scene().quads()) {
        const auto& b = q.border_widths;
        if (b.top.value == 1 && b.left.value == 1 && b.right.value == 1 && b.bottom.value == 1)
            frame = q;
        else if (b.bottom.value == 1 && b.right.value == 0 && b.top.value == 0 && top(q.bounds) < 300)
            ++row_lines;
        else if (b.right.value == 1 && b.bottom.value == 0)
            ++column_lines;
    }
    ASSERT_TRUE(frame);
    EXPECT_TRUE(near(frame->border_color, radix_themes::gray(t, 3)));
    EXPECT_EQ(frame->corner_radii.top_left.value, 4.0f);
    // The heading's glyph sits 6 into its 26-pixel line, which leaves 20 below its top, followed
    // by the usual gap.
    EXPECT_EQ(top(frame->bounds) - top(mid->bounds), 20.0f + 16);
    EXPECT_EQ(row_lines, 2) << "under the head and the first row, not the last";
    EXPECT_EQ(column_lines, 3) << "after the first column of each of three rows";
    EXPECT_EQ(w.quads_of(radix_themes::gray(t, 2)).size(), 1u) << "the head's background";

    // The code block, 1 rem below the table, copies exactly its code.
    auto rings = w.shadows_of(radix_themes::gray_alpha(t, 5));
    ASSERT_EQ(rings.size(), 1u);
    // Measured from the box that casts the shadow, since the shadow's own extent could differ from
    // it.
    EXPECT_EQ(top(rings[0].element_bounds) - (top(frame->bounds) + height(frame->bounds)), 16.0f);
    // The copy icon is drawn as a monochrome sprite like the glyphs, and is recognised by its
    // width of 15.
    std::optional<MonochromeSprite> icon;
    for (const auto& g : w.scene().monochrome_sprites())
        if (width(g.bounds) == 15)
            icon = g;
    ASSERT_TRUE(icon);
    // 7 pixels in from each edge is about the middle of the 15-pixel icon.
    w.click(left(icon->bounds) + 7, top(icon->bounds) + 7);
    // The line break before the closing fence is not part of what is copied.
    EXPECT_EQ(w.clipboard(), std::optional<std::string>("fn main() {}"));
}

// One image paragraph in a column of `width` pixels.
KitWindow::Build image_in_column(std::string markdown, float width)
{
    // The string is moved into the closure, because callers pass temporaries that are gone by the
    // time the window draws.
    return [markdown = std::move(markdown), width](Window&, App& app) {
        // Pictures load only from the files folder: here, the fixtures.
        if (!app.has_global<kit_common::LocalImages>())
            app.set_global(kit_common::LocalImages(VOVUD_TEST_FIXTURES));
        Div root;
        root.style().size.width = Length(Pixels(width));
        radix_themes::RichText text(ElementId("text"));
        text.inner().markdown(SharedString(markdown));
        root.child(std::move(text).into_any_element());
        return root.into_any_element();
    };
}

TEST(RadixRichText, ImagesTakeSixtyPercentWithinTwoToFourHundredPixelsAndRoundedCorners)
{
    // The address points into the same folder that the builder registers as the root for local
    // pictures; a file elsewhere would not load.
    const std::string picture = std::string("file://") + VOVUD_TEST_FIXTURES + "/red_2x2.png";
    struct Case {
        float column;
        float frame;
    };
    // 60 % of 500 is 300; of 200, 120 is raised to 200; of 1000, 600 is cut to 400.
    for (Case c : {Case{500, 300}, Case{200, 200}, Case{1000, 400}}) {
        // The window is 1100 wide so that the widest column, 1000, fits into it.
        KitWindow w(image_in_column("![red](" + picture + ")\n", c.column), theme::Theme::create({}), 1100, 600);
        w.draw();
        const auto& sprites = w.scene().polychrome_sprites();
        ASSERT_EQ(sprites.size(), 1u) << "column " << c.column;
        EXPECT_EQ(width(sprites[0].bounds), c.frame) << "column " << c.column;
        EXPECT_EQ(sprites[0].corner_radii.top_left.value, 6.0f) << "radius step 3 at Medium";
    }
    // An address that cannot be read draws nothing, and the text goes on.
    KitWindow missing(image_in_column("![gone](file:///no/such/picture.png)\n\nAfter.\n", 500));
    EXPECT_TRUE(missing.scene().polychrome_sprites().empty());
    EXPECT_FALSE(missing.glyphs().empty());
}

TEST(RadixRichText, TheBlockQuoteRuleAndPaddingFollowTheRemSize)
{
    struct Case {
        float rem;
        float rule;
        float padding;
    };
    // Rule max(4, rem / 4); padding min(24, max(12, rem / 2)).
    for (Case c : {Case{16, 4, 12}, Case{32, 8, 16}, Case{64, 16, 24}}) {
        // At rem 16 the rule is 16 / 4 = 4 and the padding 8, raised to 12. At 32 they are 8 and
        // 16, within the limits. At 64 the rule is 16 and the padding 32, cut to 24.
        KitWindow w([rem = c.rem](Window&, App&) {
            Div root;
            root.style().size.width = Length(Pixels(400));
            radix_themes::RichText text(ElementId("text"));
            text.inner().markdown(SharedString("> Quoted\n"));
            root.child(std::move(text).into_any_element());
            return AnyElement::from(WithRemSize(Pixels(rem), root.into_any_element()));
        });
        // A quote is the quad with a left border and no top border; the text has no other block
        // that could match.
        std::optional<Quad> quote;
        for (const Quad& q : w.scene().quads())
            if (q.border_widths.left.value > 0 && q.border_widths.top.value == 0)
                quote = q;
        ASSERT_TRUE(quote) << "rem " << c.rem;
        EXPECT_EQ(quote->border_widths.left.value, c.rule) << "rem " << c.rem;
        // The glyph must start at exactly this x, so a wrong padding leaves the optional empty. At
        // rem 32 that is 8 + 16 = 24 pixels right of the quote's edge.
        const auto glyph = first_glyph_below(w, top(quote->bounds), left(quote->bounds) + c.rule + c.padding);
        EXPECT_TRUE(glyph) << "the text starts after the rule and the padding, rem " << c.rem;
    }
}

} // namespace
} // namespace radix_themes_test

