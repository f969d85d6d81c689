// The kit's controls in both looks, drawn by the real renderer with the
// embedded fonts and compared with their golden picture: buttons, a
// tooltip, status marks, dialog section texts and a toast.

#include <gtest/gtest.h>

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/components/tooltip/tooltip.hpp"
#include "icon_assets.hpp"
#include "golden_window.hpp"
#include "kit_fixture.hpp"
#include "renderer/atlas_surface.hpp"
#include "renderer/png_image.hpp"
#include "renderer/render_fixture.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "vovud-ui/components/async_status_icon/async_status_icon.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/toaster/toast.hpp"
#include "vovud-ui/components/window/window_root.hpp"
#include "vovud-ui/xinit.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// A row of vertically centred children. The gap is set on both axes, so it also holds between
// lines should the row wrap.
Div kit_row(float gap)
{
    Div d;
    d.style().display = Display::Flex;
    d.style().align_items = AlignItems::Center;
    d.style().gap.width = DefiniteLength(Pixels(gap));
    d.style().gap.height = DefiniteLength(Pixels(gap));
    return d;
}

// Builds one column with buttons, dialog texts, status marks and, if there is one, the toaster.
// The toaster is optional because the window is created, and may build its content, before the
// toaster entity exists.
AnyElement kit_showcase(Window& window, App& app, const std::optional<Entity<vovud_ui::Toaster>>& toaster)
{
    // The kit's root style is applied first, and the size, direction, gap and padding are set on
    // top of it.
    Div root = vovud_ui::root_style(Div(), window, app);
    root.style().size.width = Length(DefiniteLength::fraction(1));
    root.style().size.height = Length(DefiniteLength::fraction(1));
    root.style().display = Display::Flex;
    root.style().flex_direction = FlexDirection::Column;
    root.style().gap.height = DefiniteLength(Pixels(16));
    root.style().padding = {DefiniteLength(Pixels(16)), DefiniteLength(Pixels(16)), DefiniteLength(Pixels(16)),
                            DefiniteLength(Pixels(16))};

    Div buttons = kit_row(8);
    // This button gets a Div of its own because the tooltip needs an element with an id to hang
    // on. The other buttons go straight into the row.
    Div save;
    vovud_ui::child_button(save, std::move(vovud_ui::Button())
                                     .color_variant(theme::ColorVariant::Primary)
                                     .label("Save"));
    buttons.child(std::move(save)
                      .id("save-tip")
                      .tooltip([](Window&, App& cx) {
                          return AnyView::from(headless::Tooltip::text("Save the prompt", cx));
                      })
                      .into_any_element());
    vovud_ui::child_button(buttons, std::move(vovud_ui::Button()).variant(vovud_ui::ButtonVariant::Soft).label("Cancel"));
    vovud_ui::child_button(buttons, std::move(vovud_ui::Button()).color_variant(theme::ColorVariant::Danger).label("Delete"));
    vovud_ui::child_button(buttons, std::move(vovud_ui::Button()).variant(vovud_ui::ButtonVariant::Outline).label("Outline"));
    vovud_ui::child_button(buttons, std::move(vovud_ui::Button()).variant(vovud_ui::ButtonVariant::Plain).label("Plain"));
    // The last two buttons have an icon and no label: one ghost with a full radius in the primary
    // colour, one soft at size 1. They cover the icon-only layout beside the labelled variants.
    vovud_ui::child_button(buttons, std::move(vovud_ui::Button())
                                        .radius(theme::Radius::Full)
                                        .color_variant(theme::ColorVariant::Primary)
                                        .variant(vovud_ui::ButtonVariant::Ghost)
                                        .icon(tabler_icons::TablerIcon::Settings));
    vovud_ui::child_button(buttons, std::move(vovud_ui::Button())
                                        .size(1)
                                        .variant(vovud_ui::ButtonVariant::Soft)
                                        .icon(tabler_icons::TablerIcon::X));
    root.child(std::move(buttons).into_any_element());

    Div texts;
    texts.child(vovud_ui::dialog_top_section(Div(), app).child(SharedString("Delete message")).into_any_element());
    texts.child(vovud_ui::dialog_section(Div(), app)
                    .child(SharedString("Are you sure you want to delete the message?"))
                    .into_any_element());
    root.child(std::move(texts).into_any_element());

    Div marks = kit_row(8);
    marks.child(vovud_ui::AsyncStatusIcon{vovud_ui::AsyncStatus::Succeeded}.into_any_element());
    marks.child(vovud_ui::AsyncStatusIcon{vovud_ui::AsyncStatus::Errored}.into_any_element());
    marks.child(vovud_ui::AsyncStatusIcon{vovud_ui::AsyncStatus::Awaiting}.into_any_element());
    root.child(std::move(marks).into_any_element());
    // Added as the last child, after all the regular content of the column.
    if (toaster)
        root.child(AnyView::from(*toaster).into_any_element());
    return root.into_any_element();
}

