// One message body with every kind of block and attachment, drawn by the
// real renderer with the embedded fonts in both looks, light and dark, and
// compared with its golden picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "brisel-ui/colors.hpp"
#include "icon_assets.hpp"
#include "kit-common/kit.hpp"
#include "kit-common/local_images.hpp"
#include "golden_window.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "syntax/syntax_manager.hpp"
#include "syntax/syntax_theme.hpp"
#include "vovud-ui/components/rich_text/rich_text.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// A 4 x 2 picture of eight colours.
constexpr char eight_colour_png[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x02\x08\x02\x00"
    "\x00\x00\xf0\xca\xea\x34\x00\x00\x00\x23\x49\x44\x41\x54\x78\x9c\x63\xb8\xa3\xa1\xf1\x61\x81\x9c\xc6\x02\x1b"
    "\xb9\x8a\x3b\x0c\x15\x36\x27\x7e\xfd\xfa\x25\x27\x27\xc7\xb0\x65\x0b\x00\x93\x7c\x0b\x7d\x48\xe7\x34\xd1\x00"
    "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

// The given address goes unescaped into the src of two img tags, so it must hold no double quote.
// The same picture appears once with the user's class and title photo.png and once with the
// assistant's class, and the embed between them names a PDF that this test never writes.
std::string fixture_markdown(const std::string& picture)
{
    // Blank lines close each block before the next begins. The two spaces before "1." and "2."
    // match the width of "- ", which nests the numbered list inside the second bullet.
    return "# Release notes\n\n"
           "## What changed\n\n"
           "A **bold** word, an *italic* one, ~~struck~~ text, `inline code` and a "
           "[link](https://example.com).\n\n"
           "- first item\n- second item\n  1. nested one\n  2. nested two\n\n"
           "> A quoted remark that is long enough to wrap onto a second line in this narrow window.\n\n"
           "| Model | Context | Price |\n|:------|:-------:|------:|\n| small | 8k | 1 |\n| large | 128k | 10 |\n\n"
           "```rust\nfn main() {\n    println!(\"hello\");\n}\n```\n\n"
           "### Attachments\n\n"
           "<img src=\"" + picture + "\" title=\"photo.png\" class=\"user-content\">\n\n"
           "<embed src=\"file:///tmp/report.pdf\" name=\"report.pdf\" class=\"user-content\">\n\n"
           "<img src=\"" + picture + "\" title=\"generated\" class=\"assistant-content\">\n";
}

// Draws four frames in loop order, first look light and dark, then second look light and dark, and
// appends them to one buffer. That order fixes each frame's place in the golden picture, so
// reordering the loops changes the result.
TEST(MessageBodyGolden, BothLooksLightAndDarkMatchTheirGoldenImage)
{
    // Pictures load only from the files folder: here, a folder of the test's own.
    const std::filesystem::path picture_folder =
        std::filesystem::temp_directory_path() / ("vovud-ui-golden-" + std::to_string(::getpid()));
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    std::filesystem::create_directories(picture_folder);
    const std::filesystem::path picture = picture_folder / "photo.png";
    // The data holds zero bytes, so its length comes from sizeof, less one for the literal's
    // closing zero. Binary mode keeps newline bytes as they are, and the temporary stream closes
    // the file at the end of this statement, before any window reads it.
    std::ofstream(picture, std::ios::binary).write(eight_colour_png, sizeof eight_colour_png - 1);
    // The path is absolute and brings its own leading slash, so the address starts with three
    // slashes.
    const std::string markdown = fixture_markdown("file://" + picture.string());

    auto renderer = rizu_linux::testing::headless_renderer();
    const std::uint32_t width = 520, height = 1120;
    // Grows by one frame per pass: 520 x 1120 pixels of 4 bytes, 2,329,600 bytes each.
    std::vector<std::uint8_t> pixels;
    for (theme::ThemeVariant look : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI})
        for (bool dark : {false, true}) {
            auto w = golden_window(
                [&markdown, &picture_folder, look, dark](Window&, App& app) {
                    // The build function can run again for the same app, so the guard does this
                    // setup once. It comes before the rich text is made, which needs these globals
                    // for its code block, icons and pictures.
                    if (!app.has_global<syntax::SyntaxManager>()) {
                        EXPECT_TRUE(syntax::SyntaxManager::init(app));
                        // The code theme of the mode, as the program picks it.
                        app.global_mut<syntax::SyntaxManager>().syntax_theme =
                            dark ? syntax::default_dark_syntax_theme() : syntax::default_light_syntax_theme();
                        serve_kit_icons(app);
                        app.set_global(kit_common::LocalImages(picture_folder));
                    }
                    const theme::Theme& t = theme::Theme::global(app);
                    Div root;
                    kit_common::set_padding(root.style(), 16);
                    // Full width and height let the background cover the whole frame, padding
                    // included.
                    root.style().size.width = Length(DefiniteLength::fraction(1));
                    root.style().size.height = Length(DefiniteLength::fraction(1));
                    root.style().background = Background(t.background());
                    root.style().text.color = look == theme::ThemeVariant::BriselUI
                                                  ? t.polychromy().base.foreground
                                                  : radix_themes::gray(t, 12);
                    root.style().text.font_family = SharedString::from_static("IBM Plex Sans");
                    root.child(vovud_ui::RichText::markdown("RichText", SharedString(markdown)).into_any_element());
                    return root.into_any_element();
                },
                theme::Theme::create({.variant = look, .is_dark = dark}), width, height, *renderer);
            w.draw();
            // The first draw's scene is dropped and only this one is kept. It is a reference, so
            // its pixels are taken before the window goes away at the end of the pass.
            const Scene& scene = w.draw();
            rizu_linux::testing::append_opaque_frame(*renderer, scene, width, height, pixels);
        }
    // Only after the last frame, since each window loads the picture from this folder.
    std::filesystem::remove_all(picture_folder);
    // The four pictures side by side: rows of each picture in turn.
    std::vector<std::uint8_t> row_major(pixels.size());
    const std::size_t row = std::size_t{width} * 4;
    // The source holds whole frames one after another, the target interleaves their rows. For y =
    // 1 and k = 2, source row 2 * 1120 + 1 = 2241 goes to target row slot 1 * 4 + 2 = 6, which is
    // byte 12,480 at 2080 bytes a row.
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t k = 0; k < 4; ++k)
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>((k * height + y) * row), row,
                        row_major.begin() + static_cast<std::ptrdiff_t>((y * 4 + k) * row));
    rizu_linux::testing::Image image{width * 4, height, std::move(row_major)};
    rizu_linux::testing::expect_matches_golden(image, "message_body");
}

