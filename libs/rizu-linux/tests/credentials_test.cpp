/*
 * Checks that keys are stored, read, replaced and deleted by URL through the desktop's Secret
 * Service. A read has two layers: an error when the service fails, and a success with an empty
 * optional when nothing is stored. The Credentials tests use the session's keyring and clean up
 * their own URLs. The last two cover a locked keyring, answered through its prompt, and a bus that
 * does not exist, tried in a child process.
 */
#include <gtest/gtest.h>

#include "rizu-linux/credentials.hpp"
#include "rizu-test/private_display.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

// Needs a Secret Service: run inside scripts/with-services.
class Credentials : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session; run inside scripts/with-services";
    }
};

TEST_F(Credentials, WriteReadOverwriteDelete)
{
    // An earlier run that was cut short may have left this entry behind. The result of the delete
    // is ignored, since deleting a missing entry is an error.
    const std::string url = "https://api.example.test#Vovud-ai-chat-test";
    (void)rizu_linux::delete_credentials(url);

    auto none = rizu_linux::read_credentials(url);
    ASSERT_TRUE(none) << none.error().to_string();
    EXPECT_FALSE(*none);

    // The zero byte and 0xff show that a key is kept as raw bytes with a length, not as a C string
    // or as UTF-8 text.
    const std::vector<std::uint8_t> key = {'s', 'k', '-', 0, 0xff};
    auto written = rizu_linux::write_credentials(url, "Bearer", key);
    ASSERT_TRUE(written) << written.error().to_string();
    auto read = rizu_linux::read_credentials(url);
    // The message is built for both failures: an error prints its text, a missing entry prints
    // "none".
    ASSERT_TRUE(read && *read) << (read ? "none" : read.error().to_string());
    EXPECT_EQ(**read, (rizu_linux::Credential{"Bearer", key}));

    const std::vector<std::uint8_t> other = {'n', 'e', 'w'};
    // The name changes along with the key, so the replacement has to go by URL alone; matching on
    // the name too would leave the "Bearer" entry in place.
    ASSERT_TRUE(rizu_linux::write_credentials(url, "Other", other));
    read = rizu_linux::read_credentials(url);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, (rizu_linux::Credential{"Other", other})) << "a write replaces the url's credential";

    ASSERT_TRUE(rizu_linux::delete_credentials(url));
    // After a delete the read succeeds and is empty, the same answer as before the first write.
    read = rizu_linux::read_credentials(url);
    ASSERT_TRUE(read);
    EXPECT_FALSE(*read);
    EXPECT_FALSE(rizu_linux::delete_credentials(url)) << "deleting a missing credential is an error";
}

TEST_F(Credentials, AStoreTheKeyringRefusesKeepsThePreviousKey)
{
    const std::string url = "https://refusing.example.test#Vovud-ai-chat-test";
    (void)rizu_linux::delete_credentials(url);
    const std::vector<std::uint8_t> key = {'o', 'l', 'd'};
    ASSERT_TRUE(rizu_linux::write_credentials(url, "Bearer", key));

    // The keyring takes attribute values as UTF-8 text only, so it refuses this item.
    auto refused = rizu_linux::write_credentials(url, "Bearer\xff", std::vector<std::uint8_t>{'n', 'e', 'w'});
    EXPECT_FALSE(refused);

    auto read = rizu_linux::read_credentials(url);
    ASSERT_TRUE(read && *read) << (read ? "the previous key is gone" : read.error().to_string());
    // The old pair must be whole after the refused write, so a write may not remove the previous
    // entry before the new one has been accepted.
    EXPECT_EQ(**read, (rizu_linux::Credential{"Bearer", key}));
    ASSERT_TRUE(rizu_linux::delete_credentials(url));
}

