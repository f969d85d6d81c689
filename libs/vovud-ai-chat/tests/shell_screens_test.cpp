// The real program's first window under Xvfb, read back from the screen: the
// title bar with its window buttons, the sidebar and the welcome screen, in
// the colours of the configured look.

#include <gtest/gtest.h>

#include <fstream>

#include "program_fixture.hpp"
#include "theme/theme.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Fixed by the window's layout: the bar's height and the sidebar's width.
constexpr int shell_bar_height = 48;
constexpr int shell_sidebar_width = 300;

class ShellScreens : public AppWindow {
protected:
    // Waits for the window and for its bottom-right corner to show the
    // theme's background, then saves the screen.
    Geometry open_window(const theme::Theme& look, const std::string& shot)
    {
        m_program = start();
        const auto ids = find_windows();
        EXPECT_EQ(ids.size(), 1u) << m_program->output();
        if (ids.empty())
            return {};
        m_id = ids[0];
        const Geometry g = geometry(m_id);
        const std::uint32_t background = rgb_of(look.background());
        EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, background), background);
        settle_screen(10s); // the welcome title settles
        screenshot(shot);
        return g;
    }
    void quit()
    {
        send_close(m_id);
        EXPECT_EQ(m_program->wait_exit(exit_limit), 0) << m_program->output();
    }

    // The colours the look gives the bar, its lower edge, the sidebar and
    // the sidebar's edge.
    struct Chrome {
        std::uint32_t bar, bar_border, sidebar, sidebar_border;
    };
    static Chrome chrome_of(const theme::Theme& look)
    {
        if (look.variant == theme::ThemeVariant::BriselUI) {
            const auto& base = look.polychromy().base;
            return {rgb_of(base.title_bar), rgb_of(base.title_bar_border), rgb_of(base.sidebar),
                    rgb_of(base.sidebar_border)};
        }
        const auto& gray = look.radix.gray_scale().scales.solid;
        return {rgb_of(gray.step(2)), rgb_of(gray.step(6)), rgb_of(look.radix.panel_color()), rgb_of(gray.step(6))};
    }

    // Title bar, sidebar and welcome screen where the layout puts them.
    void expect_shell(const Geometry& g, const theme::Theme& look)
    {
        const Chrome c = chrome_of(look);
        const int right = g.x + g.width;
        // The bar across the top, with its lower edge; the window's own
        // three buttons at its right end each draw a glyph.
        EXPECT_EQ(pixel(g.x + g.width / 2, g.y + 6), c.bar);
        EXPECT_EQ(pixel(g.x + shell_sidebar_width + 20, g.y + shell_bar_height - 1), c.bar_border);
        for (int cell = 1; cell <= 3; ++cell)
            EXPECT_TRUE(region_has(right - 35 * cell + 8, g.y + 8, 19, 30, 0x808080, 0x4f)) << "button " << cell;
        // The title text, dark on the bar.
        const std::uint32_t text = rgb_of(look.variant == theme::ThemeVariant::BriselUI
                                              ? look.polychromy().base.foreground
                                              : look.radix.gray_scale().scales.solid.step(12));
        EXPECT_TRUE(region_has(g.x + 130, g.y + 10, 130, 28, text, 8)) << "the window title";

        // The sidebar below the bar, with its edge line and its search field.
        EXPECT_EQ(pixel(g.x + 20, g.y + g.height - 20), c.sidebar);
        EXPECT_EQ(pixel(g.x + shell_sidebar_width - 1, g.y + g.height - 20), c.sidebar_border);
        EXPECT_TRUE(region_has(g.x + 24, g.y + shell_bar_height + 20, 60, 24, 0x808080, 0x4f)) << "search placeholder";

        // The welcome screen in the content: the serif greeting and the
        // links in the accent colour.
        const int content = g.x + shell_sidebar_width;
        EXPECT_EQ(pixel(right - 5, g.y + g.height - 5), rgb_of(look.background()));
        EXPECT_TRUE(region_has(content + 100, g.y + 180, 400, 50, text, 8)) << "Welcome to Vovud AI Chat";
        const std::uint32_t link = rgb_of(look.scale(theme::ColorVariant::Primary).solid.step(11));
        EXPECT_TRUE(region_has(content + 60, g.y + 330, 480, 100, link, 8)) << "the links";
    }

    std::unique_ptr<ChildProcess> m_program;
    std::string m_id;
};

TEST_F(ShellScreens, TitleBarSidebarAndWelcomeScreenInTheRadixLook)
{
    const theme::Theme look = theme::Theme::create({});
    const Geometry g = open_window(look, "shell_radix.png");
    ASSERT_GT(g.width, 0);
    expect_shell(g, look);
    quit();
}

TEST_F(ShellScreens, TheConfiguredBriselLookDrawsTheSameScreensInItsColours)
{
    fs::create_directories(config_file().parent_path());
    std::ofstream(config_file()) << R"({"theme_variant":"Darudi RO"})";
    const theme::Theme look = theme::Theme::create({.variant = theme::ThemeVariant::BriselUI});
    ASSERT_NE(chrome_of(look).bar, chrome_of(theme::Theme::create({})).bar) << "the looks differ here";
    const Geometry g = open_window(look, "shell_brisel.png");
    ASSERT_GT(g.width, 0);
    expect_shell(g, look);
    quit();
}

} // namespace
} // namespace vovud_ai_chat
