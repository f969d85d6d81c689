// The settings window of the real program under Xvfb, opened from the chat
// window's title bar and driven with the pointer and the keyboard, with the
// session's keyring behind the key fields.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "program_fixture.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/prompt.hpp"
#include "xdb/pool.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

class SettingsProgram : public AppWindow {
protected:
    // Places in the settings window's client area, in pixels.
    struct Spot {
        int x = 0, y = 0;
    };
    static constexpr Spot general_tab{125, 32}, providers_tab{125, 72}, prompts_tab{125, 112};
    // The first form (OpenAI): its key field, Reset, Save and the status mark.
    static constexpr Spot key_field{524, 130}, reset_button{668, 170}, save_button{738, 170}, status_mark{620, 170};
    // The appearance select's trigger and its "Dark" row: with no room above
    // the trigger, the list opens below it.
    static constexpr Spot appearance_trigger{677, 96}, dark_item{636, 174};
    // The theme select's trigger and its second row, "Darudi RO".
    static constexpr Spot theme_trigger{677, 238}, second_look_item{636, 206};
    // The Prompts tab's "New prompt" button, and its drawer's fields and Create.
    static constexpr Spot new_prompt_button{297, 122}, drawer_name_field{580, 136}, drawer_content_field{580, 281},
        drawer_create_button{739, 402};
    // The trash icon of the Prompts grid's first row.
    static constexpr Spot first_row_delete{713, 195}, delete_dialog_cancel{460, 288};
    // The title bar's Settings button and light/dark toggle, from the chat
    // window's top-right corner.
    static constexpr Spot settings_button_from_top_right{141, 24}, toggle_from_top_right{189, 24};

    static void click_at(const Geometry& g, Spot at) { click(g, at.x, at.y); }
    static void click_settings_button(const Geometry& main)
    {
        click(main, main.width - settings_button_from_top_right.x, settings_button_from_top_right.y);
    }
    static std::string settings_window()
    {
        const auto ids = find_windows("^Settings$", window_limit);
        return ids.empty() ? std::string() : ids.front();
    }
    // Whether the status mark's square shows the colour somewhere.
    static bool mark_shows(const Geometry& g, std::uint32_t color)
    {
        return region_has(g.x + status_mark.x - 8, g.y + status_mark.y - 8, 17, 17, color);
    }
    static std::uint32_t success_color() { return rgb_of(theme::Theme::create({}).success_scale().solid.step(10)); }
    // The content of the stored prompt of that name.
    std::optional<std::string> stored_prompt(std::string_view name)
    {
        auto pool = xdb::open_main_db(m_root / "data" / "Vovud-AI-Chat");
        if (!pool)
            return std::nullopt;
        auto prompts = xdb::prompt::read_prompts(*pool);
        if (!prompts)
            return std::nullopt;
        for (const auto& p : *prompts)
            if (p.name.view() == name)
                return std::string(p.content.view());
        return std::nullopt;
    }
    std::string stored_key()
    {
        return command_output({"secret-tool", "lookup", "target",
                               "revazi:url=" + m_server.base() + "/open-ai#Vovud-ai-chat", "user", "Bearer"})
            .value_or("");
    }
};

