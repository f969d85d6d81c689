/*
 * Holds a message body as nothing, a byte buffer or a reader, and gives the three forms one read
 * interface in which zero bytes mean the end. The kind picks the source: a buffer is copied out
 * from a stored position, a reader is asked directly, and an empty body ends at once. The draining
 * functions take the body by value and go on from where earlier reads stopped, failing once the
 * data passes the limit.
 */
#include "http-client/http_body.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace http_client {

HttpBody::HttpBody(std::string text)
    : m_kind(Kind::Bytes)
    , m_bytes(std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end()))
{
}

HttpBody::HttpBody(std::vector<std::uint8_t> bytes)
    : m_kind(Kind::Bytes)
    , m_bytes(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)))
{
}

HttpBody HttpBody::from_reader(std::unique_ptr<AsyncReader> reader)
{
    HttpBody body;
    body.m_kind = Kind::Reader;
    body.m_reader = std::move(reader);
    return body;
}

// The whole buffer, whatever has been read already; a body of another kind gives an empty span.
// The span points into the buffer and does not keep it alive.
std::span<const std::uint8_t> HttpBody::bytes() const
{
    if (m_kind != Kind::Bytes)
        return {};
    return *m_bytes;
}

rizu::Task<xstd::Result<std::size_t>> HttpBody::read(std::span<std::uint8_t> buffer)
{
    switch (m_kind) {
    case Kind::Empty:
        break;
    case Kind::Bytes: {
        std::uint64_t size = m_bytes->size();
        // Clamping keeps the unsigned subtraction below from wrapping. With 3 bytes, position 2
        // and a buffer of 8, one byte is copied; the next read gives 0.
        std::uint64_t start = std::min(m_position, size);
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - start, buffer.size()));
        if (n)
            std::memcpy(buffer.data(), m_bytes->data() + start, n);
        m_position += n;
        return rizu::Task<xstd::Result<std::size_t>>::ready(xstd::Result<std::size_t>(n));
    }
    case Kind::Reader:
        if (m_reader)
            return m_reader->read(buffer);
        break;
    }
    return rizu::Task<xstd::Result<std::size_t>>::ready(xstd::Result<std::size_t>(0));
}

std::unique_ptr<AsyncReader> HttpBody::take_reader()
{
    if (m_kind != Kind::Reader)
        return nullptr;
    // The body reads as empty from here on, since the reader now belongs to the caller.
    m_kind = Kind::Empty;
    return std::move(m_reader);
}

rizu::Task<xstd::Result<std::vector<std::uint8_t>>> read_to_end(HttpBody body, std::size_t limit)
{
    std::vector<std::uint8_t> out;
    if (body.kind() == HttpBody::Kind::Bytes) {
        auto all = body.bytes().subspan(std::min<std::size_t>(body.position(), body.bytes().size()));
        if (all.size() > limit)
            co_return xstd::errf("The response body is larger than {} bytes", limit);
        out.assign(all.begin(), all.end());
        co_return out;
    }
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        auto n = co_await body.read(buffer);
        if (!n)
            co_return std::unexpected(std::move(n).error());
        if (*n == 0)
            co_return out;
        // `out` never exceeds the limit, so the subtraction cannot wrap, whereas adding the sizes
        // could overflow at the largest limit. With a limit of 5 and 4 bytes held, a chunk of 2
        // fails.
        if (*n > limit - out.size())
            co_return xstd::errf("The response body is larger than {} bytes", limit);
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
    }
}

rizu::Task<xstd::Result<std::string>> read_to_string(HttpBody body, std::size_t limit)
{
    auto bytes = co_await read_to_end(std::move(body), limit);
    if (!bytes)
        co_return std::unexpected(std::move(bytes).error());
    co_return std::string(bytes->begin(), bytes->end());
}

rizu::Task<xstd::Result<std::vector<std::uint8_t>>> read_to_end(HttpBody body)
{
    return read_to_end(std::move(body), std::numeric_limits<std::size_t>::max());
}

rizu::Task<xstd::Result<std::string>> read_to_string(HttpBody body)
{
    return read_to_string(std::move(body), std::numeric_limits<std::size_t>::max());
}

} // namespace http_client
