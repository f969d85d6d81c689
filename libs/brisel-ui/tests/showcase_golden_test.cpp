/*
 * Builds one page of brisel controls, draws it in light and in dark mode, and compares the two
 * frames, stacked in one picture, with a stored image. brisel_showcase() makes the element tree;
 * the test puts it in one window per mode, moves the clock on between two draws and appends the
 * second frame's pixels to a shared buffer. One headless renderer serves both windows, and each
 * window gets a surface over that renderer's sprite atlas.
 */
#include <gtest/gtest.h>

#include "brisel-ui/components/button.hpp"
#include "brisel-ui/components/checkbox.hpp"
#include "brisel-ui/components/select_trigger.hpp"
#include "brisel-ui/components/text_field.hpp"
#include "embedded-fonts/embedded_fonts.hpp"
#include "kit_fixture.hpp"
#include "lucide-icons/lucide_icon.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "xstd/fx_hash.hpp"

// The brisel controls in light and dark mode, drawn by the real renderer
// with the embedded fonts and compared with their golden picture.
namespace brisel_ui_test {
namespace {

using namespace radix_themes_test;

AnyElement brisel_showcase(bool dark)
{
    Div root;
    root.style().display = Display::Flex;
    root.style().flex_direction = FlexDirection::Column;
    kit_common::set_gap(root.style(), 12);
    kit_common::set_padding(root.style(), 16);
    root.style().size.width = Length(DefiniteLength::fraction(1));
    root.style().size.height = Length(DefiniteLength::fraction(1));
    root.style().background = Background(dark ? hsla(0, 0, 0.1f, 1) : Hsla::white());
    root.style().text.font_family = SharedString::from_static("IBM Plex Sans");
    Div buttons;
    buttons.style().display = Display::Flex;
    buttons.style().align_items = AlignItems::Center;
    kit_common::set_gap(buttons.style(), 8);
    // The two arrays run in parallel and the loop below counts to a fixed 6, so a further variant
    // needs an entry in both and a higher limit.
    const headless::ButtonVariant kinds[] = {headless::ButtonVariant::Classic, headless::ButtonVariant::Solid,
                                             headless::ButtonVariant::Soft,    headless::ButtonVariant::Surface,
                                             headless::ButtonVariant::Outline, headless::ButtonVariant::Ghost};
    const char* names[] = {"Classic", "Solid", "Soft", "Surface", "Outline", "Ghost"};
    for (std::size_t i = 0; i < 6; ++i) {
        brisel_ui::Button b(ElementId(SharedString("variant"), i));
        b.appearance().variant = kinds[i];
        // Odd positions are Primary and even ones Muted: Classic (0) is Muted, Solid (1) Primary,
        // Soft (2) Muted. A variant is therefore pictured in one of the two colours, not both.
        b.appearance().color_variant = i % 2 ? theme::ColorVariant::Primary : theme::ColorVariant::Muted;
        buttons.child(std::move(b).child(Div().child(SharedString(names[i])).into_any_element()).into_any_element());
    }
    root.child(std::move(buttons));
    Div row;
    row.style().display = Display::Flex;
    row.style().align_items = AlignItems::Center;
    kit_common::set_gap(row.style(), 12);
    brisel_ui::SelectTrigger trigger(ElementId("trigger"));
    StyleRefinement wide;
    // Fixes the trigger at 180 pixels, so that its width in the picture does not follow from the
    // label.
    wide.size.width = Length(Pixels(180));
    (void)std::move(trigger.inner()).style(kit_common::refine_fn(wide));
    row.child(std::move(trigger).label(Div().child(SharedString("A rather long model name")).into_any_element()).into_any_element());
    for (int i = 0; i < 3; ++i) {
        brisel_ui::Checkbox box(ElementId(SharedString("check"), i));
        // The index is the size as well as part of the id: sizes 0, 1 and 2 appear once, and size
        // 0 is the unchecked one.
        box.appearance().size = static_cast<std::uint8_t>(i);
        box.appearance().color_variant = theme::ColorVariant::Primary;
        (void)std::move(box.inner()).checked(i == 0 ? headless::CheckboxState::Unchecked : headless::CheckboxState::Checked);
        row.child(std::move(box).into_any_element());
    }
    root.child(std::move(row));
    Div field_box;
    field_box.style().size.width = Length(Pixels(300));
    brisel_ui::TextField field(ElementId("field"));
    field.options().variant = brisel_ui::FieldVariant::Surface;
    field.input().default_value("Hello");
    field_box.child(std::move(field).into_any_element());
    root.child(std::move(field_box));
    return root.into_any_element();
}

TEST(BriselShowcase, MatchesItsGoldenImage)
{
    auto renderer = rizu_linux::testing::headless_renderer();
    const std::uint32_t width = 640, height = 200;
    std::vector<std::uint8_t> pixels;
    // Light is appended first and dark second, which makes light the upper half of the picture.
    for (bool dark : {false, true}) {
        KitWindow w([dark](Window&, App&) { return brisel_showcase(dark); },
                    theme::Theme::create({.variant = theme::ThemeVariant::BriselUI, .is_dark = dark}),
                    static_cast<float>(width), static_cast<float>(height), rizu_linux::testing::embedded_text_system(),
                    std::make_unique<rizu_linux::testing::AtlasSurface>(renderer->sprite_atlas()));
        // Done before the first draw, so that icon files are already served when the controls ask
        // for them.
        w.app->update([](App& cx) { rizu_image::serve_embedded_assets(cx, {lucide_icons::lucide_icon_files()}); });
        w.draw();
        // The frame before this is not pictured. Time-based changes it started get 200
        // milliseconds to move on, then the next frame is captured.
        w.dispatcher().advance_clock(std::chrono::milliseconds(200));
        const Scene& scene = w.draw();
        rizu_linux::testing::append_opaque_frame(*renderer, scene, width, height, pixels);
    }
    // Two frames of 640 x 200 pixels give one picture of 640 x 400.
    rizu_linux::testing::Image image{width, height * 2, std::move(pixels)};
    rizu_linux::testing::expect_matches_golden(image, "brisel_showcase");
}

} // namespace
} // namespace brisel_ui_test
