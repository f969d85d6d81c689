/*
 * Checks fingerprints against fixed digests, the choice of the id file, the parsing of kernel
 * releases and the job that completes the record. The file tests work in a temporary folder and
 * then on the machine's own id, if it has one. The job runs on a test platform whose dispatcher
 * the test drives by hand, so the record can be examined before and after.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <rizu-test/test_platform.hpp>

#include "rizu/app_core.hpp"
#include "xtelemetry/telemetry.hpp"

namespace fs = std::filesystem;
using xtelemetry::default_fingerprint_key;
using xtelemetry::machine_fingerprint_of;

TEST(MachineFingerprint, IsTheKeyedDigestOfTheTrimmedLowerCaseId)
{
    // The digests below hold for one key only, so a default key of another length stops the test
    // before they are compared.
    ASSERT_EQ(default_fingerprint_key.size(), 48u);
    const std::string digest = "09b47a1199f4f17987b7252677c7c72c52f8a09f3662df4d6c64a38de4ada11f";
    // Surroundings and letter case do not count.
    for (std::string_view text : {"0123abcdef", "0123abcdef\n", "  0123ABCDEF \t\r\n", "|0123abcdef||", " ||0123AbCdEf| \n",
                                  "\u00a00123abcdef\u3000"})
        EXPECT_EQ(machine_fingerprint_of(text, default_fingerprint_key), digest) << text;
    // Inner "|" and white space do.
    EXPECT_EQ(machine_fingerprint_of("A|B C", default_fingerprint_key),
              "29a4d7692dba3ad0cb0bb355026b1b892202e9aa9ef6365529339f81950c9bce");
    // Only separators: the digest of the empty text.
    EXPECT_EQ(machine_fingerprint_of(" ||| \n", default_fingerprint_key),
              "a6080ce7e3fa34ff33b0ae8daee068999e4446f232b69f3f6800637ad724c0b7");
    // Trimming white space comes first: "|" inside it stays.
    EXPECT_NE(machine_fingerprint_of("| x |", default_fingerprint_key), machine_fingerprint_of("x", default_fingerprint_key));
    // Empty text gives no fingerprint, unlike text of separators only, because emptiness is tested
    // before trimming.
    EXPECT_FALSE(machine_fingerprint_of("", default_fingerprint_key));
    // The byte 0xFF never occurs in UTF-8, so decoding fails and nothing is hashed.
    EXPECT_FALSE(machine_fingerprint_of("\xff\xfe", default_fingerprint_key));
    // Another key, another fingerprint.
    EXPECT_NE(machine_fingerprint_of("0123abcdef", "another key"), digest);
}

TEST(MachineFingerprint, ComesFromTheFirstReadableIdFile)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir = fs::temp_directory_path() / ("xtelemetry-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(dir / "dbus-machine-id") << "0123ABCDEF\n";
    const std::array<fs::path, 2> sources{dir / "missing", dir / "dbus-machine-id"};
    EXPECT_EQ(xtelemetry::compute_machine_fingerprint(default_fingerprint_key, sources),
              machine_fingerprint_of("0123abcdef", default_fingerprint_key));
    const std::array<fs::path, 1> none{dir / "missing"};
    EXPECT_FALSE(xtelemetry::compute_machine_fingerprint(default_fingerprint_key, none));
    fs::remove_all(dir);

    // This machine's, when it has one: 64 lower-case hex digits, the same every time.
    if (auto mine = xtelemetry::compute_machine_fingerprint(default_fingerprint_key)) {
        EXPECT_EQ(mine->size(), 64u);
        EXPECT_EQ(mine->find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(xtelemetry::compute_machine_fingerprint(default_fingerprint_key), mine);
    }
}

TEST(Telemetry, OsVersionIsTheKernelsThreeNumbers)
{
    // The rows cover a suffix, a fourth number, leading zeros, a missing third number, empty text
    // and a release that does not start with a digit.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"6.1.0-18-amd64", "6.1.0"}, {"5.15.133.1-microsoft-standard-WSL2", "5.15.133"}, {"6.8.0", "6.8.0"},
        {"4.09.007", "4.9.7"},       {"6.1", "unknown"},  {"", "unknown"}, {"v6.1.0", "unknown"},
    };
    for (const auto& [release, version] : rows)
        EXPECT_EQ(xtelemetry::os_version_of(release), version) << release;
}

TEST(Telemetry, RecordGetsItsOsVersionFromTheBackgroundJob)
{
    auto platform = std::make_shared<rizu_test::TestPlatform>();
    auto app = rizu::App::create(platform);
    auto telemetry = xtelemetry::Telemetry::create("0.12.4", "linux", "x86_64", std::string(64, 'a'));
    EXPECT_FALSE(telemetry->snapshot().os_version);
    app->background_executor().spawn(xtelemetry::telemetry_os_version_job(telemetry)).detach();
    // The test and the waiting job each own a handle; the job does not run until the dispatcher is
    // driven below.
    EXPECT_EQ(telemetry.use_count(), 2);
    platform->test_dispatcher()->run_until_parked();
    const auto record = telemetry->snapshot();
    ASSERT_TRUE(record.os_version);
    // The job reads the real kernel's release, so this holds only on a machine where that starts
    // with three dotted numbers.
    EXPECT_NE(*record.os_version, "unknown");
    EXPECT_EQ(record.version, "0.12.4");
    EXPECT_EQ(record.os, "linux");
    EXPECT_EQ(record.machine_fingerprint, std::string(64, 'a'));
    // The finished job's frame is gone and its handle with it, leaving the test as the only owner.
    EXPECT_EQ(telemetry.use_count(), 1);
}
