#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "rizu-linux/platform/launch_failure.hpp"

namespace rizu_linux {
namespace {

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

TEST(LaunchFailure, BoxIsCaptionedAndClosesWithReturn)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (run under scripts/with-services)";
    // The box blocks its caller until it closes, so it runs in a child
    // process: when it never closes, the test kills the child and fails
    // instead of hanging on a thread it cannot stop.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        show_launch_failure(xstd::Error("Creating OpenGL renderer: no context"));
        _exit(0);
    }
    // A loaded machine can take seconds to map the box.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string id;
    bool closed = false;
    int status = 0;
    while (!closed && std::chrono::steady_clock::now() < deadline) {
        if (id.empty()) {
            // The box carries its caption but no WM_CLASS, which xdotool's
            // name search skips; the window tree lists it either way.
            id = run("xwininfo -root -tree 2>/dev/null | awk '/\"Failed to launch\":/ {print $1; exit}'");
            while (!id.empty() && id.back() == '\n')
                id.pop_back();
        }
        if (!id.empty())
            run("xdotool windowfocus " + id + " key Return 2>/dev/null");
        closed = waitpid(child, &status, WNOHANG) == child;
        if (!closed)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!closed) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_FALSE(id.empty()) << "no box appeared";
    ASSERT_TRUE(closed) << "the box did not close with Return within 60 s; its process was killed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the box's process failed";
}

} // namespace
} // namespace rizu_linux
