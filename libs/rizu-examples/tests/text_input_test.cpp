// Runs the text input example on a private X server and types into its text
// area with xdotool as a user would: plain keys, a composed character,
// editing keys and undo, Alt and Super chords, then copies the text and
// reads the clipboard back with xclip while the program owns it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "rizu-test/private_display.hpp"

namespace rizu_examples {
namespace {

using namespace std::chrono_literals;
using rizu_test::run_command;

// Waits until the program prints `line` after the first `from` bytes of its
// output; the earlier output may hold the same line from before an edit.
bool printed_after(rizu_test::ChildProcess& program, const std::string& line, std::size_t from)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string out = program.output();
        if (out.size() > from && out.find(line + "\n", from) != std::string::npos)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(TextInputExample, TypesEditsUndoesAndCopiesThroughTheXServer)
{
    rizu_test::PrivateDisplay display;
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under scripts/with-services)";

    rizu_test::ChildProcess program({TEXT_INPUT_EXE}, {});
    ASSERT_TRUE(printed_after(program, "text ", 0)) << "the first paint reports the empty text";
    // Only once mapped: the window exists before its first frame shows.
    ASSERT_EQ(run_command({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^text input$", "windowfocus",
                           "--sync"}),
              0);

    std::size_t mark = program.output().size();
    ASSERT_EQ(run_command({"xdotool", "type", "--delay", "40", "hi you"}), 0);
    ASSERT_TRUE(printed_after(program, "text hi you", mark)) << program.output();

    // A keyboard with é on a key of its own: xdotool would otherwise bind é
    // to a spare key for a moment and put the map back, and a window still
    // busy with a frame reads the key under the restored map.
    ASSERT_EQ(run_command({"xmodmap", "-e", "keycode 255 = eacute Eacute"}), 0);
    mark = program.output().size();
    ASSERT_EQ(run_command({"xdotool", "type", "--delay", "40", "é"}), 0);
    ASSERT_TRUE(printed_after(program, "text hi youé", mark)) << "a composed character arrives whole";

    // A pause longer than the undo group interval: what follows is one group.
    std::this_thread::sleep_for(1200ms);
    mark = program.output().size();
    ASSERT_EQ(run_command({"xdotool", "key", "--delay", "40", "ctrl+BackSpace", "shift+Return", "x"}), 0);
    ASSERT_TRUE(printed_after(program, "text hi \\nx", mark)) << "a word deleted, a line feed and an x typed";
    mark = program.output().size();
    ASSERT_EQ(run_command({"xdotool", "key", "ctrl+z"}), 0);
    ASSERT_TRUE(printed_after(program, "text hi youé", mark)) << "undo takes back the whole group";

    // Alt and Super with a letter are keystrokes, not text: alt-b is bound
    // to nothing and types nothing; super-c is the other copy binding.
    mark = program.output().size();
    ASSERT_EQ(run_command({"xdotool", "key", "--delay", "40", "alt+b", "exclam"}), 0);
    ASSERT_TRUE(printed_after(program, "text hi youé!", mark)) << program.output().substr(mark);

    ASSERT_EQ(run_command({"xdotool", "key", "--delay", "40", "ctrl+a", "super+c"}), 0);
    std::string copied;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline &&
           (copied = rizu_test::command_output({"xclip", "-selection", "clipboard", "-o"}).value_or("")) != "hi youé!")
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(copied, "hi youé!");
    EXPECT_EQ(program.output().find("text hi youé!c"), std::string::npos) << "super-c typed no c";
}

} // namespace
} // namespace rizu_examples
