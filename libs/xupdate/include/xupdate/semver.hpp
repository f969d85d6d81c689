#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "xstd/error.hpp"

namespace xupdate {

// A Semantic Versioning 2.0.0 version. Ordering follows that standard, and
// then compares the build metadata as well, so that two releases that differ
// only in their build are still different (0.12.4+2 is newer than 0.12.4+1,
// which is newer than 0.12.4).
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    // Without the leading "-" and "+"; empty when absent.
    std::string pre;
    std::string build;

    // "1.5.0-beta.2+build.7"; fails on anything outside the standard's syntax.
    static xstd::Result<SemVer> parse(std::string_view text);

    // major.minor.patch, then "-" pre and "+" build when present.
    std::string to_string() const;

    std::strong_ordering operator<=>(const SemVer& other) const;
    bool operator==(const SemVer& other) const { return (*this <=> other) == 0; }
};

} // namespace xupdate
