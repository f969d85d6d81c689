/*
 * Parses, prints and orders semantic versions. parse cuts the text from the right, build first and
 * then pre-release, and checks each piece, so the ordering can rely on well-formed identifiers.
 * Comparison goes numbers, pre-release, build, using compare_identifiers for both dotted parts.
 * Equality is defined through the same ordering, so a change to one changes the other.
 */
#include "xupdate/semver.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

#include <fmt/format.h>

namespace xupdate {

namespace semver_detail {

// False for empty text, which is how parse_number refuses the gap in "1..3".
bool is_digits(std::string_view s)
{
    return !s.empty() && std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Keeps empty segments, so "a..b" gives three parts and "" gives one empty part, letting
// check_identifiers detect them. The parts are views into `s`, whose text must outlive them.
std::vector<std::string_view> split_dots(std::string_view s)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = s.find('.', start);
        parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// "0" passes and "01" does not.
xstd::Result<std::uint64_t> parse_number(std::string_view s, std::string_view what)
{
    if (!is_digits(s))
        return xstd::errf("unexpected character in {} version number", what);
    if (s.size() > 1 && s.front() == '0')
        return xstd::errf("invalid leading zero in {} version number", what);
    std::uint64_t value = 0;
    // The text is known to be all digits here, so the one failure left is overflow:
    // 18446744073709551615 fits and 18446744073709551616 does not.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size())
        return xstd::errf("value of {} version number exceeds u64::MAX", what);
    return value;
}

// Leading zeros are refused in numeric pre-release identifiers only: "007" fails there but passes
// as build metadata, and "0a7" passes in both because it is not a number.
xstd::Result<void> check_identifiers(std::string_view s, bool pre)
{
    for (auto part : split_dots(s)) {
        if (part.empty())
            return xstd::errf("empty identifier segment in {}", pre ? "pre-release identifier" : "build metadata");
        if (!std::ranges::all_of(part, is_identifier_char))
            return xstd::errf("unexpected character in {}", pre ? "pre-release identifier" : "build metadata");
        if (pre && is_digits(part) && part.size() > 1 && part.front() == '0')
            return xstd::err("invalid leading zero in pre-release identifier");
    }
    return {};
}

// Numeric digits without leading zeros compared by value: longer is larger.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b)
{
    // Identifiers may have more digits than any integer type holds, so they are compared as text.
    // The last digit is kept, making "00" into "0".
    auto strip = [](std::string_view s) {
        while (s.size() > 1 && s.front() == '0')
            s.remove_prefix(1);
        return s;
    };
    const auto sa = strip(a);
    const auto sb = strip(b);
    // Without leading zeros, more digits means a larger value: "9" is below "10". At equal length,
    // character order is numeric order.
    if (sa.size() != sb.size())
        return sa.size() <=> sb.size();
    if (auto c = sa.compare(sb); c != 0)
        return c <=> 0;
    return std::strong_ordering::equal;
}

// Decides at the first segment that differs. "beta.2" against "beta.11": "beta" ties, then 2 is
// below 11, so the first is lower.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b, bool build)
{
    const auto pa = split_dots(a);
    const auto pb = split_dots(b);
    for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) {
        const bool na = is_digits(pa[i]);
        const bool nb = is_digits(pb[i]);
        std::strong_ordering c = std::strong_ordering::equal;
        if (na && nb) {
            c = compare_numeric(pa[i], pb[i]);
            // Build metadata: equal values order the shorter text first ("1" before
            // "01").
            if (c == 0 && build)
                c = pa[i].size() <=> pb[i].size();
        } else if (na != nb) {
            // A number ranks below text, so "1" comes before "alpha".
            c = na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            // Plain byte order, which puts upper case before lower case.
            c = pa[i].compare(pb[i]) <=> 0;
        }
        if (c != 0)
            return c;
    }
    // All shared segments tie, so the longer list wins: "beta" is below "beta.2".
    return pa.size() <=> pb.size();
}

} // namespace semver_detail

xstd::Result<SemVer> SemVer::parse(std::string_view text)
{
    using namespace semver_detail;
    if (text.empty())
        return xstd::err("empty string, expected a semver version");
    SemVer v;
    std::string_view core = text;
    // The "+" must be cut off first because build metadata may contain "-". "1.5.0+a-b" gives
    // build "a-b" and leaves "1.5.0"; searching for "-" first would split inside the build.
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        v.build = std::string(core.substr(plus + 1));
        core = core.substr(0, plus);
        // An empty field stands for an absent part, so "1.0.0+" has to fail rather than pass as
        // "1.0.0".
        if (v.build.empty())
            return xstd::err("empty identifier segment in build metadata");
        XSTD_CHECK(check_identifiers(v.build, false));
    }
    // The first dash ends the numbers; later ones belong to the identifier, as in "1.0.0-a-b" with
    // pre-release "a-b".
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(core.substr(dash + 1));
        core = core.substr(0, dash);
        if (v.pre.empty())
            return xstd::err("empty identifier segment in pre-release identifier");
        XSTD_CHECK(check_identifiers(v.pre, true));
    }
    const auto numbers = split_dots(core);
    // Checked before indexing: "1.2" has two parts and reports the patch number as missing.
    if (numbers.size() != 3)
        return xstd::errf("unexpected end of input while parsing {} version number",
                          numbers.size() == 1       ? "minor"
                              : numbers.size() == 2 ? "patch"
                                                    : "major");
    v.major = XSTD_TRY(parse_number(numbers[0], "major"));
    v.minor = XSTD_TRY(parse_number(numbers[1], "minor"));
    v.patch = XSTD_TRY(parse_number(numbers[2], "patch"));
    return v;
}

// For a version that came from parse this gives back the same text, since parse accepts no leading
// zeros in the numbers and stores the other parts unchanged.
std::string SemVer::to_string() const
{
    std::string out = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty())
        out += "-" + pre;
    if (!build.empty())
        out += "+" + build;
    return out;
}

std::strong_ordering SemVer::operator<=>(const SemVer& other) const
{
    using namespace semver_detail;
    if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch); c != 0)
        return c;
    // A version without pre-release is greater than the same with one.
    if (pre.empty() != other.pre.empty())
        return pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    // Both sides have a pre-release or neither does by now, so an empty one is never split and
    // compared.
    if (!pre.empty())
        if (auto c = compare_identifiers(pre, other.pre, false); c != 0)
            return c;
    // The reverse of the pre-release rule: having a build ranks higher. Together they order
    // 1.0.0-beta, 1.0.0, 1.0.0+1.
    if (build.empty() != other.build.empty())
        return build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
    if (build.empty())
        return std::strong_ordering::equal;
    return compare_identifiers(build, other.build, true);
}

} // namespace xupdate
