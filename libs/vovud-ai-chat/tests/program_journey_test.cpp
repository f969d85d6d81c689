// The whole program as a person uses it, in one run under Xvfb: set up three
// providers in Settings, hold a conversation with an attachment and three
// threads on the three providers, stop and regenerate a reply, copy one,
// rename, star and find the conversation in the sidebar, change the look and
// the mode, quit, and find it all again after a restart. Screenshots of every
// step stay in the build's screenshots folder.
//
// Its own CTest entry (Journey.*): it takes a minute and drives many windows.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <string>

#include "program_fixture.hpp"
#include "program_scenes.hpp"
#include "rizu-linux/credentials.hpp"
#include "theme/theme.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in pixels, in the chat window resized to 1280 × 1000 at the screen's
// corner, or in the 800 × 500 Settings window.
struct JourneySpot {
    int x = 0, y = 0;
};
// Title bar.
constexpr JourneySpot sidebar_toggle{44, 23}, new_conversation{91, 23}, new_thread{994, 23}, mode_toggle{1090, 23},
    settings_button{1139, 23};
// New-conversation screen.
constexpr JourneySpot model_trigger{745, 577}, attach_button{705, 495}, first_message{708, 536};
// Conversation screen with the sidebar collapsed: the composer, each column's
// model button, and the action bars of the last replies of three columns.
constexpr JourneySpot composer_field{335, 923}, send_button{986, 963};
constexpr int thread_model_x[3] = {275, 703, 1131}, thread_model_y = 811;
constexpr int last_actions_y = 771;
constexpr int copy_x[3] = {47, 458, 884}, regenerate_x[3] = {247, 674, 1101}, stop_x[3] = {288, 715, 1140};
// The drawers at the right: a thread's (its model select first) and a
// conversation's (its name first).
constexpr JourneySpot drawer_first_field{1059, 140}, drawer_close{1239, 40}, rename_save{1226, 196};
// Sidebar: the search field, the first row, its menu's rows (opened at the
// pointer) and the row's star.
constexpr JourneySpot search_field{244, 80}, first_row{150, 120}, menu_star{190, 148}, menu_rename{190, 181};
constexpr JourneySpot star_corner{440, 108};
// Settings window.
// The Anthropic form after four wheel steps down; the Ollama form at the end,
// with its status mark left of Reset.
constexpr JourneySpot general_tab{124, 32}, providers_tab{123, 71}, openai_key{524, 129}, openai_save{737, 169},
    anthropic_key{524, 374}, anthropic_save{737, 414}, ollama_address{524, 251}, ollama_save{737, 290},
    ollama_mark{605, 280}, look_trigger{677, 237}, second_look_row{655, 192};

class Journey : public AppWindow {
protected:
    static void click_at(const Geometry& g, JourneySpot at, std::chrono::milliseconds settle = 400ms)
    {
        click(g, at.x, at.y, 1, settle);
    }
    // Without a window manager the keyboard follows the window that asked
    // last; a person would click the window first.
    static void focus(const std::string& id) { run_command({"xdotool", "windowfocus", id}); }
    static void step(const std::string& name) { screenshot("journey_" + name + ".png"); }
    // Wheel steps down where the pointer is, then the scrolled frame.
    static void wheel_down(int steps)
    {
        run_command({"xdotool", "click", "--repeat", std::to_string(steps), "--delay", "15", "5"});
        settle_screen();
    }
    static std::uint32_t background(theme::ThemeVariant variant, bool dark)
    {
        theme::ThemeOptions options;
        options.variant = variant;
        options.is_dark = dark;
        return rgb_of(theme::Theme::create(options).background());
    }
    static std::uint32_t danger() { return rgb_of(theme::Theme::create({}).danger_scale().solid.step(11)); }
    static std::uint32_t success() { return rgb_of(theme::Theme::create({}).success_scale().solid.step(10)); }
    // A list's highlighted row.
    static std::uint32_t highlight()
    {
        return rgb_of(theme::Theme::create({}).scale(theme::ColorVariant::Primary).solid.step(4));
    }

