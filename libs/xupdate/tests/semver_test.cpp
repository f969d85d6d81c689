/*
 * Checks version parsing, printing and ordering, then the parsing of release replies and the
 * building of the request address. Tables of texts drive most cases, and the failing text is
 * printed with the failure. No server or app is needed, since the functions under test work on
 * plain strings.
 */
#include <gtest/gtest.h>

#include "xupdate/release.hpp"
#include "xupdate/semver.hpp"

using xupdate::SemVer;

namespace {

// A text that fails to parse marks the test as failed but yields a default SemVer, so the
// remaining rows still run and no empty optional is dereferenced.
SemVer v(std::string_view text)
{
    auto parsed = SemVer::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed ? *parsed : SemVer{};
}

} // namespace

TEST(SemVer, ParsesTheStandardSyntaxAndWritesItBack)
{
    // 18446744073709551615 is 2^64 - 1, the largest value of a 64-bit number. The refused list
    // below holds the next one up, which must fail and not wrap to 0.
    for (std::string_view text : {"0.12.4", "1.5.0-beta.2", "1.5.0+build.7", "1.0.0-alpha-1.0+001.sha-5114f85",
                                  "18446744073709551615.0.0"})
        EXPECT_EQ(v(text).to_string(), text);
    const auto full = v("1.2.3-rc.1+exp.sha");
    EXPECT_EQ(full.major, 1u);
    EXPECT_EQ(full.minor, 2u);
    EXPECT_EQ(full.patch, 3u);
    EXPECT_EQ(full.pre, "rc.1");
    EXPECT_EQ(full.build, "exp.sha");
}

TEST(SemVer, RefusesWhatIsNotAVersion)
{
    for (std::string_view text : {"", "1.2", "1", "1.2.3.4", "01.2.3", "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b",
                                  "1.2.3-a_b", "v1.2.3", " 1.2.3", "1.2.3 ", "18446744073709551616.0.0", "1.-2.3"})
        EXPECT_FALSE(SemVer::parse(text)) << text;
}

TEST(SemVer, OrdersReleasesIncludingTheirBuildMetadata)
{
    // Each row: lower, higher.
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"0.12.4", "0.12.5"},
        {"0.12.4", "0.13.0"},
        {"0.12.4", "1.0.0"},
        {"0.12.4", "0.12.5-beta.1"},
        {"0.12.4-beta.1", "0.12.4"},
        {"1.0.0-alpha", "1.0.0-alpha.1"},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        {"1.0.0-alpha.beta", "1.0.0-beta"},
        {"1.0.0-beta.2", "1.0.0-beta.11"},
        {"1.0.0-beta.11", "1.0.0-rc.1"},
        {"1.0.0-rc.1", "1.0.0"},
        {"0.12.4", "0.12.4+1"},
        {"0.12.4+1", "0.12.4+2"},
        {"0.12.4+2", "0.12.4+10"},
        {"0.12.4+1", "0.12.4+01"},
        {"0.12.4+9", "0.12.4+a"},
        {"0.12.4+a", "0.12.4+a.1"},
        {"0.12.4+A", "0.12.4+a"},
        {"0.12.4-beta.1+9", "0.12.4"},
        {"9.9.9", "10.0.0"},
    };
    // Build metadata takes part in this order, though the SemVer standard ignores it for
    // precedence. Numeric parts compare as numbers, so +2 comes before +10, and a leading zero
    // breaks the tie between +1 and +01.
    for (const auto& [lower, higher] : rows) {
        EXPECT_LT(v(lower), v(higher)) << lower << " < " << higher;
        EXPECT_GT(v(higher), v(lower)) << higher << " > " << lower;
        EXPECT_NE(v(lower), v(higher));
    }
    EXPECT_EQ(v("0.12.4"), v("0.12.4"));
    EXPECT_EQ(v("0.12.4-rc.1+b.2"), v("0.12.4-rc.1+b.2"));
}

TEST(Release, ReadsTheReplyAsAnObjectOrAPair)
{
    auto object = xupdate::parse_release(R"({"appVersion":"0.12.5","url":"https://x/y","notes":{"a":[1]}})");
    ASSERT_TRUE(object) << object.error().to_string();
    EXPECT_EQ(object->app_version.to_string(), "0.12.5");
    EXPECT_EQ(object->url, "https://x/y");
    // The pair goes by position, version first and address second, and whitespace around it is
    // accepted.
    auto pair = xupdate::parse_release(" [\"1.0.0-beta.2+7\", \"https://x/z\"] \n");
    ASSERT_TRUE(pair) << pair.error().to_string();
    EXPECT_EQ(pair->app_version.to_string(), "1.0.0-beta.2+7");
    EXPECT_EQ(pair->url, "https://x/z");

    // Unknown keys are tolerated above, but a repeated key, a missing field, a value that is not a
    // string, a pair of the wrong length or text after the end is refused.
    for (std::string_view bad : {
             R"({"appVersion":"1.2","url":"u"})",
             R"({"appVersion":"0.12.5"})",
             R"({"url":"u"})",
             R"({"appVersion":"0.12.5","url":"u","url":"v"})",
             R"({"appVersion":0,"url":"u"})",
             R"({"appVersion":"0.12.5","url":null})",
             R"({"appVersion":"0.12.5","url":"u"} x)",
             R"(["0.12.5"])",
             R"(["0.12.5","u","w"])",
             "<html>not found</html>",
             "",
         })
        EXPECT_FALSE(xupdate::parse_release(bad)) << bad;
}

TEST(Release, AddressCarriesTheQueryAsGiven)
{
    // With no version given, app_version is left out of the query and not sent empty.
    EXPECT_EQ(xupdate::release_address("https://h", "id", "STABLE", "linux", "x86_64", std::nullopt),
              "https://h/release?app_id=id&app_channel=STABLE&os=linux&arch=x86_64");
    EXPECT_EQ(xupdate::release_address("https://h", "id", "BETA", "linux", "x86_64", "0.12.4"),
              "https://h/release?app_id=id&app_channel=BETA&os=linux&arch=x86_64&app_version=0.12.4");
}
