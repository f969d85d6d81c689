#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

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
    auto shown = std::async(std::launch::async, [] {
        show_launch_failure(xstd::Error("Creating OpenGL renderer: no context"));
    });
    // A loaded machine can take seconds to map the box; the call returns only
    // once the box is closed, so keep looking until it is (else the future's
    // destructor would wait forever and hang the whole test binary).
    std::string id;
    bool closed = false;
    for (int i = 0; i < 600 && !closed; ++i) {
        if (id.empty()) {
            // The box carries its caption but no WM_CLASS, which xdotool's
            // name search skips; the window tree lists it either way.
            id = run("xwininfo -root -tree 2>/dev/null | awk '/\"Failed to launch\":/ {print $1; exit}'");
            while (!id.empty() && id.back() == '\n')
                id.pop_back();
        }
        if (!id.empty())
            run("xdotool windowfocus " + id + " key Return 2>/dev/null");
        closed = shown.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
    }
    EXPECT_FALSE(id.empty()) << "no box appeared";
    EXPECT_TRUE(closed) << "the box did not close with Return";
}

} // namespace
} // namespace rizu_linux