    // A provider's reply that pauses after `words_before` words until the
    // server releases it, then runs to its end.
    static std::vector<std::string> paused_reply(const SceneProvider& provider, const std::vector<std::string>& words,
                                                 std::size_t words_before)
    {
        auto chunks = reply_chunks(provider, words);
        const std::size_t opening = &provider == &ollama_scene() ? 0 : 1;
        chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(opening + words_before), "");
        return chunks;
    }

    // In an open model list, the first model found for `query` (all when
    // empty): Down highlights it, and a click takes it wherever the list
    // opened.
    static void choose_first_model(const Geometry& g, const std::string& query, const std::string& shot)
    {
        move_to(g, 20, g.height - 20);
        if (!query.empty())
            type_text(query);
        key("Down");
        std::optional<std::pair<int, int>> row;
        ASSERT_TRUE(eventually([&] { return (row = locate(g, highlight())).has_value(); }, exit_limit))
            << "no highlighted row";
        step(shot);
        click(g, row->first, row->second, 1, 600ms);
    }

    // In a thread's drawer, the model found first for `query`.
    static void choose_thread_model(const Geometry& g, int column, const std::string& query, const std::string& shot)
    {
        click_at(g, {thread_model_x[column], thread_model_y}, 800ms);
        click_at(g, drawer_first_field, 600ms);
        choose_first_model(g, query, shot);
        click_at(g, drawer_close, 600ms);
    }

    static bool key_stored(const std::string& target, const std::string& key)
    {
        auto stored = rizu_linux::read_credentials(target);
        return stored && *stored && std::string((*stored)->secret.begin(), (*stored)->secret.end()) == key;
    }

    // The star at the end of the first row, over the row's own colour.
    static bool star_shown(const Geometry& g)
    {
        const auto row = pixel(g.x + 300, g.y + star_corner.y + 2);
        return region_has_other(g.x + star_corner.x, g.y + star_corner.y, 24, 24, row);
    }

    fs::path data_dir() const { return m_root / "data" / "Vovud-AI-Chat"; }

    std::vector<std::string> assistant_texts(std::int64_t conversation)
    {
        std::vector<std::string> texts;
        if (auto stored = stored_messages(data_dir(), conversation))
            for (const auto& m : *stored)
                if (m.assistant)
                    texts.push_back(m.text.value_or(""));
        return texts;
    }
    std::vector<std::string> all_texts(std::int64_t conversation)
    {
        std::vector<std::string> texts;
        if (auto stored = stored_messages(data_dir(), conversation))
            for (const auto& m : *stored)
                texts.push_back(m.text.value_or(""));
        return texts;
    }
};

