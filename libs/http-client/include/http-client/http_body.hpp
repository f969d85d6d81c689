#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scheduler/task.hpp"
#include "xstd/error.hpp"

namespace http_client {

// A source of bytes that arrive over time, such as a response body streaming
// from the network. Owned by one reader at a time; may move between threads.
class AsyncReader {
public:
    virtual ~AsyncReader() = default;
    // Reads up to buffer.size() bytes into `buffer`; 0 means the end. The
    // buffer must outlive the returned task.
    virtual rizu::Task<xstd::Result<std::size_t>> read(std::span<std::uint8_t> buffer) = 0;
};

// The body of a request or response: nothing, an immutable shared byte buffer
// read from a position, or an asynchronous reader. Moved, never copied;
// dropping a reader body closes its stream (for a response, the transfer).
class HttpBody {
public:
    enum class Kind { Empty, Bytes, Reader };

    // creation
    HttpBody() = default;
    HttpBody(std::string text);
    HttpBody(std::string_view text) : HttpBody(std::string(text)) {}
    HttpBody(const char* text) : HttpBody(std::string(text)) {}
    HttpBody(std::vector<std::uint8_t> bytes);
    static HttpBody from_reader(std::unique_ptr<AsyncReader> reader);

    HttpBody(HttpBody&&) noexcept = default;
    HttpBody& operator=(HttpBody&&) noexcept = default;
    HttpBody(const HttpBody&) = delete;
    HttpBody& operator=(const HttpBody&) = delete;

    // queries
    Kind kind() const { return m_kind; }
    // The whole buffer of a Bytes body, whatever its read position; empty otherwise.
    std::span<const std::uint8_t> bytes() const;
    std::uint64_t position() const { return m_position; }

    // Reads up to buffer.size() bytes; 0 means the end. Empty and Bytes bodies
    // answer at once. The buffer must outlive the returned task.
    rizu::Task<xstd::Result<std::size_t>> read(std::span<std::uint8_t> buffer);

    // Takes the reader out of a Reader body, leaving it empty.
    std::unique_ptr<AsyncReader> take_reader();

private:
    Kind m_kind = Kind::Empty;
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
    std::uint64_t m_position = 0;
    std::unique_ptr<AsyncReader> m_reader;
};

// Reads a body to its end.
rizu::Task<xstd::Result<std::vector<std::uint8_t>>> read_to_end(HttpBody body);
rizu::Task<xstd::Result<std::string>> read_to_string(HttpBody body);
// As above, but a body longer than `limit` bytes is an error once the limit
// is passed: outside servers decide how much they send.
rizu::Task<xstd::Result<std::vector<std::uint8_t>>> read_to_end(HttpBody body, std::size_t limit);
rizu::Task<xstd::Result<std::string>> read_to_string(HttpBody body, std::size_t limit);

} // namespace http_client