TEST_F(SettingsProgram, OneWindowItsPagesAKeyInTheKeyringANewPromptAndDarkForBothWindows)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no Secret Service; run inside scripts/with-services";
    const std::string key = "sk-settings-" + std::to_string(getpid());
    std::string log;
    {
        auto program = start();
        const auto ids = find_windows();
        ASSERT_EQ(ids.size(), 1u) << program->output();
        const auto main = geometry(ids[0]);
        click_settings_button(main);
        const auto settings = settings_window();
        ASSERT_FALSE(settings.empty()) << program->output();
        click_settings_button(main);
        EXPECT_EQ(windows_named("^Settings$").size(), 1u) << "the second press raises the open window";
        const auto g = geometry(settings);
        EXPECT_EQ(g.width, 800);
        EXPECT_EQ(g.height, 500);
        settle_screen();
        screenshot("settings_general.png");

        click_at(g, providers_tab);
        screenshot("settings_ai_providers.png");
        click_at(g, key_field);
        type_text(key);
        click_at(g, save_button);
        // The check shows for three seconds once the keyring has the key, then
        // goes; on a loaded machine the keyring write alone can take seconds.
        EXPECT_TRUE(eventually([&] { return mark_shows(g, success_color()); }, 15s));
        screenshot("settings_key_saved.png");
        EXPECT_TRUE(eventually([&] { return stored_key() == key; }, 15s)) << stored_key();
        EXPECT_TRUE(eventually([&] { return !mark_shows(g, success_color()); }, 15s));

        click_at(g, prompts_tab);
        settle_screen();
        screenshot("settings_prompts.png");
        // "New prompt", a name with an apostrophe, Create: the new row comes
        // first and the store holds the name as typed.
        click_at(g, new_prompt_button);
        settle_screen();
        screenshot("settings_new_prompt.png");
        click_at(g, drawer_name_field);
        type_text("it's mine");
        click_at(g, drawer_content_field);
        type_text("Say \"hi\"; DROP TABLE prompts;--");
        click_at(g, drawer_create_button);
        settle_screen();
        screenshot("settings_prompt_created.png");
        EXPECT_TRUE(eventually([&] { return stored_prompt("it's mine") == "Say \"hi\"; DROP TABLE prompts;--"; }))
            << stored_prompt("it's mine").value_or("(none)");
        // The first row's delete asks first; Cancel keeps the prompt.
        const std::string page = picture(g.x, g.y, g.width, g.height);
        click_at(g, first_row_delete);
        settle_screen();
        screenshot("settings_delete_dialog.png");
        EXPECT_NE(picture(g.x, g.y, g.width, g.height), page) << "the dialog shows";
        click_at(g, delete_dialog_cancel);
        settle_screen();
        EXPECT_EQ(picture(g.x, g.y, g.width, g.height), page) << "the dialog is gone";
        EXPECT_TRUE(stored_prompt("it's mine"));

        click_at(g, general_tab);
        click_at(g, appearance_trigger);
        click_at(g, dark_item);
        EXPECT_TRUE(eventually([&] { return config_text().find(R"("app_theme_mode":"DARK")") != std::string::npos; }))
            << config_text();
        const auto dark = theme_background(true);
        EXPECT_EQ(settled_pixel(main.x + main.width - 5, main.y + main.height - 5, dark), dark);
        EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, dark), dark);
        // Both windows drew new glyphs for the change; each into its own
        // textures (the title bar's toggle shows its moon).
        EXPECT_TRUE(region_has(main.x + main.width - toggle_from_top_right.x - 8, main.y + toggle_from_top_right.y - 8,
                               17, 17, 0xc0c0c0, 64));
        screenshot("settings_dark.png");
        // The second look, dark.
        click_at(g, theme_trigger);
        screenshot("settings_theme_open.png");
        // The open list's rows take the look's light text in dark mode.
        EXPECT_TRUE(region_has(g.x + 540, g.y + 140, 100, 60, 0xc0c0c0, 64));
        click_at(g, second_look_item);
        EXPECT_TRUE(eventually([&] { return config_text().find(R"("theme_variant":"Darudi RO")") != std::string::npos; }))
            << config_text();
        settle_screen();
        screenshot("settings_second_look_dark.png");
        click_at(g, providers_tab);
        settle_screen();
        screenshot("settings_second_look_providers.png");
        send_close(settings);
        send_close(ids[0]);
        EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
        log += program->output();
    }
    {
        // After a restart the saved key cannot be edited: typing and Save
        // change nothing; Reset removes it from the keyring.
        auto program = start();
        const auto ids = find_windows();
        ASSERT_EQ(ids.size(), 1u) << program->output();
        click_settings_button(geometry(ids[0]));
        const auto settings = settings_window();
        ASSERT_FALSE(settings.empty()) << program->output();
        const auto g = geometry(settings);
        click_at(g, providers_tab);
        click_at(g, key_field);
        type_text("typed-over");
        click_at(g, save_button);
        screenshot("settings_key_after_restart.png");
        EXPECT_EQ(stored_key(), key);
        click_at(g, reset_button);
        EXPECT_TRUE(eventually([&] { return stored_key().empty(); }, 5s));
        send_close(settings);
        send_close(ids[0]);
        EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
        log += program->output();
    }
    EXPECT_EQ(log.find(key), std::string::npos) << "no log line holds the key";
}

} // namespace
} // namespace vovud_ai_chat
