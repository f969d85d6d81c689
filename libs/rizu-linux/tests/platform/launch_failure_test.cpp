#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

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
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        id = run("xdotool search --name '^Failed to launch$' 2>/dev/null | head -n1");
        if (id.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(id.empty()) << "no box appeared";
    while (!id.empty() && id.back() == '\n')
        id.pop_back();
    for (int i = 0; i < 50 && shown.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i)
        run("xdotool windowfocus " + id + " key Return 2>/dev/null");
    EXPECT_EQ(shown.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

} // namespace
} // namespace rizu_linux
