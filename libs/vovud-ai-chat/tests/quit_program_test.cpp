// The real program under Xvfb: quitting while work is queued or while it
// starts, and later starts on the same data folder.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_fixture.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

using QuitProgram = AppWindow;

// The top-level windows of the X server, topmost first.
std::vector<std::string> stacking_topmost_first()
{
    std::vector<std::string> ids;
    std::istringstream lines(command_output({"xwininfo", "-root", "-children"}).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("0x");
        if (at != std::string::npos && line.find("children:") == std::string::npos)
            ids.push_back(std::to_string(std::stoul(line.substr(at), nullptr, 16)));
    }
    return ids;
}

// Whether `upper` is stacked above `lower`.
bool stacked_above(const std::string& upper, const std::string& lower)
{
    const auto ids = stacking_topmost_first();
    const auto a = std::find(ids.begin(), ids.end(), upper), b = std::find(ids.begin(), ids.end(), lower);
    return a != ids.end() && b != ids.end() && a < b;
}

TEST_F(QuitProgram, ClosingTheWindowWhileAnUpdateCheckIsQueuedEndsWithStatusZero)
{
    // The release server answers slowly, so the check is still queued or in
    // flight when the window goes.
    m_server.delay_get("/updates/release", 3s);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        auto program = start();
        const auto ids = find_windows();
        ASSERT_EQ(ids.size(), 1u) << program->output();
        // Every other run waits until the check has reached the server.
        if (run % 2 == 1) {
            ASSERT_TRUE(m_server.wait_for("/updates/release", exit_limit)) << program->output();
        }
        send_close(ids[0]);
        ASSERT_EQ(program->wait_exit(exit_limit), 0) << program->output();
    }
}

TEST_F(QuitProgram, ASecondStartOnTheSameDataFolderBringsTheFirstWindowToTheFrontAndEnds)
{
    auto first = start();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << first->output();

    // The Settings window opens over the chat window.
    constexpr int settings_from_right = 141, settings_y = 24;
    const Geometry main = geometry(ids[0]);
    click(main, main.width - settings_from_right, settings_y);
    const auto settings = find_windows("^Settings$", window_limit);
    ASSERT_EQ(settings.size(), 1u) << first->output();
    ASSERT_TRUE(eventually([&] { return stacked_above(settings[0], ids[0]); }, exit_limit));

    auto second = start();
    ASSERT_EQ(second->wait_exit(exit_limit), 0) << second->output();
    EXPECT_NE(second->output().find("already running"), std::string::npos) << second->output();
    EXPECT_TRUE(eventually([&] { return stacked_above(ids[0], settings[0]); }, exit_limit))
        << "the chat window was not raised;" << first->output();
    EXPECT_EQ(windows_named("^Vovud AI Chat$").size(), 1u);

    // Once the first has ended, a start owns the folder again.
    send_close(settings[0]);
    send_close(ids[0]);
    ASSERT_EQ(first->wait_exit(exit_limit), 0) << first->output();
    auto third = start();
    const auto again = find_windows();
    ASSERT_EQ(again.size(), 1u) << third->output();
    send_close(again[0]);
    EXPECT_EQ(third->wait_exit(exit_limit), 0) << third->output();
}

// Whether process `pid` listens on a local socket: the folder's owner does
// once it holds the folder.
bool listens_locally(pid_t pid)
{
    std::set<std::string> sockets;
    std::error_code error;
    for (fs::directory_iterator fd(fs::path("/proc") / std::to_string(pid) / "fd", error), end; !error && fd != end;
         fd.increment(error)) {
        const std::string target = fs::read_symlink(fd->path(), error).string();
        if (target.starts_with("socket:["))
            sockets.insert(target.substr(8, target.size() - 9));
    }
    // Num RefCount Protocol Flags Type St Inode Path; flags 00010000: listening.
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, inode;
        fields >> num >> refs >> protocol >> flags >> type >> state >> inode;
        if (flags == "00010000" && sockets.contains(inode))
            return true;
    }
    return false;
}

// A double click in a launcher starts the program twice at once: one runs,
// the other hands over to it and ends with status 0.
TEST_F(QuitProgram, TwoStartsAtOnceLeaveOneWindowAndBothEndWithStatusZero)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<ChildProcess> starts[2] = {start(), start()};
        int ended = -1;
        ASSERT_TRUE(eventually(
            [&] {
                for (int i = 0; i < 2 && ended < 0; ++i)
                    if (starts[i]->wait_exit(0ms))
                        ended = i;
                return ended >= 0;
            },
            exit_limit))
            << starts[0]->output() << starts[1]->output();
        ChildProcess& second = *starts[ended];
        ChildProcess& first = *starts[1 - ended];
        EXPECT_EQ(second.wait_exit(0ms), 0) << second.output();
        EXPECT_NE(second.output().find("already running"), std::string::npos) << second.output();
        const auto ids = find_windows();
        ASSERT_EQ(ids.size(), 1u) << first.output();
        send_close(ids[0]);
        ASSERT_EQ(first.wait_exit(exit_limit), 0) << first.output();
    }
}

// The first start answers a later one from the moment it holds the folder,
// however long its window takes: here it does nothing at all for a while,
// as a starved program on a busy machine.
TEST_F(QuitProgram, ALaterStartHandsOverToAFirstThatHasNoWindowYet)
{
    auto first = start();
    ASSERT_TRUE(eventually([&] { return listens_locally(first->pid()); }, window_limit)) << first->output();
    ASSERT_EQ(::kill(first->pid(), SIGSTOP), 0);
    auto second = start();
    // Longer than a later start once waited for the answer.
    sleep_for(6s);
    ASSERT_EQ(::kill(first->pid(), SIGCONT), 0);
    EXPECT_EQ(second->wait_exit(exit_limit), 0) << second->output();
    EXPECT_NE(second->output().find("already running"), std::string::npos) << second->output();
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << first->output();
    send_close(ids[0]);
    EXPECT_EQ(first->wait_exit(exit_limit), 0) << first->output();
}

// A window closed as soon as it exists, while the program still starts
// (before its first frame is on screen), ends the program normally.
TEST_F(QuitProgram, AWindowClosedWhileTheProgramStartsEndsItWithStatusZero)
{
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        auto program = start();
        std::string id;
        ASSERT_TRUE(eventually(
            [&] {
                std::istringstream found(
                    command_output({"xdotool", "search", "--pid", std::to_string(program->pid())}).value_or(""));
                return std::getline(found, id) && !id.empty();
            },
            window_limit))
            << program->output();
        send_close(id);
        ASSERT_EQ(program->wait_exit(exit_limit), 0) << program->output();
        EXPECT_TRUE(windows_named("^Vovud AI Chat$").empty());
    }
}

} // namespace
} // namespace vovud_ai_chat
