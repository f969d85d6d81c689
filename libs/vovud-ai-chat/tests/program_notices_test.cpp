// The real program's notices under Xvfb: failed replies say why in their own
// place, toasts stack beside the composer without covering it, and a
// database another program holds is said to be in use.

#include <gtest/gtest.h>

#include <unistd.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"
#include "theme/theme.hpp"
#include "xdb/connection.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// Places in the 900 × 576 window.
constexpr int layout_toggle_x = 337, layout_toggle_y = 456;

class ProgramNotices : public AppWindow {
protected:
    void set_up_providers() { set_up_scene_providers(m_server, config_file(), "notices"); }

    void send(const Geometry& g, const std::string& text)
    {
        click(g, composer_x, composer_y);
        type_text(text);
        key("Return");
    }

    // Waits for the program to log its `count`th failed reply.
    bool failed(ChildProcess& program, std::size_t count)
    {
        return eventually([&] {
            const auto output = program.output();
            std::size_t n = 0;
            for (auto at = output.find("reply failed: "); at != std::string::npos; at = output.find("reply failed: ", at + 1))
                ++n;
            return n >= count;
        });
    }

    static ModelServer::Reply refusal(int status, const std::string& message)
    {
        return {.status = status,
                .content_type = "application/json",
                .chunks = {R"({"error":{"message":")" + message + R"(","type":"error"}})"}};
    }
};

// Failures in a row, three of them long: at most three toasts show, a
// repeated one is counted on its toast, and none covers the composer's rows
// of buttons. The failed reply says why beside its mark.
TEST_F(ProgramNotices, ToastsStackAboveTheComposerAndAFailedReplySaysWhy)
{
    set_up_providers();
    seed_conversation(data_dir(), "Notices", {&openai_scene()});
    auto program = start();
    const auto g = open_first_conversation(*program);
    settle_screen();
    // The composer card's rows of buttons, above and below its text.
    auto buttons = [&] { return picture(g.x + 300, g.y + 430, 590, 40) + picture(g.x + 300, g.y + 515, 590, 50); };
    const std::string before = buttons();

    const auto path = openai_scene().reply_path;
    auto cut = ModelServer::Reply{.chunks = reply_chunks(openai_scene(), numbered_words("part", 3)), .cut = true};
    cut.chunks.pop_back();
    const std::string key_text = "Incorrect API key provided: sk-notices. You can find your API key at "
                                 "https://platform.example.com/account/api-keys and try again.";
    const std::vector<ModelServer::Reply> replies{
        cut,
        refusal(401, key_text),
        refusal(429, "Rate limit reached for requests of this organization: limit 3 per minute, used 3, "
                     "requested 1. Please try again in 20 seconds."),
        refusal(500, "The server had an error while processing your request. Sorry about that! You can retry "
                     "your request, or contact us through our help center."),
        refusal(401, key_text),
    };
    std::size_t sent = 0;
    for (const auto& reply : replies) {
        m_server.answer_post(path, reply);
        send(g, "Failure " + std::to_string(sent));
        ASSERT_TRUE(failed(*program, ++sent)) << program->output();
    }
    settle_screen();
    screenshot("notices_toasts_horizontal.png");
    EXPECT_EQ(buttons(), before) << "a toast covers the composer";
    // The log keeps the network stack's own words.
    EXPECT_NE(program->output().find("Transferred a partial file"), std::string::npos) << program->output();

    // The failed replies' marks and words, in the danger colour, above their
    // action bars: wider than a mark alone.
    const auto danger = rgb_of(theme::Theme::create({}).danger_scale().solid.step(11));
    std::optional<int> left, right;
    for (int x = 300; x < 880; x += 2)
        if (region_has(g.x + x, g.y + 60, 2, 340, danger, 12)) {
            left = left.value_or(x);
            right = x;
        }
    ASSERT_TRUE(left && right);
    EXPECT_GT(*right - *left, 150) << "the failure's words follow its mark";

    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// Beside the vertical composer a toast stands left of it: the panel's
// buttons stay uncovered.
TEST_F(ProgramNotices, InTheVerticalLayoutAToastStandsBesideTheComposer)
{
    set_up_providers();
    seed_conversation(data_dir(), "Vertical", {&openai_scene()});
    auto program = start();
    const auto g = open_first_conversation(*program);
    click(g, layout_toggle_x, layout_toggle_y);
    settle_screen();
    auto panel_top = [&] { return picture(g.x + 505, g.y + 50, 390, 90); };
    const std::string before = panel_top();
    m_server.answer_post(openai_scene().reply_path, refusal(429, "Rate limit reached for requests"));
    // The vertical composer's text is the panel's lower part.
    click(g, 700, 300);
    type_text("Vertical failure");
    key("Return");
    ASSERT_TRUE(failed(*program, 1)) << program->output();
    settle_screen();
    screenshot("notices_toast_vertical.png");
    EXPECT_EQ(panel_top(), before) << "the toast covers the composer's buttons";
    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// Another program holds the database: the window says it is in use, and
// nothing of the file changes.
TEST_F(ProgramNotices, ADatabaseHeldByAnotherProgramIsSaidToBeInUse)
{
    seed_conversation(data_dir(), "Held", {&openai_scene()});
    ::xdb::ConnectOptions options;
    options.filename = database_file().string();
    auto holder = ::xdb::Connection::open(options);
    ASSERT_TRUE(holder) << holder.error().to_string();
    ASSERT_TRUE(holder->execute_batch("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                      "UPDATE conversations SET name = 'Held' WHERE name = 'Held';"));

    auto program = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    EXPECT_TRUE(program->wait_for_output("The chat database is in use by another program", 60s)) << program->output();
    EXPECT_EQ(program->output().find("The chat database is not usable"), std::string::npos) << program->output();
    settle_screen();
    screenshot("notices_database_in_use.png");
    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
    ASSERT_TRUE(holder->execute_batch("COMMIT;"));
}

} // namespace
} // namespace vovud_ai_chat
