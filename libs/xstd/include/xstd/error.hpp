#pragma once

#include <expected>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace xstd {

// The error value of every fallible operation: a chain of messages, outermost
// first, and a backtrace captured where the error was made when backtraces are
// enabled (RUST_BACKTRACE or VOVUD_BACKTRACE set to anything but "0").
class Error {
public:
    // creation
    explicit Error(std::string message);
    template <typename... Args>
    static Error format(fmt::format_string<Args...> f, Args&&... args)
    {
        return Error(fmt::format(f, std::forward<Args>(args)...));
    }

    // Adds an outer link to the chain.
    Error context(std::string message) &&;
    Error& add_context(std::string message);

    // queries
    // The outermost message.
    const std::string& message() const { return m_chain.front(); }
    // Outermost first.
    const std::vector<std::string>& chain() const { return m_chain; }
    // The root cause: the innermost message.
    const std::string& root_cause() const { return m_chain.back(); }
    // "outer: inner: root", the alternate display form.
    std::string to_string() const;
    // The message, then "Caused by:" with each inner link, then the backtrace.
    std::string debug_string() const;
    // Empty unless backtraces are enabled.
    const std::string& backtrace() const;

    bool operator==(const Error& other) const { return m_chain == other.m_chain; }

private:
    std::vector<std::string> m_chain;
    std::shared_ptr<const std::string> m_backtrace;
};

template <typename T>
using Result = std::expected<T, Error>;

// Shorthands for the error side of a Result.
inline std::unexpected<Error> err(std::string message)
{
    return std::unexpected<Error>(Error(std::move(message)));
}
template <typename... Args>
std::unexpected<Error> errf(fmt::format_string<Args...> f, Args&&... args)
{
    return std::unexpected<Error>(Error(fmt::format(f, std::forward<Args>(args)...)));
}
inline std::unexpected<Error> err(Error error)
{
    return std::unexpected<Error>(std::move(error));
}

// Adds a context link to the error of a Result, leaving a value untouched.
template <typename T>
Result<T> context(Result<T>&& result, std::string message)
{
    if (!result)
        return std::unexpected<Error>(std::move(result.error()).context(std::move(message)));
    return std::move(result);
}

} // namespace xstd

// Unwraps a Result inside a function returning a Result, or returns its error.
// Not for coroutines: g++ 12 miscompiles statement expressions there; use
// XSTD_CO_BIND and XSTD_CO_CHECK instead.
#define XSTD_TRY(expr)                                                        \
    ({                                                                        \
        auto&& xstd_try_result_ = (expr);                                     \
        if (!xstd_try_result_)                                                \
            return std::unexpected<::xstd::Error>(                            \
                std::move(xstd_try_result_).error());                         \
        std::move(*xstd_try_result_);                                         \
    })

// Returns the error of a Result without a value of interest.
#define XSTD_CHECK(expr)                                                      \
    do {                                                                      \
        auto&& xstd_check_result_ = (expr);                                   \
        if (!xstd_check_result_)                                              \
            return std::unexpected<::xstd::Error>(                            \
                std::move(xstd_check_result_).error());                       \
    } while (0)

// Coroutine forms, written as plain statements. Store an awaited task in a
// local before `co_await`ing it: g++ 12 may destroy temporaries of a
// `co_await` expression twice.
#define XSTD_CO_CHECK(expr)                                                   \
    do {                                                                      \
        auto&& xstd_check_result_ = (expr);                                   \
        if (!xstd_check_result_)                                              \
            co_return std::unexpected<::xstd::Error>(                         \
                std::move(xstd_check_result_).error());                       \
    } while (0)

// Declares `name` as the value of a Result, or co_returns its error.
#define XSTD_CO_BIND(name, expr)                                              \
    auto name##_xstd_result_ = (expr);                                        \
    if (!name##_xstd_result_)                                                 \
        co_return std::unexpected<::xstd::Error>(                             \
            std::move(name##_xstd_result_).error());                          \
    auto name = std::move(*name##_xstd_result_)

template <>
struct fmt::formatter<xstd::Error> : fmt::formatter<std::string_view> {
    // "{}" gives the whole chain joined with ": ".
    template <typename Ctx>
    auto format(const xstd::Error& e, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
    }
};
