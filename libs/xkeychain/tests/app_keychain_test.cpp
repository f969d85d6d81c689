/*
 * Checks that the free functions reach the Keychain set as the app's global, and that calling one
 * before it is set ends the process.
 */
#include <gtest/gtest.h>

#include <rizu-test/memory_credentials.hpp>
#include <rizu-test/test_platform.hpp>

#include "xkeychain/app_keychain.hpp"

TEST(AppKeychain, OperationsGoThroughTheGlobal)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    auto store = std::make_shared<rizu_test::MemoryCredentials>();
    app->set_global(xkeychain::Keychain(xkeychain::OsKeychain{"Vovud-ai-chat", store}));
    rizu::PlatformScheduler scheduler(platform->test_dispatcher());
    ASSERT_TRUE(*scheduler.block(xkeychain::create_or_update(*app, "openai", "Bearer", {'k'})));
    auto read = *scheduler.block(xkeychain::read(*app, "openai"));
    ASSERT_TRUE(read && *read);
    EXPECT_EQ((*read)->user_name, "Bearer");
    // Keychain::url makes the part after url=; the store adds the prefix.
    EXPECT_TRUE(store->entries().contains("revazi:url=openai#Vovud-ai-chat"));
}

TEST(AppKeychainDeathTest, UseBeforeInstallStopsTheProcess)
{
    // The block runs in a child process. The task is not awaited: the global is already looked up
    // when read is called.
    EXPECT_DEATH(
        {
            auto app = rizu::App::create(std::make_shared<rizu_test::TestPlatform>());
            auto task = xkeychain::read(*app, "openai");
        },
        "no global of type xkeychain::keychain::Keychain exists");
}
