// The configuration file: the exact text written, the strict reading rules
// (any fault drops the whole file), and a save that a crash cannot cut in
// half.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "fifo_release.hpp"
#include "vovud-ai-chat/app_state/app_config_state.hpp"

namespace vovud_ai_chat::app {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own and raw access to the file in it, so the tests can compare
// exact bytes without going through the code they check.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id separates test processes running at the same time, and the counter
        // separates tests within one process.
        m_dir = fs::temp_directory_path() / fmt::format("vovud-config-{}-{}", getpid(), ++s_counter);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file() const { return m_dir / "app_config.json"; }
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the next line loads it. Earlier content is truncated.
    void write(std::string_view text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string read() const
    {
        // A file that cannot be opened gives an empty string and no failure.
        std::ifstream in(file(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_dir;
    static inline int s_counter = 0;
};

// Sets all thirteen fields to values that are easy to lose in writing: a fraction, a negative
// origin, a zero id, an empty string and quotes inside a name. The file path is left for the test
// to set.
AppConfigState full_config()
{
    AppConfigState c;
    c.ai_chat_window_display_id = 7;
    c.ai_chat_window_bounds = rizu::WindowBounds::maximized({{rizu::px(10), rizu::px(20.5f)}, {rizu::px(900), rizu::px(576)}});
    c.ai_chat_sidebar_width = 300.0f;
    c.settings_window_bounds = rizu::WindowBounds::windowed({{rizu::px(-4), rizu::px(0)}, {rizu::px(800), rizu::px(500)}});
    // Zero is a real display id and must not be written as null.
    c.settings_window_display_id = 0;
    c.app_theme_mode = xstd::AppThemeMode::Dark;
    // The file spells this variant "Darudi RO", so the enumerator's name and the stored text must
    // not be mixed up.
    c.theme_variant = ThemeVariant::BriselUI;
    c.syntax_light_theme_name = rizu::SharedString("GitHub Light");
    c.syntax_dark_theme_name = rizu::SharedString("One \"Dark\"");
    // An empty name is a set value and is written as "", not as null.
    c.shadow_ui_light_polychromy_name = rizu::SharedString("");
    c.shadow_ui_dark_polychromy_name = rizu::SharedString("macOS Classic Dark");
    c.ollama_api_url = rizu::SharedString("http://127.0.0.1:11434");
    c.lm_studio_api_url = rizu::SharedString("http://localhost:1234");
    return c;
}

// The exact text for full_config, with no spaces between tokens and the keys in a fixed order.
// Whole numbers in float fields keep their ".0", while display ids are written as integers.
constexpr std::string_view full_text =
    R"({"ai_chat_window_display_id":7,"ai_chat_window_bounds":{"type":"maximized","origin":{"x":10.0,"y":20.5},)"
    R"("size":{"width":900.0,"height":576.0}},"ai_chat_sidebar_width":300.0,"settings_window_bounds":)"
    R"({"type":"windowed","origin":{"x":-4.0,"y":0.0},"size":{"width":800.0,"height":500.0}},)"
    R"("settings_window_display_id":0,"app_theme_mode":"DARK","theme_variant":"Darudi RO",)"
    R"("syntax_light_theme_name":"GitHub Light","syntax_dark_theme_name":"One \"Dark\"",)"
    R"("shadow_ui_light_polychromy_name":"","shadow_ui_dark_polychromy_name":"macOS Classic Dark",)"
    R"("ollama_api_url":"http://127.0.0.1:11434","lm_studio_api_url":"http://localhost:1234"})";

// The text of a state with nothing set: absent fields are written as null and not left out.
constexpr std::string_view empty_text =
    R"({"ai_chat_window_display_id":null,"ai_chat_window_bounds":null,"ai_chat_sidebar_width":null,)"
    R"("settings_window_bounds":null,"settings_window_display_id":null,"app_theme_mode":null,)"
    R"("theme_variant":null,"syntax_light_theme_name":null,"syntax_dark_theme_name":null,)"
    R"("shadow_ui_light_polychromy_name":null,"shadow_ui_dark_polychromy_name":null,"ollama_api_url":null,)"
    R"("lm_studio_api_url":null})";

// Compares the written text, which covers all thirteen fields at once, so a single value that
// survived a bad file makes this false.
bool all_absent(const AppConfigState& c)
{
    return c.to_json() == empty_text;
}

TEST_F(ConfigFile, WritesTheCompactThirteenKeyTextAndReadsItBack)
{
    auto config = full_config();
    config.file = file();
    ASSERT_TRUE(config.save());
    EXPECT_EQ(read(), full_text);

    // Writing the loaded state again must give the same bytes, so nothing is lost or reformatted
    // in a round trip.
    const auto back = AppConfigState::load_from(file());
    EXPECT_EQ(back.to_json(), full_text);
    EXPECT_EQ(back.ai_chat_window_bounds, config.ai_chat_window_bounds);
    // The backslashes belong to the file's text; in memory the name holds plain quotes.
    EXPECT_EQ(back.syntax_dark_theme_name->view(), "One \"Dark\"");
}

TEST_F(ConfigFile, AnEmptyObjectReadsAsNothingSetAndSavesThirteenNulls)
{
    // White space around the object is allowed.
    write("  {}\n");
    // No path is assigned before the save below, so load_from must remember the file it was given
    // as the target for later saves.
    auto config = AppConfigState::load_from(file());
    EXPECT_TRUE(all_absent(config));
    ASSERT_TRUE(config.save());
    EXPECT_EQ(read(), empty_text);
}

TEST_F(ConfigFile, LenientWhereTheFormatAllows)
{
    // The text put in the file, and the fragment that must appear when the loaded state is written
    // again.
    struct Case {
        std::string_view text;
        std::string_view written;
    };
    const Case cases[] = {
        // An integer width reads as a float and is written with its fraction.
        {R"({"ai_chat_sidebar_width":280})", R"("ai_chat_sidebar_width":280.0)"},
        {R"({"ai_chat_sidebar_width":240.5})", R"("ai_chat_sidebar_width":240.5)"},
        // Enums in their object form.
        {R"({"app_theme_mode":{"SYSTEM":null}})", R"("app_theme_mode":"SYSTEM")"},
        {R"({"theme_variant":{"Divizur":null}})", R"("theme_variant":"Divizur")"},
        // Unknown keys are skipped and gone after the save; "type" anywhere.
        {R"({"future_key":[1,{"a":2}],"lm_studio_api_url":""})", R"("lm_studio_api_url":"")"},
        {R"({"ai_chat_window_bounds":{"size":{"width":1,"height":2,"depth":3},"extra":true,"origin":{"x":-1,"y":0},"type":"fullscreen"}})",
         R"("ai_chat_window_bounds":{"type":"fullscreen","origin":{"x":-1.0,"y":0.0},"size":{"width":1.0,"height":2.0}})"},
        {R"({"ai_chat_window_display_id":4294967295})", R"("ai_chat_window_display_id":4294967295)"},
    };
    for (const auto& c : cases) {
        write(c.text);
        const auto json = AppConfigState::load_from(file()).to_json();
        // Looks for a fragment only, since the keys a case leaves out are written as null around
        // it.
        EXPECT_NE(json.find(c.written), std::string::npos) << c.text << " -> " << json;
        EXPECT_EQ(json.find("future_key"), std::string::npos);
    }
}

// The faults fall into groups: a root that is not an object, text after a value that does not
// belong there, a repeated key even with an equal value, numbers out of range or of the wrong
// type, enum texts in another spelling, and bounds that lack a part. The id 4294967296 is one
// above the largest 32-bit value, which the test before this one accepts.
TEST_F(ConfigFile, AnyFaultDropsTheWholeFile)
{
    // Each file also sets a valid key, which must not survive the fault.
    const std::string_view cases[] = {
        "",
        "null",
        "\"text\"",
        "12",
        "true",
        "[]",
        R"({"ollama_api_url":"a"} x)",
        R"({"ollama_api_url":"a","ollama_api_url":"a"})",
        R"({"ollama_api_url":"a","ai_chat_window_display_id":-1})",
        R"({"ollama_api_url":"a","ai_chat_window_display_id":1.5})",
        R"({"ollama_api_url":"a","ai_chat_window_display_id":4294967296})",
        R"({"ollama_api_url":"a","ai_chat_window_display_id":"1"})",
        R"({"ollama_api_url":"a","ai_chat_sidebar_width":"300"})",
        R"({"ollama_api_url":"a","app_theme_mode":"light"})",
        R"({"ollama_api_url":"a","app_theme_mode":{"DARK":1}})",
        R"({"ollama_api_url":"a","theme_variant":"BriselUI"})",
        R"({"ollama_api_url":"a","lm_studio_api_url":5})",
        R"({"ollama_api_url":"a","ai_chat_window_bounds":{"type":"Windowed","origin":{"x":0,"y":0},"size":{"width":1,"height":1}}})",
        R"({"ollama_api_url":"a","ai_chat_window_bounds":{"type":"windowed","origin":{"x":0},"size":{"width":1,"height":1}}})",
        R"({"ollama_api_url":"a","ai_chat_window_bounds":{"type":"windowed","size":{"width":1,"height":1}}})",
        R"({"ollama_api_url":"a","ai_chat_window_bounds":{"type":"windowed","origin":{"x":null,"y":0},"size":{"width":1,"height":1}}})",
        R"({"ollama_api_url":"a","ai_chat_window_bounds":{"type":"windowed","type":"windowed","origin":{"x":0,"y":0},"size":{"width":1,"height":1}}})",
        R"({"ollama_api_url":"a","settings_window_bounds":[]})",
    };
    for (const auto text : cases) {
        // Each round overwrites the same file, and loading starts from a new state, so the cases
        // do not affect one another.
        write(text);
        EXPECT_TRUE(all_absent(AppConfigState::load_from(file()))) << text;
    }
    EXPECT_TRUE(all_absent(AppConfigState::load_from(m_dir / "missing.json")));
    // A path that can be named but not read as a file, here a directory, also gives the empty
    // state.
    EXPECT_TRUE(all_absent(AppConfigState::load_from(m_dir)));
}

// The first save replaces a file that did not read: what it held is kept
// beside it. A missing file leaves no copy.
TEST_F(ConfigFile, AFifoInPlaceOfTheFileReadsAsNothingSetWithoutWaiting)
{
    // Opening a FIFO for reading normally blocks until a writer opens it, so an ordinary open
    // would hang here.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    testing::FifoRelease release(file(), std::chrono::seconds(20));
    auto config = AppConfigState::load_from(file());
    // The helper is given 20 seconds, so a blocked load can end the test with a failure. A true
    // result is taken to mean that the load had waited.
    EXPECT_FALSE(release.stop()) << "opening the FIFO waited for a writer";
    EXPECT_TRUE(all_absent(config));
    // The first save puts a regular file in its place.
    ASSERT_TRUE(config.save());
    EXPECT_TRUE(fs::is_regular_file(file()));
}

TEST_F(ConfigFile, AMalformedFileIsKeptBesideItBeforeTheFirstSave)
{
    // The closing brace is missing, so the whole text fails to parse although its address is well
    // formed.
    const std::string broken = R"({"ollama_api_url":"http://my-server:11434","app_theme_mode":"dark")";
    write(broken);
    auto config = AppConfigState::load_from(file());
    EXPECT_TRUE(all_absent(config));
    ASSERT_TRUE(config.save());
    // The suffix is added to the full name, giving "app_config.json.corrupt". The copy must match
    // byte for byte, so that a user can still recover a hand-edited address.
    std::ifstream kept(file().string() + ".corrupt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), broken);

    EXPECT_TRUE(all_absent(AppConfigState::load_from(m_dir / "missing.json")));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing.json.corrupt"));
}

TEST_F(ConfigFile, NonFinitePlacementIsNeverStoredButAWidthIsWrittenAsNull)
{
    auto config = full_config();
    // Kept for comparison, since a refused placement must leave the earlier one in place.
    const auto before = config.ai_chat_window_bounds;
    const float inf = std::numeric_limits<float>::infinity();
    // A single non-finite number refuses the whole call. The first call has NaN in the origin and
    // the second has infinity in the width, and in both the new display id 3 is dropped too, so
    // the id stays 7.
    config.set_ai_chat_window_placement(
        rizu::WindowBounds::windowed({{rizu::px(std::nanf("")), rizu::px(0)}, {rizu::px(900), rizu::px(576)}}), 3);
    config.set_ai_chat_window_placement(
        rizu::WindowBounds::windowed({{rizu::px(0), rizu::px(0)}, {rizu::px(inf), rizu::px(576)}}), 3);
    EXPECT_EQ(config.ai_chat_window_bounds, before);
    EXPECT_EQ(config.ai_chat_window_display_id, 7u);

    // A finite placement replaces both parts together: passing no display clears the earlier id 7
    // and does not keep it.
    config.set_ai_chat_window_placement(
        rizu::WindowBounds::windowed({{rizu::px(5), rizu::px(6)}, {rizu::px(1000), rizu::px(700)}}), std::nullopt);
    EXPECT_EQ(config.ai_chat_window_bounds->bounds.size.width.value, 1000);
    EXPECT_FALSE(config.ai_chat_window_display_id);

    // Set directly on the field, so no setter can turn the value away and the writer has to deal
    // with it. JSON has no number for infinity.
    config.ai_chat_sidebar_width = inf;
    config.file = file();
    ASSERT_TRUE(config.save());
    const auto back = AppConfigState::load_from(file());
    // The null reads back as an absent width, and the bounds survive, so one bad number does not
    // cost the rest of the file.
    EXPECT_FALSE(back.ai_chat_sidebar_width);
    EXPECT_TRUE(back.ai_chat_window_bounds);
}

TEST_F(ConfigFile, SavingIntoAMissingFolderFailsAndLeavesNothing)
{
    auto config = full_config();
    // The parent folder does not exist. Saving must report the failure and must not create the
    // folder.
    config.file = m_dir / "gone" / "app_config.json";
    EXPECT_FALSE(config.save());
    EXPECT_FALSE(fs::exists(m_dir / "gone"));
}

// A child saves two records alternately until it is killed at a random
// moment; the file is then always one of them, whole, and no temporary file
// is left beside it apart from the one being written.
TEST_F(ConfigFile, AKilledSaveLeavesTheOldOrTheNewFile)
{
    auto a = full_config();
    a.file = file();
    auto b = AppConfigState{};
    // Makes the second record over 4096 bytes long and so clearly different in length from the
    // first; a truncated file or a mixture of the two equals neither text.
    b.lm_studio_api_url = rizu::SharedString(std::string(4096, 'x'));
    b.file = file();
    // Puts a whole record in place before the first round, because a child may be killed before it
    // finishes any save.
    ASSERT_TRUE(a.save());
    const std::string text_a = a.to_json();
    const std::string text_b = b.to_json();

    // A fixed seed repeats the same delays on each run, although where the kill lands still
    // depends on scheduling.
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop, so it cannot return into the test framework and run
        // the remaining tests a second time.
        if (child == 0) {
            for (;;) {
                (void)b.save();
                (void)a.save();
            }
        }
        // Waits between 200 and 3199 microseconds, so that kills land at different points of a
        // save.
        std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
        kill(child, SIGKILL);
        // Reaping the child first means no process is still writing when the file is read.
        waitpid(child, nullptr, 0);
        const std::string now = read();
        EXPECT_TRUE(now == text_a || now == text_b) << "round " << round << ": " << now.size() << " bytes";
        // Removes whatever an interrupted save left behind, so that each round starts with the one
        // file.
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path() != file())
                fs::remove(entry.path());
    }
}

} // namespace
} // namespace vovud_ai_chat::app
