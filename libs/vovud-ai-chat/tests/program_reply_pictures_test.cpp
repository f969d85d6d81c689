// The real program under Xvfb with a reply that names pictures on this
// machine: only the one inside the files folder shows, nothing on a local
// address is fetched, and the window stays alive and drawing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <fmt/format.h>

#include "program_fixture.hpp"
#include "program_scenes.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

// 2 × 2 pictures of one colour.
constexpr char red_png[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
                           "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63"
                           "\x78\xc6\xc0\x00\x44\x0c\x10\x0a\x00\x1c\xce\x03\x99\xd6\xbb\x47\x1d\x00\x00\x00\x00\x49"
                           "\x45\x4e\x44\xae\x42\x60\x82";
constexpr char blue_png[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
                            "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63"
                            "\x60\x60\x78\x06\x46\x60\x0a\x00\x15\x9e\x03\x99\x92\x5f\x7f\xfb\x00\x00\x00\x00\x49\x45"
                            "\x4e\x44\xae\x42\x60\x82";
constexpr std::uint32_t red = 0xe60000, blue = 0x0000e6;

std::string write_picture(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return "file://" + path.string();
}

class ProgramReplyPictures : public AppWindow {};

TEST_F(ProgramReplyPictures, OnlyAPictureInTheFilesFolderShowsAndNoLocalAddressIsFetched)
{
    store_key(m_server, openai_scene(), "sk-pictures-" + std::to_string(getpid()));
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    m_server.answer_get("/pictures/blue.png", std::string(blue_png, sizeof blue_png - 1));
    const auto id = seed_conversation(data_dir(), "Pictures", {&openai_scene()});

    const fs::path files = data_dir() / "files";
    const std::string outside = write_picture(m_root / "blue.png", {blue_png, sizeof blue_png - 1});
    const std::string huge = write_picture(files / "huge.png", {blue_png, sizeof blue_png - 1});
    fs::resize_file(files / "huge.png", std::uint64_t{1} << 30);
    ASSERT_EQ(::mkfifo((files / "pipe.png").c_str(), 0600), 0);
    const std::string inside = write_picture(files / "red.png", {red_png, sizeof red_png - 1});
    // The refused ones first: the one that shows ends the reply, in view.
    const std::vector<std::string> words{
        "Pictures\n\n",
        fmt::format("![outside]({})\n\n", outside),
        fmt::format("![huge]({}) ![pipe](file://{})\n\n", huge, (files / "pipe.png").string()),
        fmt::format("![local]({}/pictures/blue.png)\n\n", m_server.base()),
        fmt::format("![inside]({})", inside)};
    m_server.answer_post(openai_scene().reply_path, {.chunks = reply_chunks(openai_scene(), words)});

    auto program = start();
    const auto g = open_first_conversation(*program);
    ASSERT_TRUE(send_and_await_reply(*program, g, id, "Show pictures", joined_words(words, words.size())));

    EXPECT_TRUE(eventually([&] { return locate(g, red, 40).has_value(); })) << program->output();
    settle_screen();
    screenshot("reply_pictures.png");
    EXPECT_FALSE(locate(g, blue, 40).has_value());
    // The refused ones sit above: scrolled into view, none shows either.
    for (int i = 0; i < 10; ++i)
        click(g, 600, 300, 4, 50ms);
    settle_screen();
    screenshot("reply_pictures_top.png");
    EXPECT_FALSE(locate(g, blue, 40).has_value());
    EXPECT_FALSE(m_server.wait_for("/pictures/blue.png", 1s)) << "a reply's picture reached a local address";
    EXPECT_FALSE(program->wait_exit(0ms).has_value()) << program->output();
    EXPECT_EQ(windows_named("^Vovud AI Chat$").size(), 1u);

    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

// 8192 a side decodes to 256 MiB, twice what the pictures held may take.
TEST_F(ProgramReplyPictures, APictureBiggerThanThePictureBudgetShowsAndStays)
{
    store_key(m_server, openai_scene(), "sk-pictures-" + std::to_string(getpid()));
    write_config(config_file(), m_server);
    m_server.answer_get("/ollama/api/tags", R"({"models":[]})");
    const auto id = seed_conversation(data_dir(), "Pictures", {&openai_scene()});

    const fs::path big = data_dir() / "files" / "big.png";
    fs::create_directories(big.parent_path());
    ASSERT_EQ(run_command({"convert", "-size", "8192x8192", "xc:#00e600", "PNG24:" + big.string()}), 0);
    const std::vector<std::string> words{"Big\n\n", fmt::format("![big](file://{})", big.string())};
    m_server.answer_post(openai_scene().reply_path, {.chunks = reply_chunks(openai_scene(), words)});

    auto program = start();
    const auto g = open_first_conversation(*program);
    ASSERT_TRUE(send_and_await_reply(*program, g, id, "Show it", joined_words(words, words.size())));

    constexpr std::uint32_t green = 0x00e600;
    EXPECT_TRUE(eventually([&] { return locate(g, green, 40).has_value(); }, 60s)) << program->output();
    settle_screen();
    screenshot("reply_big_picture.png");
    EXPECT_TRUE(locate(g, green, 40).has_value()) << "still shown once the screen is still";

    send_close(find_windows()[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
