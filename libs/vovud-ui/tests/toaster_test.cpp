// The kit's toasts in a window's toaster: which show, the close control's
// exit and the update notice's two clicks.

#include <gtest/gtest.h>

#include "brisel-ui/colors.hpp"
#include "popup_fixture.hpp"
#include "vovud-ui/components/toaster/toast.hpp"
#include "vovud-ui/xtoaster/app.hpp"

namespace vovud_ui_test {
namespace {

// Hues run in tenths: 1 to 7 give 0.1 to 0.7, each told apart from the next. Keep `i` from 0 to 9,
// since a hue of 1 is the same red as 0.
Hsla nth_color(int i) { return Hsla{static_cast<float>(i) / 10, 1, 0.5f, 1}; }

// Quads of this colour at any opacity.
std::vector<Quad> quads_of_hue(KitWindow& w, Hsla color)
{
    // Saturation and lightness are compared exactly and the hue within 0.001, far less than the
    // 0.1 between two `nth_color` hues; alpha is left out.
    std::vector<Quad> out;
    for (const Quad& q : w.scene().quads())
        if (std::abs(q.fill.color.h - color.h) < 0.001f && q.fill.color.s == color.s && q.fill.color.l == color.l)
            out.push_back(q);
    return out;
}

// A window holding one toaster. Its builder keeps `this`, so the object must stay at the address
// where it was made.
struct ToasterWindow {
    std::optional<Entity<vovud_ui::Toaster>> toaster;
    std::unique_ptr<KitWindow> w;

    ToasterWindow()
    {
        w = std::make_unique<KitWindow>([this](Window&, App& app) {
            // Made once, in the first build, because it needs the app; later builds show the same
            // entity, so its toasts live through redraws. `push` needs that build to have
            // happened.
            if (!toaster)
                toaster = app.new_entity<vovud_ui::Toaster>(
                    [&] { return vovud_ui::Toaster(app, headless::ToasterPosition::TopRight); });
            return AnyView::from(*toaster).into_any_element();
        });
    }