// A message body of text alone on the look's background.
radix_themes_test::KitWindow::Build text_body(const std::string& markdown, theme::ThemeVariant look)
{
    // The markdown is captured by reference, so the caller's string must outlive the returned
    // function. No syntax manager, icons or picture folder are set up here, so this suits bodies
    // without code blocks or pictures.
    return [&markdown, look](Window&, App& app) {
        const theme::Theme& t = theme::Theme::global(app);
        Div root;
        kit_common::set_padding(root.style(), 16);
        root.style().size.width = Length(DefiniteLength::fraction(1));
        root.style().size.height = Length(DefiniteLength::fraction(1));
        root.style().background = Background(t.background());
        root.style().text.color =
            look == theme::ThemeVariant::BriselUI ? t.polychromy().base.foreground : radix_themes::gray(t, 12);
        root.style().text.font_family = SharedString::from_static("IBM Plex Sans");
        root.child(vovud_ui::RichText::markdown("RichText", SharedString(markdown)).into_any_element());
        return root.into_any_element();
    };
}

// A selection dragged from a paragraph into a table's head shows on the
// head's opaque background, in every look.
TEST(MessageBodyGolden, SelectionShowsOnTheTableHead)
{
    const std::string markdown =
        "Prices per model:\n\n| Model | Context | Price |\n|---|---|---|\n| small | 8k | 1 |\n";
    const std::uint32_t width = 420, height = 180;
    expect_themes_match_golden(
        "message_body_selection", width, height,
        [&markdown](theme::ThemeVariant look, bool) -> radix_themes_test::KitWindow::Build {
            // The light or dark flag is ignored because the body reads its colours from the app's
            // theme.
            return text_body(markdown, look);
        },
        [](radix_themes_test::KitWindow& w) -> const Scene& {
            // Lays the text out first, so that the press has something to land on.
            w.draw();
            // From the paragraph's second word to the head's last cell.
            w.press(60, 26);
            // The move carries the left button to count as a drag, and must come between the press
            // and the release.
            w.test_window->simulate_input(MouseMoveEvent{{Pixels(200), Pixels(76)}, MouseButton::left(), {}});
            w.release(200, 76);
            // Draws again so that the returned scene holds the finished selection.
            return w.draw();
        });
}

// A table in a column narrower than it: its cells keep their words and
// numbers whole and it runs past the column's edge, to be scrolled sideways.
TEST(MessageBodyGolden, ATableWiderThanItsColumnKeepsItsWordsWhole)
{
    const std::string markdown = "Results:\n| Item | Where | Price | Stock |\n|-|:-:|-:|-:|\n"
                                 "| Widget | Centre | 22.50 | 1,204 |\n| Gadget, large | North | 1,234.50 | 7 |\n";
    // With 16 pixels of padding on each side, 240 leaves the table a column of 208.
    const std::uint32_t width = 240, height = 200;
    expect_themes_match_golden(
        "message_body_narrow_table", width, height,
        [&markdown](theme::ThemeVariant look, bool) -> radix_themes_test::KitWindow::Build {
            return text_body(markdown, look);
        },
        [](radix_themes_test::KitWindow& w) -> const Scene& { return w.draw(); });
}

} // namespace
} // namespace vovud_ui_test
