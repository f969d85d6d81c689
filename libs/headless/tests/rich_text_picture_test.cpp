/*
 * Draws a Markdown reply with a mouse selection offscreen and judges the result by counting
 * pixels. The renderer comes first because the fixture's window is given a surface over its sprite
 * atlas. The kit callbacks are then set and the view redrawn, a drag makes the selection, and the
 * resulting scene goes to the renderer, whose pixels are read back. Each stage uses what the one
 * before left behind, so the order has to stay.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <rizu-linux/renderer/gl_atlas.hpp>
#include <rizu-linux/renderer/gl_renderer.hpp>
#include <rizu-linux/renderer/headless_surface.hpp>

#include "headless/components/code_block/code_block.hpp"
#include "renderer/png_image.hpp"
#include "rich_text_fixture.hpp"
#include "syntax/syntax_manager.hpp"

namespace rich_text_test {
namespace {

// The selection below is made by glyph index, so adding or removing text near the top moves where
// the drag starts and ends.
constexpr const char* sample = "# Release notes\n"
                               "\n"
                               "The **new** parser keeps *exact* offsets, see https://example.com/notes.\n"
                               "\n"
                               "- first item\n"
                               "- second item with `code`\n"
                               "\n"
                               "| Name | Value |\n"
                               "|------|------:|\n"
                               "| alpha | 1 |\n"
                               "| beta | 22 |\n"
                               "\n"
                               "```rust\n"
                               "fn main() {\n"
                               "    println!(\"hi\");\n"
                               "}\n"
                               "```\n"
                               "\n"
                               "> [!NOTE]\n"
                               "> An alert &amp; a note[^1]...\n"
                               "\n"
                               "Term\n"
                               ": The definition\n"
                               "\n"
                               "[^1]: The footnote.\n";

// Renders a reply with a selection through the real renderer on headless
// EGL; RICH_TEXT_PNG names a file to keep the picture in.
TEST(RichTextPicture, DrawsTheSelectionUnderCrispText)
{
    // A machine without headless EGL skips the test. Once a surface exists, failing to build the
    // renderer on it is a real failure.
    auto surface = rizu_linux::HeadlessSurface::create();
    if (!surface)
        GTEST_SKIP() << "no headless EGL: " << surface.error().to_string();
    auto gl = rizu_linux::GlRenderer::create(std::move(*surface));
    ASSERT_TRUE(gl) << gl.error().to_string();
    std::unique_ptr<rizu_linux::GlRenderer> renderer = std::move(*gl);

    constexpr std::uint32_t width = 520;
    constexpr std::uint32_t height = 560;
    // Declared after the renderer, so it is destroyed before it.
    RichFixture f(sample, width, height);
    // Painting in the window and drawing in the renderer must use the same atlas, since the scene
    // is built by one and drawn by the other.
    f.app->update([&](App& cx) {
        cx.window(f.handle.id)->set_surface(std::make_unique<rizu_linux::testing::AtlasSurface>(renderer->sprite_atlas()), cx);
    });
    f.kit.heading = shared_callback<RichTextComponentBox(HeadingLevel, Window&, App&)>(
        [](HeadingLevel, Window&, App&) -> RichTextComponentBox {
            StyleRefinement s;
            s.text.font_size = AbsoluteLength(Pixels(24));
            s.text.font_weight = FontWeight::bold();
            return std::make_unique<DivComponent>(s);
        });
    // The tag's span_layout is handed on to the code block, so the rendered code works with the
    // layout that copies of the tag share. A block without a syntax name looks its language up
    // with std::nullopt.
    f.kit.code_block = shared_callback<RichTextComponentBox(const CodeBlockTag&, SharedString, Window&, App&)>(
        [](const CodeBlockTag& tag, SharedString code, Window& w, App& a) -> RichTextComponentBox {
            auto language = syntax::languages_table(tag.syntax_name ? std::optional(tag.syntax_name->view()) : std::nullopt);
            StyleFns frame{std::in_place};
            frame->push_back([](StyleRefinement s) {
                s.background = Background(rgba_to_hsla(Rgba{0.95f, 0.95f, 0.97f, 1}));
                s.padding = {DefiniteLength(Pixels(8)), DefiniteLength(Pixels(8)), DefiniteLength(Pixels(8)),
                             DefiniteLength(Pixels(8))};
                return s;
            });
            return std::make_unique<ElementComponent>(
                headless::CodeBlock(code, language, tag.span_layout).style(std::move(frame)).render(w, a));
        });
    f.kit.table_head = shared_callback<RichTextComponentBox(Window&, App&)>([](Window&, App&) -> RichTextComponentBox {
        StyleRefinement s;
        s.display = Display::Flex;
        s.gap.width = DefiniteLength(Pixels(24));
        s.background = Background(rgba_to_hsla(Rgba{0.9f, 0.9f, 0.9f, 1}));
        return std::make_unique<DivComponent>(s);
    });
    // Inline code stays within its line, so this callback returns a text style to apply and not a
    // component of its own.
    f.kit.code_span = shared_callback<TextStyleRefinement(SharedString, Window&, App&)>(
        [](SharedString, Window&, App&) {
            TextStyleRefinement s;
            s.font_family = SharedString("Lilex");
            s.background_color = rgba_to_hsla(Rgba{0.9f, 0.9f, 0.9f, 1});
            return s;
        });
    // The callbacks were replaced after the fixture was built, so the root view is marked as
    // changed before drawing to have it render with them.
    f.app->update([&](App& cx) { cx.notify(f.root_view); });
    f.draw();

    // Select from the middle of the paragraph into the list.
    auto glyphs = f.glyphs();
    ASSERT_GT(glyphs.size(), 60u);
    // Both points are taken before the press, from the same drawn frame. The move carries the left
    // button, which makes it a drag and not a hover.
    auto from = f.glyph_center(20);
    auto to = f.glyph_center(100);
    f.press(from.x.value, from.y.value);
    f.move(to.x.value, to.y.value, MouseButton::left());
    f.release(to.x.value, to.y.value);
    ASSERT_TRUE(f.selection());

    const Scene& scene = f.scene();
    ASSERT_FALSE(scene.paths().empty());
    // The context must be current before any other renderer call, and the pixels can only be read
    // once the draw has succeeded.
    ASSERT_TRUE(renderer->make_current());
    ASSERT_TRUE(renderer->resize(width, height));
    renderer->set_background_appearance(WindowBackgroundAppearance::Opaque);
    renderer->mark_drawable();
    auto drawn = renderer->draw(scene);
    ASSERT_TRUE(drawn) << drawn.error().to_string();
    std::vector<std::uint8_t> pixels = renderer->read_pixels();
    // Four bytes a pixel gives 520 * 560 * 4 = 1164800. The loop below relies on this when it
    // steps by four and reads i + 2.
    ASSERT_EQ(pixels.size(), std::size_t{width} * height * 4);

    // Ink and highlight both show: dark text pixels and blue-tinted ones.
    std::size_t dark = 0;
    std::size_t tinted = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Widening to int keeps r + 20 from wrapping at 255. The fourth byte is not looked at.
        const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        if (r < 80 && g < 80 && b < 80)
            ++dark;
        // Blue has to lead red by more than 20, so greys never count. Nor does the code block
        // background: 0.95 and 0.97 come to about 242 and 247, a lead of only 5.
        if (b > r + 20 && b > 150)
            ++tinted;
    }
    // Low floors, about 0.17% of the 291200 pixels, so the test asks that ink and highlight are
    // present without fixing their exact shapes.
    EXPECT_GT(dark, 500u);
    EXPECT_GT(tinted, 500u);
    // The pixels are moved into the image, so this has to stay after the counting. With the
    // variable unset, nothing is written.
    if (const char* path = std::getenv("RICH_TEXT_PNG")) {
        EXPECT_TRUE(rizu_linux::testing::write_png(path, {width, height, std::move(pixels)}));
    }
}

} // namespace
} // namespace rich_text_test
