/*
 * Points the XDG variables and HOME at temporary folders and checks which paths result and whether
 * they are created. The variables belong to the whole process, and the configuration and data
 * folders are fixed by their first use, so the order of settings and calls matters.
 */
#include <gtest/gtest.h>

#include "xdirs/xdirs.hpp"

#include <cstdlib>
#include <string>

namespace {

std::filesystem::path fresh_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "xdirs-test-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

} // namespace

TEST(Dirs, FoldersFollowXdgAndAreCreated)
{
    // The variables must be set before the first lookups below, whose results last for the
    // process.
    auto root = fresh_dir();
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);

    const auto& config = xdirs::config_dir("Vovud-ai-chat");
    EXPECT_EQ(config, root / "config" / "Vovud-ai-chat");
    EXPECT_TRUE(std::filesystem::is_directory(config));
    EXPECT_EQ(xdirs::config_dir("Another"), config) << "the first identifier decides";

    EXPECT_EQ(xdirs::data_dir(), root / "data" / "Vovud-AI-Chat");
    EXPECT_TRUE(std::filesystem::is_directory(xdirs::data_dir()));
    std::filesystem::remove_all(root);
}

TEST(Dirs, CacheFolderFollowsXdgThenHomeAndIsNotCreated)
{
    auto root = fresh_dir();
    const char* home = std::getenv("HOME");
    // Copied because changing HOME may invalidate the pointer that getenv returned.
    const std::string saved_home = home ? home : "";
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    EXPECT_EQ(xdirs::cache_dir(), root / "cache" / "Vovud-AI-Chat");
    EXPECT_FALSE(std::filesystem::exists(root / "cache"));
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    ::setenv("HOME", root.c_str(), 1);
    // The relative XDG value is skipped, so the path comes from HOME.
    EXPECT_EQ(xdirs::cache_dir(), root / ".cache" / "Vovud-AI-Chat");
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(xdirs::cache_dir(), std::filesystem::path());
    if (home)
        ::setenv("HOME", saved_home.c_str(), 1);
    std::filesystem::remove_all(root);
}

// GoogleTest runs suites whose names end in DeathTest first, so the data folder has not been
// computed yet; a stored path would be returned without stopping. The variables are unset only in
// the child process.
TEST(DirsDeathTest, NoHomeAndNoXdgStopsTheProcess)
{
    EXPECT_DEATH(
        {
            ::unsetenv("XDG_DATA_HOME");
            ::unsetenv("HOME");
            (void)xdirs::data_dir();
        },
        "Data directory must exist");
}
