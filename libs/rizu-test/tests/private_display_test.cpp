#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "rizu-test/private_display.hpp"

namespace rizu_test {
namespace {

// A test binary that crashes must not leave its X server running: it would
// keep the output pipe that ctest reads open, and ctest would wait forever.
TEST(PrivateDisplay, TheServerEndsWithACrashedTest)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(fds[0]);
        PrivateDisplay display;
        const std::string name = display.started() ? std::getenv("DISPLAY") : "";
        (void)!write(fds[1], name.data(), name.size());
        close(fds[1]);
        // Crashes without running a destructor.
        signal(SIGABRT, SIG_DFL);
        abort();
    }
    close(fds[1]);
    std::string name;
    char buffer[64];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        name.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(test, &status, 0);
    if (name.empty())
        GTEST_SKIP() << "no Xvfb here";

    // Xvfb removes its socket when it ends.
    const std::string socket = "/tmp/.X11-unix/X" + name.substr(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (access(socket.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(access(socket.c_str(), F_OK), 0) << "the server of " << name << " still runs";
}

} // namespace
} // namespace rizu_test
