/*
 * Renders a short Rust snippet as a code block, checks the frame, the header and the code area,
 * then clicks the copy icon and compares the clipboard with the source.
 */
#include <gtest/gtest.h>

#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "radix-themes/components/code_block.hpp"
#include "syntax/syntax_manager.hpp"

namespace radix_themes_test {
namespace {

const char* const sample_code = "fn main() {\n    println!(\"hi\");\n}";

KitWindow::Build one_code_block(SpanLayout layout)
{
    return [layout](Window& window, App& app) {
        // The build runs at each draw but the global lives in the app, so it is set up only once.
        // EXPECT is used because ASSERT needs a function returning void.
        if (!app.has_global<syntax::SyntaxManager>()) {
            EXPECT_TRUE(syntax::SyntaxManager::init(app));
        }
        Div root;
        root.style().size.width = Length(Pixels(400));
        root.child(radix_themes::code_block(ElementId("code"), SharedString(sample_code), syntax::Language::Rust,
                                            layout, {}, window, app));
        return root.into_any_element();
    };
}

TEST(RadixCodeBlock, FrameHeaderCodeAreaAndTheCopyButton)
{
    // The state is shared through a pointer, so each redraw is handed the same layout object.
    SpanLayout layout{std::make_shared<SpanLayoutState>()};
    KitWindow w(one_code_block(layout));
    w.move(590, 390);
    const theme::Theme& t = w.theme();
    const radix_themes::Scale g = radix_themes::gray_scale(t);

    auto rings = w.shadows_of(g.alpha(5));
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].inset, 1u);
    EXPECT_EQ(rings[0].element_corner_radii.top_left.value, 6.0f) << "Medium on the 6-pixel step";
    auto code_area = w.quads_of(g.alpha(2));
    ASSERT_EQ(code_area.size(), 1u);
    // Square at the top, where the header adjoins it, and rounded at the bottom to match the
    // frame's 6 pixels.
    EXPECT_EQ(code_area[0].corner_radii.top_left.value, 0.0f);
    EXPECT_EQ(code_area[0].corner_radii.bottom_left.value, 6.0f);

    // The copy icon is told apart from the glyph sprites by its width of 15.
    std::optional<MonochromeSprite> icon;
    for (const auto& s : w.scene().monochrome_sprites())
        if (width(s.bounds) == 15)
            icon = s;
    ASSERT_TRUE(icon) << "the copy icon";
    // The header row, 8 pixels of padding above and below, sits over the code.
    EXPECT_GE(top(icon->bounds), 8.0f);
    EXPECT_GE(top(code_area[0].bounds) - (top(icon->bounds) + 15), 8.0f);
    // An offset of 7 lands near the middle of the 15-pixel icon.
    const float x = left(icon->bounds) + 7;
    const float y = top(icon->bounds) + 7;
    w.move(x, y);
    EXPECT_EQ(w.surface->cursor, CursorStyle::PointingHand);
    w.click(x, y);
    EXPECT_EQ(w.clipboard(), std::optional<std::string>(sample_code));
}

} // namespace
} // namespace radix_themes_test
