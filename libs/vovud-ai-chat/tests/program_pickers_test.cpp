// The model pickers of the real program under Xvfb with a local server that
// lists many models, some with very long names: the thread drawer's search
// keeps its popup in place while typing, and names of any length stay on one
// line within the window.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in the 900 × 576 window with one thread column.
constexpr int thread_settings_x = 537, thread_settings_y = 540;
constexpr int drawer_model_x = 700, drawer_model_y = 150;
// The picker's highlighted row and the distance between its rows.
constexpr std::uint32_t chosen_row = 0xe1e9ff;
constexpr int row_pitch = 32;
// Left of the drawer, inside the list.
constexpr int list_probe_x = 430;

std::string tags_of(const std::vector<std::string>& names)
{
    std::string body = R"({"models":[)";
    for (std::size_t i = 0; i < names.size(); ++i)
        body += fmt::format(R"({}{{"name":"{}","model":"{}","modified_at":"2025-01-01T00:00:00Z","size":1,)"
                            R"("digest":"d{}","details":{{"format":"gguf","family":"llama"}}}})",
                            i ? "," : "", names[i], names[i], i);
    return body + "]}";
}

// Hundreds of models, of which a search for "llama3" leaves a few: the
// others hold no "3".
std::vector<std::string> many_models()
{
    std::vector<std::string> names{"llama3.2:latest"};
    for (int i = 0; i < 400; ++i) {
        const std::string letters{static_cast<char>('a' + i / 26), static_cast<char>('a' + i % 26)};
        names.push_back(i % 50 == 0 ? "llama3-variant-" + letters + ":8b" : "mistral-" + letters + "-instruct:latest");
    }
    return names;
}

class ProgramPickers : public AppWindow {
protected:
    std::unique_ptr<ChildProcess> start_with_models(const std::vector<std::string>& names)
    {
        write_config(config_file(), m_server);
        m_server.answer_get("/ollama/api/tags", tags_of(names));
        seed_conversation(data_dir(), "Pickers", {&ollama_scene()});
        return start();
    }

    // The top of the picker's list: the first white pixel down a line left
    // of the drawer, over the dimmed conversation.
    static std::optional<int> list_top(const Geometry& g)
    {
        const std::string column = picture(g.x + list_probe_x, g.y, 1, g.height);
        for (int y = 0; y < g.height; ++y) {
            const auto* p = reinterpret_cast<const unsigned char*>(column.data()) + 4 * y;
            if (near_color(std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0], 0xffffff, 2))
                return y;
        }
        return std::nullopt;
    }
};

// Typed key by key into the thread drawer's model search, the list's top
// and with it the field stay where the list opened (it opened pushed up by
// the window's bottom edge), and each key's text shows.
TEST_F(ProgramPickers, TheDrawerSearchKeepsTheListInPlaceWhileItsRowsGo)
{
    auto program = start_with_models(many_models());
    const auto g = open_first_conversation(*program);
    click(g, thread_settings_x, thread_settings_y);
    settle_screen();
    click(g, drawer_model_x, drawer_model_y);
    settle_screen();
    screenshot("pickers_search_0.png");
    const std::optional<int> top = list_top(g);
    ASSERT_TRUE(top) << "no list at x " << list_probe_x << " of " << g.width;
    const std::string query = "llama3";
    for (std::size_t i = 0; i < query.size(); ++i) {
        SCOPED_TRACE(query.substr(0, i + 1));
        const std::string field = picture(g.x + list_probe_x, g.y + *top + 4, 200, 32);
        type_text(query.substr(i, 1));
        settle_screen();
        screenshot(fmt::format("pickers_search_{}.png", i + 1));
        EXPECT_EQ(list_top(g), top) << "the list keeps its place";
        EXPECT_TRUE(picture(g.x + list_probe_x, g.y + *top + 4, 200, 32) != field) << "the key shows in the field";
    }
    // What is left shows from the list's top: the thread's model first.
    EXPECT_TRUE(locate(g, chosen_row)) << "the chosen row is in view";
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// A model name of 300,000 characters with line breaks shows as its first
// characters do: one line, cut where the row ends, inside the window.
TEST_F(ProgramPickers, AModelNameOfAnyLengthShowsOneLineInsideTheWindow)
{
    std::string opening;
    while (opening.size() < 200)
        opening += "long-model-name-";
    std::string huge = opening;
    while (huge.size() < 300'000)
        huge += std::string(999, 'm') + "\\n";
    auto program = start_with_models({huge, opening, "llama3.2:latest"});
    const auto g = open_first_conversation(*program);
    click(g, thread_settings_x, thread_settings_y);
    settle_screen();
    click(g, drawer_model_x, drawer_model_y);
    settle_screen();
    screenshot("pickers_long_name.png");
    // The list opens at the thread's model, the last row; the two long names
    // lie above it, the huge one first.
    const auto chosen = locate(g, chosen_row);
    ASSERT_TRUE(chosen) << program->output();
    const auto band = [&](int y) { return picture(g.x + 260, g.y + y - 10, 600, 20); };
    EXPECT_TRUE(band(chosen->second - 2 * row_pitch) == band(chosen->second - row_pitch))
        << "the huge name's row shows as the row of its first characters";
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
