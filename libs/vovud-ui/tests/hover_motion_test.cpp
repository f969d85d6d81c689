// The send button's arrow in a headless window on the simulated clock: it
// stretches up from its bottom edge while hovered, overshooting and settling
// at 1.25, and springs back when the pointer leaves.

#include <gtest/gtest.h>

#include "icon_assets.hpp"
#include "kit_fixture.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/button/hover_motion.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

struct SendProbe {
    int clicks = 0;
};

KitWindow::Build send_button(std::shared_ptr<SendProbe> probe)
{
    return [probe](Window& window, App& app) {
        Div root;
        root.style().display = Display::Flex;
        root.style().align_items = AlignItems::Start;
        kit_common::set_padding(root.style(), 20);
        vovud_ui::Button caller = std::move(vovud_ui::Button()).variant(vovud_ui::ButtonVariant::Soft).size(3);
        caller.base_mut().click_listeners.push_back(
            std::make_shared<UniqueFunction<void(const ClickEvent&, Window&, App&)>>(
                [probe](const ClickEvent&, Window&, App&) { ++probe->clicks; }));
        vovud_ui::child_button(root, vovud_ui::send_button_hover_motion(std::move(caller), window, app));
        return root.into_any_element();
    };
}

// The arrow's transform: the icon sprite's vertical scale and its bottom edge.
struct ArrowPose {
    float scale_y = 0;
    float scale_x = 0;
    float bottom = 0;
};

std::optional<ArrowPose> arrow_pose(KitWindow& w)
{
    for (const auto& s : w.scene().monochrome_sprites()) {
        const auto& m = s.transformation;
        const float sy = m.rotation_scale[1][1];
        const float sx = m.rotation_scale[0][0];
        // The sprite's bottom edge after the transform.
        const float bottom = sy * (top(s.bounds) + height(s.bounds)) + m.translation[1];
        return ArrowPose{sy, sx, bottom};
    }
    return std::nullopt;
}

TEST(KitSendButton, TheArrowSpringsToAQuarterTallerFromItsBottomEdge)
{
    auto probe = std::make_shared<SendProbe>();
    KitWindow w(send_button(probe));
    w.app->update([](App& cx) { serve_kit_icons(cx); });
    w.move(500, 350);
    auto rest = arrow_pose(w);
    ASSERT_TRUE(rest);
    EXPECT_FLOAT_EQ(rest->scale_y, 1.0f) << "nothing animates at first";

    // The button's own box: a size-2 round button (32 × 32 at the padding).
    auto box = w.quad_at(20, 20, 32, 32);
    ASSERT_TRUE(box) << "size 2 whatever the caller set";
    EXPECT_EQ(box->corner_radii.top_left.value, 16.0f) << "fully round";

    w.move(36, 36);
    float peak = 0;
    for (int frame = 0; frame < 120; ++frame) {
        w.advance(std::chrono::milliseconds(16));
        auto pose = arrow_pose(w);
        ASSERT_TRUE(pose);
        peak = std::max(peak, pose->scale_y);
        EXPECT_FLOAT_EQ(pose->scale_x, 1.0f) << "only the height changes";
        EXPECT_NEAR(pose->bottom, rest->bottom, 0.01f) << "the bottom edge stays, frame " << frame;
    }
    EXPECT_GT(peak, 1.25f) << "the spring overshoots";
    EXPECT_FLOAT_EQ(arrow_pose(w)->scale_y, 1.25f) << "and settles";
    EXPECT_TRUE(w.quad_at(20, 20, 32, 32)) << "the button itself does not move";

    w.move(500, 350);
    for (int frame = 0; frame < 120; ++frame)
        w.advance(std::chrono::milliseconds(16));
    EXPECT_FLOAT_EQ(arrow_pose(w)->scale_y, 1.0f) << "back when the pointer leaves";

    w.click(36, 36);
    EXPECT_EQ(probe->clicks, 1) << "the caller's click listener stays";
}

// The composer slides its button into place when a conversation opens: the
// arrow moves with the button from the first frame of each move, never
// trailing behind it out of its round clip.
TEST(KitSendButton, TheArrowRidesAlongWhenTheButtonMoves)
{
    auto top_pad = std::make_shared<float>(20);
    KitWindow w([top_pad](Window& window, App& app) {
        Div root;
        root.style().display = Display::Flex;
        root.style().align_items = AlignItems::Start;
        kit_common::set_padding(root.style(), 20);
        root.style().padding.top = DefiniteLength(Pixels(*top_pad));
        vovud_ui::child_button(root, vovud_ui::send_button_hover_motion(vovud_ui::Button(), window, app));
        return root.into_any_element();
    });
    w.app->update([](App& cx) { serve_kit_icons(cx); });
    w.draw();
    for (const float pad : {150.0f, 60.0f, 300.0f}) {
        *top_pad = pad;
        for (int frame = 0; frame < 3; ++frame) {
            w.advance(std::chrono::milliseconds(16));
            auto pose = arrow_pose(w);
            ASSERT_TRUE(pose);
            EXPECT_TRUE(w.quad_at(20, pad, 32, 32)) << "the button is at its new place";
            // 16 px arrow in the middle of the 32 px button: its bottom 24 px down.
            EXPECT_NEAR(pose->bottom, pad + 24, 0.01f) << "padding " << pad << ", frame " << frame;
            EXPECT_FLOAT_EQ(pose->scale_y, 1.0f);
        }
    }
}

// The composer's row: the button beside a field that takes all the width. The
// arrow keeps its 16 px, sits in the button's middle and is clipped to the
// button's circle, in both looks.
TEST(KitSendButton, TheArrowKeepsItsSizeAndARoundClipInATightRowInBothLooks)
{
    for (const auto variant : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI}) {
        SCOPED_TRACE(variant == theme::ThemeVariant::BriselUI ? "brisel" : "radix");
        KitWindow w([](Window& window, App& app) {
            Div row;
            row.style().display = Display::Flex;
            row.style().align_items = AlignItems::Center;
            row.style().size.width = Length(Pixels(300));
            Div field;
            field.style().flex_grow = 1.0f;
            field.style().size.width = Length(DefiniteLength::fraction(1));
            field.style().size.height = Length(Pixels(24));
            (void)std::move(row).child(std::move(field));
            vovud_ui::child_button(row, vovud_ui::send_button_hover_motion(vovud_ui::Button(), window, app));
            return row.into_any_element();
        });
        w.theme().variant = variant;
        w.app->update([](App& cx) { serve_kit_icons(cx); });
        w.draw();
        const auto& sprites = w.scene().monochrome_sprites();
        ASSERT_EQ(sprites.size(), 1u);
        const auto& b = sprites.front().bounds;
        EXPECT_EQ(width(b), 16.0f);
        EXPECT_EQ(height(b), 16.0f);
        EXPECT_EQ(left(b), 300.0f - 32.0f + 8.0f) << "centred in the button";
        // The round button clips its content: a "full" radius left unclamped
        // in that mask makes the renderer drop the whole arrow.
        const auto& mask = sprites.front().content_mask;
        EXPECT_EQ(mask.corner_radii.top_left.value, 16.0f);
        EXPECT_EQ(mask.corner_radii.bottom_right.value, 16.0f);
    }
}

} // namespace
} // namespace vovud_ui_test
