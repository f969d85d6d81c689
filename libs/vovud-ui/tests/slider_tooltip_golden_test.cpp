// The slider's value tooltip after a rest on its thumb, in both looks, light
// and dark, drawn by the real renderer with the embedded fonts.

#include <gtest/gtest.h>

#include "embedded-fonts/embedded_fonts.hpp"
#include "golden_window.hpp"
#include "kit_fixture.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/text_system.hpp"
#include "vovud-ui/components/slider/slider.hpp"
#include "vovud-ui/components/window/window_root.hpp"
#include "vovud-ui/xinit.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

// A 200-pixel slider at (20, 20) holding 0.7, on the window's background.
AnyElement slider_at_seven_tenths(Window& window, App& app)
{
    Div root;
    root.style().size.width = Length(DefiniteLength::fraction(1));
    root.style().size.height = Length(DefiniteLength::fraction(1));
    root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                            DefiniteLength(Pixels(20))};
    Div holder;
    holder.style().size.width = Length(Pixels(200));
    holder.child(std::move(vovud_ui::Slider(ElementId("temperature"))).default_value(0.7f).value_tooltip().into_any_element());
    root.child(std::move(holder));
    return vovud_ui::root_style(std::move(root), window, app).into_any_element();
}

TEST(KitSliderTooltip, MatchesItsGoldenImage)
{
    expect_themes_match_golden(
        "kit_slider_tooltip", 260, 80, [](theme::ThemeVariant, bool) { return slider_at_seven_tenths; },
        [](KitWindow& w) -> const Scene& {
            w.app->update([](App& cx) { vovud_ui::init(cx); });
            // The thumb sizes from the frame before; then rest on it.
            w.draw();
            w.move(250, 70);
            w.move(160, 26);
            w.advance(std::chrono::milliseconds(500));
            return w.draw();
        });
}

} // namespace
} // namespace vovud_ui_test