// A keyring may be locked (the person locked it, or logged in without its
// password): reading a key then asks the desktop to unlock it, and the key is
// read once the password is typed into the desktop's prompt. The test locks
// the keyring it runs with, so it runs only in a session of its own, which
// its CTest entry starts (VOVUD_PRIVATE_KEYRING).
TEST(LockedKeyring, ReadingAKeyAsksForTheKeyringToBeUnlocked)
{
    using namespace std::chrono_literals;
    // DISPLAY is needed as well, because the prompt is a window that xdotool finds and types into.
    if (!std::getenv("VOVUD_PRIVATE_KEYRING") || !std::getenv("DISPLAY"))
        GTEST_SKIP() << "locks the session's keyring: run through the rizu-linux_locked_keyring_tests entry";
    const std::string url = "https://locked.example.test#Vovud-ai-chat-test";
    const std::vector<std::uint8_t> key = {'s', 'k', '-', '1'};
    // Stored while the keyring is still open, so that the later read has something to find.
    ASSERT_TRUE(rizu_linux::write_credentials(url, "Bearer", key));

    const std::vector<std::string> service = {"gdbus", "call", "--session", "--dest", "org.freedesktop.secrets",
                                              "--object-path", "/org/freedesktop/secrets", "--method"};
    // Appends the method and its arguments to the fixed gdbus call and returns what the command
    // printed.
    auto call = [&](std::vector<std::string> method) {
        auto args = service;
        args.insert(args.end(), method.begin(), method.end());
        return rizu_test::command_output(std::move(args));
    };
    // "(objectpath '/org/freedesktop/secrets/collection/login',)"
    const auto alias = call({"org.freedesktop.Secret.Service.ReadAlias", "default"});
    ASSERT_TRUE(alias);
    // Takes the path between the first two quotes. Without any quote open is npos, open + 1 wraps
    // to 0 and the second search fails too, so the one check on close covers both.
    const auto open = alias->find('\'');
    const auto close = alias->find('\'', open + 1);
    ASSERT_NE(close, std::string::npos) << *alias;
    const std::string collection = alias->substr(open + 1, close - open - 1);
    ASSERT_TRUE(call({"org.freedesktop.Secret.Service.Lock", "['" + collection + "']"}));

    // The read blocks until the prompt is answered, so it runs on its own thread while this one
    // answers. The future's destructor waits for that thread, so the captured url outlives it even
    // when an assertion returns early.
    auto reading = std::async(std::launch::async, [&] { return rizu_linux::read_credentials(url); });
    // The desktop's prompt, answered as a person would.
    std::string prompt;
    // Stops when the prompt is found, when the read ends without having asked, or after 30
    // seconds.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         prompt.empty() && reading.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < deadline;) {
        // xdotool prints one window id per line; the first match is used.
        if (auto found = rizu_test::command_output({"xdotool", "search", "--name", "Unlock"}); found && !found->empty())
            prompt = found->substr(0, found->find('\n'));
        else
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(prompt.empty()) << "reading a key in a locked keyring asked for no unlock";
    // The password scripts/with-services made the keyring with.
    EXPECT_EQ(rizu_test::run_command({"xdotool", "windowfocus", "--sync", prompt, "type", "--delay", "20", "vovud-test"}), 0);
    EXPECT_EQ(rizu_test::run_command({"xdotool", "key", "--window", prompt, "Return"}), 0);
    // Bounded, because get() below would wait without a limit.
    ASSERT_EQ(reading.wait_for(30s), std::future_status::ready);
    auto read = reading.get();
    ASSERT_TRUE(read && *read) << (read ? "no key after the unlock" : read.error().to_string());
    EXPECT_EQ(**read, (rizu_linux::Credential{"Bearer", key}));
    EXPECT_TRUE(rizu_linux::delete_credentials(url));
}

// The child points the bus address at a path that does not exist and exits with 3 only when both
// calls fail, so a call that wrongly succeeds shows as exit code 0. The environment changes in the
// child alone.
TEST(CredentialsDeathTest, NoSecretServiceIsAClearError)
{
    // A fresh process: the bus connection of earlier tests must not be reused.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vovud-bus", 1);
            auto read = rizu_linux::read_credentials("https://api.example.test");
            auto write = rizu_linux::write_credentials("https://api.example.test", "Bearer", std::vector<std::uint8_t>{1});
            if (!read && !write) {
                // EXPECT_EXIT matches its pattern against standard error, so both messages are
                // printed there, the read's first as the pattern expects.
                std::fprintf(stderr, "%s\n%s\n", read.error().message().c_str(), write.error().message().c_str());
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3),
        "Failed to read credentials from the Secret Service: .*\nFailed to write credentials to the Secret Service: ");
}