    // A persistent toast whose content is a 20 × 20 square of `color`.
    Entity<vovud_ui::Toast> push(Hsla color)
    {
        return w->app->update([&](App& app) {
            Entity<vovud_ui::Toast> toast = vovud_ui::Toast::create(app);
            // Set up before it is added, and persistent so that it does not time out while a test
            // moves the clock.
            toast.update(app, [&](vovud_ui::Toast& t, Context<vovud_ui::Toast>&) {
                t.persistent();
                t.state().message = std::make_shared<std::function<AnyElement(App&)>>(
                    [color](App&) { return sized_box(20, 20, color).into_any_element(); });
            });
            toaster->update(app, [&](vovud_ui::Toaster& t, Context<vovud_ui::Toaster>& cx) { t.add(toast, cx); });
            return toast;
        });
    }
    // The close control's icon: the one sprite of a toast without text.
    std::optional<Bounds<Pixels>> close_icon()
    {
        for (const auto& s : w->scene().monochrome_sprites())
                return Bounds<Pixels>{{Pixels(left(s.bounds)), Pixels(top(s.bounds))},
                                      {Pixels(width(s.bounds)), Pixels(height(s.bounds))}};
        return std::nullopt;
    }
    void click_center(Bounds<Pixels> b)
    {
        w->click(b.origin.x.value + b.size.width.value / 2, b.origin.y.value + b.size.height.value / 2);
    }
};

TEST(KitToaster, SevenPushesShowTheFiveNewestOldestOfThemFirst)
{
    ToasterWindow t;
    for (int i = 1; i <= 7; ++i)
        t.push(nth_color(i));
    t.w->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(t.w->quads_of(nth_color(1)).empty());
    EXPECT_TRUE(t.w->quads_of(nth_color(2)).empty());
    // Below any top in the window, so the first toast passes; from then on each must lie lower
    // than the one before.
    float last_top = -1;
    for (int i = 3; i <= 7; ++i) {
        auto q = t.w->quads_of(nth_color(i));
        ASSERT_EQ(q.size(), 1u) << i;
        EXPECT_GT(top(q[0].bounds), last_top);
        last_top = top(q[0].bounds);
    }
}

TEST(KitToaster, CloseClickPlaysTheExitThenRemovesTheToast)
{
    ToasterWindow t;
    t.push(nth_color(1));
    t.w->advance(std::chrono::milliseconds(200));
    auto icon = t.close_icon();
    ASSERT_TRUE(icon);
    auto content = t.w->quads_of(nth_color(1));
    ASSERT_EQ(content.size(), 1u);
    t.click_center(*icon);
    // Part of the way through the exit the toast must still be painted, but further right; the
    // search ignores opacity in case it is fading.
    t.w->advance(std::chrono::milliseconds(75));
    auto leaving = quads_of_hue(*t.w, nth_color(1));
    ASSERT_EQ(leaving.size(), 1u);
    EXPECT_GT(left(leaving[0].bounds), left(content[0].bounds));
    // 175 ms after the click, plus one more short step, the toast must be gone from the scene and
    // from the toaster's list.
    t.w->advance(std::chrono::milliseconds(100));
    t.w->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(t.w->quads_of(nth_color(1)).empty());
    EXPECT_TRUE(t.w->app->read(t.w->app->read(*t.toaster).toasts()).toasts.empty());
}

TEST(KitToaster, ALookSwitchDrawsTheToastInTheOtherLookAlone)
{
    ToasterWindow t;
    t.push(nth_color(1));
    t.w->advance(std::chrono::milliseconds(200));
    // Absent while the radix look is in force, so finding it later shows that the look changed the
    // box.
    const Hsla brisel_fill = brisel_ui::solid(t.w->theme(), theme::ColorVariant::Muted, 2);
    EXPECT_TRUE(t.w->quads_of(brisel_fill).empty());
    t.w->theme().variant = theme::ThemeVariant::BriselUI;
    t.w->app->update([](App& cx) { cx.refresh_windows(); });
    t.w->advance(std::chrono::milliseconds(200));
    auto box = t.w->quads_of(brisel_fill);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(width(box[0].bounds), 320);
}

TEST(KitToaster, UpdateToastBodyRestartsWhileItsCloseControlOnlyDismisses)
{
    ToasterWindow t;
    int restarts = 0;
    t.w->app->update([&](App& app) {
        vovud_ui::xtoaster::toast_app_update("1.4.0-beta.1+7", *t.toaster, app, [&](App&) { ++restarts; });
    });
    t.w->advance(std::chrono::milliseconds(200));
    auto glyphs = t.w->glyphs();
    ASSERT_FALSE(glyphs.empty());
    // One pixel inside the first glyph lands on the toast's body, away from the close control.
    t.w->click(left(glyphs.front().bounds) + 1, top(glyphs.front().bounds) + 1);
    EXPECT_EQ(restarts, 1);

    // The close icon: the 15-pixel square sprite.
    std::optional<Bounds<Pixels>> close;
    // Picked by size here, as this toast may paint other sprites besides, where `close_icon` would
    // take whichever came first.
    for (const auto& s : t.w->scene().monochrome_sprites())
        if (width(s.bounds) == 15 && height(s.bounds) == 15)
            close = Bounds<Pixels>{{Pixels(left(s.bounds)), Pixels(top(s.bounds))},
                                   {Pixels(width(s.bounds)), Pixels(height(s.bounds))}};
    ASSERT_TRUE(close);
    t.click_center(*close);
    t.w->advance(std::chrono::milliseconds(200));
    t.w->advance(std::chrono::milliseconds(1));
    // Still 1 from the click on the body: the close click must not also count as one on the body
    // around it.
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(t.w->app->read(t.w->app->read(*t.toaster).toasts()).toasts.empty());
}

} // namespace
} // namespace vovud_ui_test