// Draws the same content once per look and stacks both frames into one picture, so a single golden
// file covers the two looks. The whole setup is repeated in each pass, while the renderer and the
// pixel buffer are shared.
TEST(KitShowcase, MatchesItsGoldenImageInBothLooks)
{
    auto renderer = rizu_linux::testing::headless_renderer();
    const std::uint32_t width = 720, height = 260;
    std::vector<std::uint8_t> pixels;
    // The order fixes the picture: Radix Themes fills the upper half and Brisel UI the lower.
    // Swapping the two would no longer match the golden file.
    for (theme::ThemeVariant variant : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI}) {
        // A shared pointer to an optional, because the builder below is handed over before the
        // toaster is made. It reads the optional anew on each call and so picks up the toaster
        // once the update has filled it.
        auto toaster = std::make_shared<std::optional<Entity<vovud_ui::Toaster>>>();
        auto w = golden_window([toaster](Window& window, App& app) { return kit_showcase(window, app, *toaster); },
                               theme::Theme::create({.variant = variant}), width, height, *renderer);
        w.app->update([&](App& cx) {
            // The kit and its icons are set up before the toaster and the toast are created, and
            // before the frame that is captured.
            vovud_ui::init(cx);
            serve_kit_icons(cx);
            *toaster = cx.new_entity<vovud_ui::Toaster>([&] { return vovud_ui::Toaster(cx, headless::ToasterPosition::BottomRight); });
            auto toast = vovud_ui::Toast::create(cx);
            toast.update(cx, [](vovud_ui::Toast& t, auto&) { t.set_text("The settings were saved."); });
            (*toaster)->update(cx, [&](vovud_ui::Toaster& t, Context<vovud_ui::Toaster>& tcx) { t.add(toast, tcx); });
        });
        // The pointer starts far from the buttons and then moves onto Save, which begins at (16,
        // 16) inside the padding. Entering it this way starts a fresh hover for the tooltip.
        w.move(700, 250);
        w.move(30, 30);
        // Long enough a rest for the tooltip to show. All motion runs on the simulated clock, so
        // the toast and the tooltip stand at the same point in every run.
        w.advance(std::chrono::milliseconds(600));
        // Lets queued tasks finish, so the frame drawn next does not depend on work still waiting.
        w.dispatcher().run_until_parked();
        const Scene& scene = w.draw();
        // Adds this look's rows after those already in the buffer, which is why pixels lives
        // outside the loop.
        rizu_linux::testing::append_opaque_frame(*renderer, scene, width, height, pixels);
        // The handle goes before the window's application does.
        toaster->reset();
    }
    // Two frames of 260 rows make a picture 520 rows high. The buffer is moved into the image and
    // is not used afterwards.
    rizu_linux::testing::Image image{width, height * 2, std::move(pixels)};
    rizu_linux::testing::expect_matches_golden(image, "kit_showcase");
}

} // namespace
} // namespace vovud_ui_test
