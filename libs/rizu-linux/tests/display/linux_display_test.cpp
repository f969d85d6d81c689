/*
 * Checks the geometry, identity and scale of a display. Device pixels are divided by the scale
 * factor to give logical bounds, and windows are centred within those; the UUID comes from the
 * name alone, and the scale from an override or else a DPI setting.
 */
#include <gtest/gtest.h>

#include "rizu-linux/display/linux_display.hpp"

namespace rizu_linux {
namespace {

TEST(LinuxDisplay, LogicalBoundsAndDefaultBounds)
{
    // 2560 × 1440 device pixels at 150 %.
    LinuxDisplay display(0, "DP-1", 1.5f, {0, 0, 2560, 1440}, {0, 0, 2560, 1400});
    EXPECT_NEAR(display.bounds().size.width.value, 1706.6667f, 0.001f);
    EXPECT_EQ(display.bounds().size.height.value, 960.0f);
    // The last constructor argument is the visible area, here 1400 device pixels high: 1400 / 1.5
    // is about 933.3.
    EXPECT_EQ(display.visible_bounds().size.height.value, 1400.0f / 1.5f);
    const auto def = display.default_bounds();
    EXPECT_EQ(def.size.width.value, 1024.0f);
    EXPECT_EQ(def.size.height.value, 768.0f);
    // The default window is centred: (1706.67 - 1024) / 2 is about 341.3.
    EXPECT_NEAR(def.origin.x.value, (1706.6667f - 1024.0f) / 2, 0.001f);

    LinuxDisplay small(1, "HDMI-1", 1.0f, {2560, 0, 1000, 700}, {2560, 0, 1000, 700});
    EXPECT_EQ(small.default_bounds(), small.bounds()) << "a small display is used whole";

    const auto centred = bounds_centered(&small, {rizu::px(200), rizu::px(100)});
    // Centring adds the display's own origin: 2560 + (1000 - 200) / 2 = 2960, and (700 - 100) / 2
    // = 300 down.
    EXPECT_EQ(centred.origin.x.value, 2560.0f + 400.0f);
    EXPECT_EQ(centred.origin.y.value, 300.0f);
    EXPECT_EQ(bounds_centered(nullptr, {rizu::px(200), rizu::px(100)}).origin.x.value, 0.0f);
}

TEST(LinuxDisplay, UuidIsNameBasedAndStable)
{
    EXPECT_EQ(format_uuid(generate_uuid("DP-1")), "4d0e8966-2266-5e47-a9df-21214fed2dab");
    // Id, scale and bounds differ here without changing the UUID.
    EXPECT_EQ(generate_uuid("DP-1"), LinuxDisplay(3, "DP-1", 2.0f, {}, {}).uuid());
    EXPECT_NE(generate_uuid("DP-1"), generate_uuid("DP-2"));
    EXPECT_NE(LinuxDisplay(0, "DP-1", 1.0f, {0, 0, 10, 10}, {}).debug_string().find("uuid: 4d0e8966"),
              std::string::npos);
}

TEST(LinuxDisplay, ScaleFromOverrideThenXftDpi)
{
    // A usable override wins, so "2" beats a DPI of 144. Otherwise the DPI is divided by 96: 144
    // gives 1.5, and "bogus" falls through to 192 / 96 = 2. With neither, the scale is 1.
    struct Case {
        const char* env;
        const char* dpi;
        float expected;
    } cases[] = {
        {nullptr, nullptr, 1.0f}, {nullptr, "144", 1.5f}, {"2", "144", 2.0f},
        {"bogus", "192", 2.0f},   {"-1", nullptr, 1.0f},  {nullptr, "96x", 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scale_factor_from(c.env, c.dpi), c.expected) << (c.env ? c.env : "-") << " " << (c.dpi ? c.dpi : "-");
}

} // namespace
} // namespace rizu_linux
