// Tooltips with the kit's style installed: shown after the framework's
// rest, in the colours and corners of the look in force, on one line.

#include <gtest/gtest.h>

#include <rizu/interactivity/interactive_element.hpp>

#include "headless/components/tooltip/tooltip.hpp"
#include "brisel-ui/colors.hpp"
#include "kit_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/xinit.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

KitWindow::Build tooltip_target()
{
    return [](Window&, App&) {
        Div target;
        target.style().size.width = Length(Pixels(100));
        target.style().size.height = Length(Pixels(40));
        return std::move(target)
            .id("target")
            .tooltip([](Window&, App& cx) {
                return AnyView::from(headless::Tooltip::text("A rather long tooltip that stays on one line", cx));
            })
            .into_any_element();
    };
}

// The painted tooltip box: the quad filled with `fill`.
std::optional<Quad> tooltip_quad(KitWindow& w, Hsla fill)
{
    auto found = w.quads_of(fill);
    if (found.empty())
        return std::nullopt;
    return found.back();
}

TEST(KitTooltip, ShowsAfterTheRestInEachLooksColoursAndCornersOnOneLine)
{
    KitWindow w(tooltip_target());
    w.app->update([](App& cx) { vovud_ui::init(cx); });
    w.move(500, 350);
    w.move(20, 20);
    EXPECT_FALSE(tooltip_quad(w, radix_themes::gray(w.theme(), 12)));
    w.advance(std::chrono::milliseconds(500));
    w.dispatcher().run_until_parked();
    w.draw();

    auto radix = tooltip_quad(w, radix_themes::gray(w.theme(), 12));
    ASSERT_TRUE(radix);
    EXPECT_EQ(radix->corner_radii.top_left.value, 4.0f);
    const auto glyphs = w.glyphs();
    ASSERT_FALSE(glyphs.empty());
    for (const auto& g : glyphs) {
        EXPECT_TRUE(near(g.color, radix_themes::gray(w.theme(), 1)));
        EXPECT_EQ(top(g.bounds), top(glyphs.front().bounds));
    }

    // The open tooltip takes the other look at the next frame.
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    const Hsla muted12 = brisel_ui::solid(w.theme(), theme::ColorVariant::Muted, 12);
    const Hsla muted1 = brisel_ui::solid(w.theme(), theme::ColorVariant::Muted, 1);
    auto brisel = tooltip_quad(w, muted12);
    ASSERT_TRUE(brisel);
    EXPECT_EQ(brisel->corner_radii.top_left.value, 4.0f);
    for (const auto& g : w.glyphs())
        EXPECT_TRUE(near(g.color, muted1));
}

} // namespace
} // namespace vovud_ui_test
