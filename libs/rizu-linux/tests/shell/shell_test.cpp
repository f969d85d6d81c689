/*
 * Puts scripts of the test's own in place of the desktop programs that the shell helpers start,
 * and checks what those scripts were given. The fixture makes a directory for the test and sets it
 * first on PATH; a test writes a script there with fake(), calls the helper, then reads the
 * script's arguments with recorded(). The record is polled for, so no sign is needed from the
 * helper that the program has run. A script's output and exit code play the part of the user's
 * answer to a dialog.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "rizu-linux/shell/shell.hpp"

namespace rizu_linux::shell {
namespace {

namespace fs = std::filesystem;

// Fake desktop programs first on PATH; each records its arguments, one a line.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep parallel runs and neighbouring tests out of each
        // other's directory.
        dir = fs::temp_directory_path() / ("shell-test-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        old_path = std::getenv("PATH");
        setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
        fs::remove_all(dir);
    }

    void fake(const std::string& name, const std::string& body)
    {
        // The record is written aside and renamed, so a reader never sees it half written.
        const auto path = dir / name;
        const auto args = (dir / (name + ".args")).string();
        // The record is complete before the body runs, so a body of "exit 1" still leaves one
        // behind.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << args
                            << ".part\"\nmv \"" << args << ".part\" \"" << args << "\"\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    // The default wait is generous: a loaded machine may be slow to start the program.
    std::string recorded(const std::string& name, std::chrono::milliseconds wait = std::chrono::seconds(30))
    {
        const auto file = dir / (name + ".args");
        const auto deadline = std::chrono::steady_clock::now() + wait;
        // When the wait runs out the file cannot be opened and the answer is empty, just as for a
        // program started without arguments. A record left by an earlier call of the same program
        // ends the wait at once.
        while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    std::string old_path;
};

TEST(Shell, OnlyWebAddressesOpen)
{
    struct Case {
        std::string_view url;
        bool opens;
    } cases[] = {
        {"https://example.com", true}, {"HTTP://example.com", true}, {"file:///tmp/a", false},
        {"FILE:///etc/shadow", false},
        {"javascript:alert(1)", false}, {"-x", false},           {"/etc/passwd", false},
        {"smb://host/share", false},    {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_openable_url(c.url), c.opens) << c.url;
}

TEST_F(ShellTest, AddressesReachXdgOpenAsOneArgument)
{
    fake("xdg-open", "");
    // A shell would split this address or run the command inside it; one recorded line shows that
    // it arrived whole.
    const std::string url = "https://example.com/a?b=1&c=$(touch /tmp/owned);d='x'";
    open_url(url);
    EXPECT_EQ(recorded("xdg-open"), url + "\n");
}

TEST_F(ShellTest, RefusedAddressesStartNothing)
{
    fake("xdg-open", "");
    open_url("ssh://host");
    EXPECT_EQ(recorded("xdg-open", std::chrono::milliseconds(300)), "");
}

TEST_F(ShellTest, RelativeFileNamesAreNeverReadAsOptions)
{
    fake("xdg-open", "");
    open_with_system("--help");
    EXPECT_EQ(recorded("xdg-open"), (fs::current_path() / "--help").string() + "\n");
}

TEST_F(ShellTest, OpenDialogAnswersPathsNoneOrError)
{
    // The space in the first path shows that answers are split at newlines alone.
    fake("zenity", "printf '/tmp/a b\\n/tmp/c\\n'; exit 0");
    auto picked = prompt_for_paths({.files = true, .directories = false, .multiple = true, .prompt = "Attach"});
    ASSERT_TRUE(picked) << picked.error().to_string();
    EXPECT_EQ(*picked, (std::vector<fs::path>{"/tmp/a b", "/tmp/c"}));
    EXPECT_EQ(recorded("zenity"), "--file-selection\n--multiple\n--separator=\n\n--title=Attach\n");

    fake("zenity", "exit 1");
    auto cancelled = prompt_for_paths({});
    ASSERT_TRUE(cancelled);
    // Cancelling is a success that holds no paths, while exit code 3 below is an error.
    EXPECT_FALSE(*cancelled);

    fake("zenity", "exit 3");
    EXPECT_FALSE(prompt_for_paths({}));
}

TEST_F(ShellTest, SaveDialogStartsInTheCanonicalFolderWithOnlyTheName)
{
    fake("zenity", "printf '/tmp/out.txt\\n'");
    fs::create_directories(dir / "sub");
    // The folder's ".." is resolved, and the suggested name keeps just its last part:
    // "../../escape.txt" becomes "escape.txt".
    auto picked = prompt_for_new_path(dir / "sub" / ".." / "sub", "../../escape.txt");
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, fs::path("/tmp/out.txt"));
    EXPECT_EQ(recorded("zenity"),
              "--file-selection\n--save\n--filename=" + (fs::canonical(dir) / "sub" / "escape.txt").string() + "\n");
}

TEST_F(ShellTest, RestartStartsTheProgramOnceTheOldProcessHasEnded)
{
    fake("app", "");
    const pid_t old = fork();
    if (old == 0) {
        pause();
        _exit(0);
    }
    ASSERT_TRUE(spawn_restart(dir / "app", old));
    // This wait is meant to run out. The script gets no arguments, so its record is an empty file,
    // and the checks ask whether it exists instead of what it holds.
    recorded("app", std::chrono::milliseconds(400));
    EXPECT_FALSE(fs::exists(dir / "app.args")) << "started while the old process lives";
    kill(old, SIGTERM);
    // A killed child keeps its process id until it is reaped, so without this the old process
    // could still seem to be there.
    waitpid(old, nullptr, 0);
    recorded("app");
    EXPECT_TRUE(fs::exists(dir / "app.args"));
}

TEST(Shell, AppPathIsThisExecutable)
{
    auto path = app_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "rizu-linux_tests");
}

} // namespace
} // namespace rizu_linux::shell
