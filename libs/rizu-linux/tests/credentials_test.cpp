#include <gtest/gtest.h>

#include "rizu-linux/credentials.hpp"

#include <cstdio>
#include <cstdlib>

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
    const std::string url = "https://api.example.test#Vovud-ai-chat-test";
    (void)rizu_linux::delete_credentials(url);

    auto none = rizu_linux::read_credentials(url);
    ASSERT_TRUE(none) << none.error().to_string();
    EXPECT_FALSE(*none);

    const std::vector<std::uint8_t> key = {'s', 'k', '-', 0, 0xff};
    auto written = rizu_linux::write_credentials(url, "Bearer", key);
    ASSERT_TRUE(written) << written.error().to_string();
    auto read = rizu_linux::read_credentials(url);
    ASSERT_TRUE(read && *read) << (read ? "none" : read.error().to_string());
    EXPECT_EQ(**read, (rizu_linux::Credential{"Bearer", key}));

    const std::vector<std::uint8_t> other = {'n', 'e', 'w'};
    ASSERT_TRUE(rizu_linux::write_credentials(url, "Other", other));
    read = rizu_linux::read_credentials(url);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, (rizu_linux::Credential{"Other", other})) << "a write replaces the url's credential";

    ASSERT_TRUE(rizu_linux::delete_credentials(url));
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
    EXPECT_EQ(**read, (rizu_linux::Credential{"Bearer", key}));
    ASSERT_TRUE(rizu_linux::delete_credentials(url));
}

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
                std::fprintf(stderr, "%s\n%s\n", read.error().message().c_str(), write.error().message().c_str());
                std::_Exit(3);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(3),
        "Failed to read credentials from the Secret Service: .*\nFailed to write credentials to the Secret Service: ");
}
