/*
 * Checks the search for a PowerShell executable against a throwaway folder tree and a made-up
 * environment. The fixture creates a fresh root for each test, keeps the variables in a map and
 * hands the search a lookup function over that map, so neither the real environment nor Windows is
 * needed. Tests place files and set variables first, then call the whole search or one of its
 * steps. The last test alone uses the process's own environment.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "xlog/capture.hpp"
#include "xstd/shell.hpp"

namespace {

namespace fs = std::filesystem;
using xstd::shell::PathListStyle;
using xstd::shell::ShellEnvironment;

class ShellFinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/shell_test_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override
    {
        // The error_code overload reports failures without throwing, so cleanup can't throw a
        // filesystem error out of the teardown.
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // Creates an executable file (and its folders) below the root.
    fs::path touch(const fs::path& relative)
    {
        fs::path path = m_root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        // The executable bit matters to the POSIX path search, which passes over files without it.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
    // Creates a folder only, for cases where a matching folder lacks the executable.
    fs::path dir(const fs::path& relative)
    {
        fs::create_directories(m_root / relative);
        return m_root / relative;
    }

    ShellEnvironment env(PathListStyle style = PathListStyle::Posix) const
    {
        // The lookup captures the fixture and reads the map at call time, so it sees variables
        // changed later and must not outlive the fixture.
        return ShellEnvironment{
            .get = [this](std::string_view name) -> std::optional<std::string> {
                auto it = m_vars.find(std::string(name));
                if (it == m_vars.end())
                    return std::nullopt;
                return it->second;
            },
            .path_style = style,
        };
    }
    void set(const std::string& name, const fs::path& value) { m_vars[name] = value.string(); }

    fs::path m_root;
    std::map<std::string, std::string> m_vars;
};

TEST_F(ShellFinder, NinePlacesInOrder)
{
    set("ProgramFiles", m_root / "pf");
    set("ProgramFiles(x86)", m_root / "pf86");
    set("LOCALAPPDATA", m_root / "local");
    set("USERPROFILE", m_root / "home");
    set("PATH", m_root / "bin1");
    // The colon matches the POSIX style that env() uses by default.
    m_vars["PATH"] += ":" + (m_root / "bin2").string();
    // The places stand from highest to lowest precedence. The whole array is built before the
    // loop, so all nine files exist at the first search.
    const fs::path places[] = {
        touch("pf/PowerShell/7/pwsh.exe"),
        touch("pf86/PowerShell/7/pwsh.exe"),
        touch("local/Microsoft/WindowsApps/Microsoft.PowerShell_7.4_x64/pwsh.exe"),
        touch("pf/PowerShell/8-preview/pwsh.exe"),
        touch("local/Microsoft/WindowsApps/Microsoft.PowerShellPreview_7.5_x64/pwsh.exe"),
        touch("pf86/PowerShell/8-preview/pwsh.exe"),
        touch("home/scoop/shims/pwsh.exe"),
        touch("bin1/pwsh.exe"),
        touch("bin2/powershell.exe"),
    };
    // Each round removes the winner, so the next place has to win the next round; a wrong order
    // shows up at once.
    for (const fs::path& place : places) {
        // A fresh capture each round keeps the count at one record.
        xlog::LogCapture capture;
        EXPECT_EQ(xstd::shell::find_shell_in(env()), place.string());
        auto found = capture.records(xlog::Level::Info, "xstd::shell");
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].message, "Found powershell in: " + place.string());
        fs::remove(place);
    }
    xlog::LogCapture capture;
    EXPECT_EQ(xstd::shell::find_shell_in(env()), "cmd.exe");
    auto warnings = capture.records(xlog::Level::Warn, "xstd::shell");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "Powershell not found, falling back to `cmd`");
    // The fallback logs its warning and nothing else.
    EXPECT_EQ(capture.records().size(), 1u);
}

TEST_F(ShellFinder, NothingSetFallsBackToCmd)
{
    EXPECT_EQ(xstd::shell::find_shell_in(env()), "cmd.exe");
    set("ProgramFiles", m_root / "missing");
    set("PATH", m_root / "empty");
    // Variables that name folders which don't exist are no error; the search simply goes on.
    EXPECT_EQ(xstd::shell::find_shell_in(env()), "cmd.exe");
}

TEST_F(ShellFinder, ProgramFilesVersionRules)
{
    set("ProgramFiles", m_root);
    touch("PowerShell/6/pwsh.exe");
    fs::path seven = touch("PowerShell/7/pwsh.exe");
    EXPECT_EQ(xstd::shell::find_program_files_pwsh(env(), "ProgramFiles", false), seven);

    // A higher version without pwsh.exe, a non-integer and a preview are skipped.
    dir("PowerShell/9");
    touch("PowerShell/7.4/pwsh.exe");
    fs::path preview = touch("PowerShell/7-preview/pwsh.exe");
    touch("PowerShell/8-preview-2/pwsh.exe");
    touch("PowerShell/preview/pwsh.exe");
    touch("PowerShell/-preview/pwsh.exe");
    touch("PowerShell/99999999999/pwsh.exe"); // above 32 bits
    EXPECT_EQ(xstd::shell::find_program_files_pwsh(env(), "ProgramFiles", false), seven);
    // Asking for previews takes only folders named as a number plus "-preview". The 7-preview
    // folder wins, since "8-preview-2" has text after the suffix and the others have no number.
    EXPECT_EQ(xstd::shell::find_program_files_pwsh(env(), "ProgramFiles", true), preview);

    // A symbolic link to a version folder is not a version folder.
    fs::create_directory_symlink(m_root / "PowerShell/7", m_root / "PowerShell/12");
    // The link leads to a folder that does hold pwsh.exe, so if links counted, 12 would beat 7.
    EXPECT_EQ(xstd::shell::find_program_files_pwsh(env(), "ProgramFiles", false), seven);

    // This variable was never set, which gives no result instead of an error.
    EXPECT_EQ(xstd::shell::find_program_files_pwsh(env(), "ProgramFiles(x86)", false), std::nullopt);
}

TEST_F(ShellFinder, EqualVersionsTakeTheOneListedLater)
{
    set("ProgramFiles", m_root);
    touch("PowerShell/7/pwsh.exe");
    touch("PowerShell/007/pwsh.exe");
    fs::path last;
    // "007" and "7" are the same number, and the order of a directory listing is unspecified. The
    // test therefore takes the expected path from its own listing, relying on an unchanged folder
    // being listed in the same order again.
    for (const fs::directory_entry& e : fs::directory_iterator(m_root / "PowerShell"))
        last = e.path() / "pwsh.exe";
    EXPECT_EQ(xstd::shell::find_program_files_pwsh(env(), "ProgramFiles", false), last);
}

TEST_F(ShellFinder, WindowsAppsPrefixIsCaseSensitive)
{
    set("LOCALAPPDATA", m_root);
    touch("Microsoft/WindowsApps/microsoft.powershell_1/pwsh.exe");
    dir("Microsoft/WindowsApps/Microsoft.PowerShell_2");
    // One folder has the file but a lower-case prefix, the other the right prefix but no file, so
    // neither counts.
    EXPECT_EQ(xstd::shell::find_windows_apps_pwsh(env(), "Microsoft.PowerShell_"), std::nullopt);
    fs::path hit = touch("Microsoft/WindowsApps/Microsoft.PowerShell_3/pwsh.exe");
    EXPECT_EQ(xstd::shell::find_windows_apps_pwsh(env(), "Microsoft.PowerShell_"), hit);
}

TEST_F(ShellFinder, PathSearch)
{
    fs::path quoted = touch("with;semi/pwsh.exe");
    // The quotes keep the semicolon inside the folder name from splitting the entry, and they are
    // not part of the resulting path.
    m_vars["PATH"] = (m_root / "a").string() + ";\"" + (m_root / "with;semi").string() + "\"";
    EXPECT_EQ(xstd::shell::find_on_path(env(PathListStyle::Windows), "pwsh.exe"), quoted);

    // POSIX style: ":" separates, empty entries and files without the
    // executable bit are passed over.
    fs::path plain = m_root / "b" / "pwsh.exe";
    touch("b/pwsh.exe");
    // Replaces the permissions granted by touch, so the file in "b" exists but can't be run and
    // the search moves on to "c".
    fs::permissions(plain, fs::perms::owner_read);
    fs::path runnable = touch("c/pwsh.exe");
    m_vars["PATH"] = "::" + (m_root / "b").string() + ":" + (m_root / "c").string();
    EXPECT_EQ(xstd::shell::find_on_path(env(), "pwsh.exe"), runnable);
}

TEST(SplitPathList, Styles)
{
    using V = std::vector<std::string>;
    // Splitting keeps the empty entry between two colons; passing over it is left to the search.
    EXPECT_EQ(xstd::shell::split_path_list("/a:/b::/c", PathListStyle::Posix), (V{"/a", "/b", "", "/c"}));
    EXPECT_EQ(xstd::shell::split_path_list(R"(C:\a;"C:\b;c";D:\)", PathListStyle::Windows),
              (V{R"(C:\a)", R"(C:\b;c)", R"(D:\)"}));
    // An empty list still gives one entry, an empty one.
    EXPECT_EQ(xstd::shell::split_path_list("", PathListStyle::Windows), (V{""}));
}

TEST(FindShell, ComputedOnce)
{
    const std::string& first = xstd::shell::find_shell();
    // Equal addresses show that both calls return the same stored string, not two equal results.
    EXPECT_EQ(&first, &xstd::shell::find_shell());
    // The result depends on the machine, so only its not being empty can be checked.
    EXPECT_FALSE(first.empty());
}

} // namespace