TEST_F(Journey, ThePersonsWholeDayWithTheProgram)
{
    // The first thread runs on OpenAI: the first reply, then for the second
    // message a reply to a request that names the previous one
    // ("resp_scene"). The second thread runs on Anthropic and the third on
    // the local server: their replies pause after four words until released.
    // A fresh Anthropic reply regenerates the second.
    const auto path = openai_scene().reply_path;
    const auto anthropic_path = anthropic_scene().reply_path;
    const auto ollama_path = ollama_scene().reply_path;
    const auto first_words = numbered_words("first", 6);
    const auto again_words = numbered_words("again", 6);
    const auto held_words = numbered_words("held", 8);
    const auto fresh_words = numbered_words("fresh", 5);
    m_server.answer_post(path, {.chunks = reply_chunks(openai_scene(), first_words), .gap = 60ms});
    m_server.answer_get("/ollama/api/tags",
                        R"({"models":[{"name":"llama3.2:latest","model":"llama3.2:latest","modified_at":"2025-01-01T00:00:00Z",)"
                        R"("size":1,"digest":"x","details":{"format":"gguf","family":"llama"}}]})");
    const fs::path notes = m_root / "notes.txt";
    std::ofstream(notes) << "attached notes of the journey\n";

    // 1. Started as ./run starts it, then made larger, as a person would.
    //    The places below were measured with the sidebar at this width (the
    //    window's own first width is 300).
    fs::create_directories(config_file().parent_path());
    std::ofstream(config_file()) << R"({"ai_chat_sidebar_width":489.0})";
    auto program = start();
    auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    const std::string main = ids[0];
    run_command({"xdotool", "windowsize", main, "1280", "1000"});
    run_command({"xdotool", "windowmove", main, "0", "0"});
    ASSERT_TRUE(eventually([&] { return geometry(main).width == 1280 && geometry(main).height == 1000; }));
    auto g = geometry(main);
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, background(theme::ThemeVariant::RadixThemes, false)),
              background(theme::ThemeVariant::RadixThemes, false));
    step("01_started");

    // 2. Settings: keys for OpenAI and Anthropic, and the local server's
    //    address.
    const std::string api_key = "sk-journey-" + std::to_string(getpid());
    const std::string anthropic_api_key = "sk-ant-journey-" + std::to_string(getpid());
    click_at(g, settings_button, 1s);
    const auto settings_ids = find_windows("^Settings$", window_limit);
    ASSERT_EQ(settings_ids.size(), 1u) << program->output();
    focus(settings_ids[0]);
    auto s = geometry(settings_ids[0]);
    click_at(s, providers_tab, 800ms);
    click_at(s, openai_key);
    type_text(api_key);
    click_at(s, openai_save, 1s);
    const std::string key_target = m_server.base() + "/open-ai#Vovud-ai-chat";
    EXPECT_TRUE(eventually([&] { return key_stored(key_target, api_key); })) << program->output();
    move_to(s, 400, 300);
    wheel_down(4);
    click_at(s, anthropic_key);
    type_text(anthropic_api_key);
    click_at(s, anthropic_save, 1s);
    const std::string anthropic_target = m_server.base() + "/anthropic#Vovud-ai-chat";
    EXPECT_TRUE(eventually([&] { return key_stored(anthropic_target, anthropic_api_key); })) << program->output();
    step("02_settings_key");
    wheel_down(60);
    click_at(s, ollama_address);
    key("ctrl+a");
    type_text(m_server.base() + "/ollama");
    click_at(s, ollama_save, 1s);
    EXPECT_TRUE(eventually([&] { return config_text().find(m_server.base() + "/ollama") != std::string::npos; }))
        << config_text();
    EXPECT_TRUE(m_server.wait_for("/ollama/api/tags", 20s)) << program->output();
    // The list is taken once the form's mark has shown for its three
    // seconds; a person waits for the mark to go before looking for the
    // model. A slow machine may draw the mark late and only briefly, so the
    // wait is for what lasts: the program at rest, then no mark. Drawing the
    // mark and its timing have their own tests.
    const auto mark_shown = [&] { return region_has(s.x + ollama_mark.x, s.y + ollama_mark.y, 30, 22, success()); };
    settle_screen();
    step("03_settings_address");
    EXPECT_TRUE(eventually([&] { return !mark_shown(); })) << program->output();
    settle_screen();
    send_close(settings_ids[0]);
    EXPECT_TRUE(eventually([] { return windows_named("^Settings$").empty(); }));
    focus(main);

    // 3. A new conversation on the first model of the list, with a file
    //    attached. The local server's model is in the list now.
    click_at(g, new_conversation, 800ms);
    click_at(g, model_trigger, 800ms);
    type_text("llama");
    step("04_model_list");
    key("ctrl+a");
    key("BackSpace");
    choose_first_model(g, "", "04_model_list_all");
    click_at(g, attach_button, 1s);
    const auto dialog = find_windows("^Attach Files - Vovud AI Chat$", window_limit);
    ASSERT_EQ(dialog.size(), 1u) << program->output();
    focus(dialog[0]);
    key("ctrl+l");
    type_text(notes.string());
    key("Return");
    if (!eventually([] { return windows_named("^Attach Files - Vovud AI Chat$").empty(); }, 2s))
        key("Return");
    EXPECT_TRUE(eventually([] { return windows_named("^Attach Files - Vovud AI Chat$").empty(); }));
    focus(main);
    step("05_attached");
    click_at(g, first_message);
    type_text("Read the notes");
    key("Return");
    ASSERT_TRUE(eventually([&] { return !m_server.posted(path).empty(); }, 20s)) << program->output();
    EXPECT_NE(m_server.posted(path)[0].find("attached notes of the journey"), std::string::npos)
        << m_server.posted(path)[0];
    EXPECT_EQ(m_server.authorization(path), "Bearer " + api_key);
    // The first conversation of a new database.
    const std::int64_t conversation = 1;
    ASSERT_TRUE(eventually([&] { return assistant_texts(conversation) == std::vector{joined_words(first_words, 6)}; }))
        << program->output();
    // The title is asked for after the first reply.
    ASSERT_TRUE(eventually([&] { return m_server.posted(path).size() >= 2; })) << program->output();
    settle_screen();
    step("06_first_reply");

    // 4. Two more threads, the sidebar folded away for room, Anthropic's and
    //    the local server's models chosen in the new threads' drawers, and
    //    one message for all three.
    click_at(g, new_thread, 1500ms);
    click_at(g, new_thread, 1500ms);
    click_at(g, sidebar_toggle, 1s);
    choose_thread_model(g, 1, "haiku", "07_thread_model_haiku");
    choose_thread_model(g, 2, "llama", "08_thread_model_llama");
    m_server.answer_post(path, {.chunks = reply_chunks(openai_scene(), again_words), .gap = 60ms,
                                .when_posted = "resp_scene"});
    m_server.answer_post(anthropic_path, {.chunks = paused_reply(anthropic_scene(), held_words, 4), .gap = 60ms});
    m_server.answer_post(ollama_path, {.chunks = paused_reply(ollama_scene(), held_words, 4), .gap = 60ms});
    click_at(g, composer_field);
    type_text("Three replies");
    key("Return");
    const auto paused_text = joined_words(held_words, 4);
    ASSERT_TRUE(eventually(
        [&] {
            const auto texts = assistant_texts(conversation);
            return texts.size() == 4 && texts[1] == joined_words(again_words, 6) && texts[2] == paused_text &&
                   texts[3] == paused_text;
        },
        20s))
        << program->output();
    // Each thread asked its own provider for its model.
    const auto last_post = [&](const std::string& at) {
        const auto bodies = m_server.posted(at);
        return bodies.empty() ? std::string() : bodies.back();
    };
    EXPECT_NE(last_post(path).find("Three replies"), std::string::npos) << last_post(path);
    EXPECT_NE(last_post(path).find(R"("model":"gpt-)"), std::string::npos) << last_post(path);
    EXPECT_EQ(m_server.posted(anthropic_path).size(), 1u);
    EXPECT_NE(last_post(anthropic_path).find("Three replies"), std::string::npos) << last_post(anthropic_path);
    EXPECT_NE(last_post(anthropic_path).find(R"("model":"claude-haiku-4-5")"), std::string::npos)
        << last_post(anthropic_path);
    EXPECT_EQ(m_server.header(anthropic_path, "x-api-key"), anthropic_api_key);
    EXPECT_EQ(m_server.posted(ollama_path).size(), 1u);
    EXPECT_NE(last_post(ollama_path).find("Three replies"), std::string::npos) << last_post(ollama_path);
    EXPECT_NE(last_post(ollama_path).find(R"("model":"llama3.2:latest")"), std::string::npos) << last_post(ollama_path);
    // The paused replies still stream: their Stop buttons are live (red).
    EXPECT_TRUE(region_has(g.x + stop_x[1] - 8, g.y + last_actions_y - 8, 17, 17, danger()));
    EXPECT_TRUE(region_has(g.x + stop_x[2] - 8, g.y + last_actions_y - 8, 17, 17, danger()));
    step("09_three_streaming");

    // 5. Stop the second thread's reply; the third runs to its end.
    click_at(g, {stop_x[1], last_actions_y}, 1s);
    m_server.release_stalls();
    ASSERT_TRUE(eventually([&] {
        const auto texts = assistant_texts(conversation);
        return texts.size() == 4 && texts[3] == joined_words(held_words, 8);
    })) << program->output();
    EXPECT_EQ(assistant_texts(conversation)[2], paused_text);
    EXPECT_TRUE(eventually([&] { return !region_has(g.x + stop_x[1] - 8, g.y + last_actions_y - 8, 17, 17, danger()); }));
    step("10_stopped");

    // 6. Regenerate it: a fresh reply from the same provider replaces the
    //    stopped one.
    m_server.answer_post(anthropic_path, {.chunks = reply_chunks(anthropic_scene(), fresh_words), .gap = 40ms});
    click_at(g, {regenerate_x[1], last_actions_y}, 1s);
    EXPECT_TRUE(eventually([&] {
        const auto texts = assistant_texts(conversation);
        return texts.size() == 4 && texts[2] == joined_words(fresh_words, 5);
    })) << program->output();
    EXPECT_EQ(m_server.posted(anthropic_path).size(), 2u);
    EXPECT_TRUE(eventually([&] { return !region_has(g.x + stop_x[1] - 8, g.y + last_actions_y - 8, 17, 17, danger()); }));
    // The send button's arrow came along when the composer moved under the
    // columns (its spring once flew off on slow frames).
    EXPECT_TRUE(region_has(g.x + send_button.x - 10, g.y + send_button.y - 12, 20, 24, 0xffffff, 48));
    step("11_regenerated");

    // 7. Copy the first thread's reply.
    click_at(g, {copy_x[0], last_actions_y}, 800ms);
    auto copied = clipboard();
    while (!copied.empty() && std::isspace(static_cast<unsigned char>(copied.back())))
        copied.pop_back();
    auto expected_copy = joined_words(again_words, 6);
    expected_copy.pop_back();
    EXPECT_EQ(copied, expected_copy);

    // 8. The sidebar: rename the conversation and star it from its row's
    //    menu; search finds it by its new name, and not by a word it lacks.
    click_at(g, sidebar_toggle, 1s);
    const std::string new_name = "Journey notes";
    click(g, first_row.x, first_row.y, 3, 600ms);
    click_at(g, menu_rename, 600ms);
    click_at(g, drawer_first_field);
    key("ctrl+a");
    type_text(new_name);
    click_at(g, rename_save);
    EXPECT_TRUE(eventually([&] {
        const auto stored = stored_conversation(data_dir(), conversation);
        return stored && stored->name == new_name;
    })) << program->output();
    EXPECT_FALSE(star_shown(g));
    click(g, first_row.x, first_row.y, 3, 600ms);
    click_at(g, menu_star);
    EXPECT_TRUE(eventually([&] {
        const auto stored = stored_conversation(data_dir(), conversation);
        return stored && stored->starred;
    })) << program->output();
    move_to(g, 300, 600);
    EXPECT_TRUE(eventually([&] { return star_shown(g); }));
    step("12_renamed_starred");
    // A point of the (selected, grey) row below its text.
    const auto row_color = [&] { return pixel(g.x + 200, g.y + 133); };
    const auto with_row = row_color();
    click_at(g, search_field);
    type_text("zzz-none");
    EXPECT_TRUE(eventually([&] { return row_color() != with_row; }));
    step("13_search_nothing");
    const auto without_row = row_color();
    key("ctrl+a");
    key("BackSpace");
    type_text("journey");
    EXPECT_TRUE(eventually([&] { return row_color() == with_row; }));
    step("14_search_found");
    EXPECT_NE(without_row, with_row);
    key("ctrl+a");
    key("BackSpace");

    // 9. Dark mode from the title bar, then the second look in Settings.
    click_at(g, mode_toggle, 1s);
    EXPECT_TRUE(eventually([&] { return config_text().find(R"("app_theme_mode":"DARK")") != std::string::npos; }))
        << config_text();
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, background(theme::ThemeVariant::RadixThemes, true)),
              background(theme::ThemeVariant::RadixThemes, true));
    step("15_dark");
    click_at(g, settings_button, 1s);
    const auto settings_again = find_windows("^Settings$", window_limit);
    ASSERT_EQ(settings_again.size(), 1u);
    focus(settings_again[0]);
    s = geometry(settings_again[0]);
    click_at(s, general_tab, 800ms);
    click_at(s, look_trigger, 800ms);
    click_at(s, second_look_row, 1s);
    EXPECT_TRUE(eventually([&] { return config_text().find(R"("theme_variant":"Darudi RO")") != std::string::npos; }))
        << config_text();
    step("16_second_look_settings");
    send_close(settings_again[0]);
    EXPECT_TRUE(eventually([] { return windows_named("^Settings$").empty(); }));
    const auto second_dark = background(theme::ThemeVariant::BriselUI, true);
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, second_dark), second_dark);
    step("17_second_look");

    // 10. Quit, and start again: the same window, look, mode, key and words.
    const auto before = all_texts(conversation);
    send_close(main);
    ASSERT_EQ(program->wait_exit(exit_limit), 0) << program->output();

    auto again = start();
    ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << again->output();
    g = geometry(ids[0]);
    EXPECT_EQ(g.width, 1280);
    EXPECT_EQ(g.height, 1000);
    EXPECT_EQ(settled_pixel(g.x + g.width - 5, g.y + g.height - 5, second_dark), second_dark);
    auto stored_key = rizu_linux::read_credentials(key_target);
    ASSERT_TRUE(stored_key && *stored_key);
    EXPECT_EQ(std::string((*stored_key)->secret.begin(), (*stored_key)->secret.end()), api_key);
    EXPECT_TRUE(key_stored(anthropic_target, anthropic_api_key));
    EXPECT_EQ(all_texts(conversation), before);
    const auto stored = stored_conversation(data_dir(), conversation);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, new_name);
    EXPECT_TRUE(stored->starred);
    EXPECT_TRUE(eventually([&] { return star_shown(g); }));
    click_at(g, first_row, 1500ms);
    step("18_restarted");
    send_close(ids[0]);
    EXPECT_EQ(again->wait_exit(exit_limit), 0) << again->output();
}

} // namespace
} // namespace vovud_ai_chat


