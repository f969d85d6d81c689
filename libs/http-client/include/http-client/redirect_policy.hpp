#pragma once

#include <cstdint>
#include <string_view>

#include "xstd/type_name.hpp"

namespace http_client {

// Whether a request follows redirects. Carried by a request; a request
// without one gets its client's default.
struct RedirectPolicy {
    enum class Tag : std::uint32_t {
        // A redirect response is handed to the caller unchanged.
        Never = 0,
        // Follow at most `count` redirects.
        Limit = 1,
        // Follow redirects; a client may cap how many.
        Always = 2,
    };

    Tag tag = Tag::Always;
    std::uint32_t count = 0;

    static constexpr RedirectPolicy never() { return {Tag::Never, 0}; }
    static constexpr RedirectPolicy limit(std::uint32_t count) { return {Tag::Limit, count}; }
    static constexpr RedirectPolicy always() { return {Tag::Always, 0}; }

    bool operator==(const RedirectPolicy&) const = default;
};

} // namespace http_client

template <>
struct xstd::TypeName<http_client::RedirectPolicy> {
    static constexpr std::string_view value = "http_client::redirect_policy::RedirectPolicy";
};
