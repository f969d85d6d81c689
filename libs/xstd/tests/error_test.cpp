/*
 * Checks error chaining, a word-at-a-time hash, type names and panics, each on small fixed inputs.
 * The two helpers form a call chain, so a failure made in the inner one reaches the test with a
 * second message in front.
 */
#include <gtest/gtest.h>

#include "xstd/error.hpp"
#include "xstd/fx_hash.hpp"
#include "xstd/panic.hpp"
#include "xstd/type_name.hpp"

namespace {

xstd::Result<int> parse_positive(int v)
{
    if (v <= 0)
        return xstd::errf("not positive: {}", v);
    return v;
}

xstd::Result<int> doubled(int v)
{
    // On failure XSTD_TRY returns the wrapped error from this function at once, so the
    // multiplication runs on a valid value only: 4 gives 8, while -3 leaves here.
    int x = XSTD_TRY(xstd::context(parse_positive(v), "doubling"));
    return x * 2;
}

} // namespace

TEST(Error, ContextChainsOutermostFirst)
{
    auto r = doubled(-3);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "doubling");
    EXPECT_EQ(r.error().root_cause(), "not positive: -3");
    EXPECT_EQ(r.error().to_string(), "doubling: not positive: -3");
    EXPECT_EQ(fmt::format("{}", r.error()), "doubling: not positive: -3");
    EXPECT_TRUE(r.error().debug_string().starts_with("doubling\n\nCaused by:\n    not positive: -3"));
    EXPECT_EQ(doubled(4).value(), 8);
}

TEST(FxHash, MatchesTheDefinedMixing)
{
    // One word from zero state: (rotl(0, 26) ^ w) * seed, wrapping.
    EXPECT_EQ(xstd::fx_hash_u64(1), 0xf1357aea2e62a9c5ULL);
    EXPECT_EQ(xstd::fx_hash_u64(2), 0xf1357aea2e62a9c5ULL * 2);
    xstd::FxHasher h;
    h.write_u64(1);
    h.write_u64(1);
    std::uint64_t first = 0xf1357aea2e62a9c5ULL;
    // 26 and 38 add up to 64, so the two shifts form a left rotation of the state left by the
    // first word.
    EXPECT_EQ(h.finish(), ((first << 26 | first >> 38) ^ 1) * 0xf1357aea2e62a9c5ULL);
    EXPECT_NE(xstd::fx_hash_str("ab"), xstd::fx_hash_str("ba"));
}

namespace demo {
struct Widget {};
} // namespace demo

TEST(TypeName, NamesTheQualifiedType)
{
    EXPECT_EQ(xstd::type_name<demo::Widget>(), "demo::Widget");
}

TEST(PanicDeathTest, WritesTheFixedMessageAndAborts)
{
    EXPECT_DEATH(xstd::panic("must call prepaint before paint"), "must call prepaint before paint");
}
