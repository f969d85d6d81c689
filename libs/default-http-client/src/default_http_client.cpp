#include "default-http-client/default_http_client.hpp"

#include <utility>

#include "curl_engine.hpp"

namespace default_http_client {

using http_client::HttpBody;
using http_client::RedirectPolicy;
using http_client::Request;
using http_client::Response;

namespace {

// Reads a response body out of the transfer's buffer; dropping it aborts the
// transfer.
class CurlBodyReader final : public http_client::AsyncReader {
public:
    CurlBodyReader(std::shared_ptr<detail::CurlEngine> engine, std::shared_ptr<detail::Transfer> transfer)
        : m_engine(std::move(engine))
        , m_transfer(std::move(transfer))
    {
    }
    ~CurlBodyReader() override { m_engine->cancel(m_transfer); }

    rizu::Task<xstd::Result<std::size_t>> read(std::span<std::uint8_t> buffer) override
    {
        return read_loop(m_engine, m_transfer, buffer);
    }

private:
    struct ReadAwaiter {
        detail::CurlEngine& engine;
        const std::shared_ptr<detail::Transfer>& transfer;
        std::span<std::uint8_t> buffer;
        std::optional<xstd::Result<std::size_t>> result;

        bool await_ready()
        {
            result = engine.try_read(transfer, buffer, nullptr);
            return result.has_value();
        }
        bool await_suspend(std::coroutine_handle<> awaiting)
        {
            auto waker = rizu::current_waker(awaiting);
            result = engine.try_read(transfer, buffer, &waker);
            return !result.has_value();
        }
        std::optional<xstd::Result<std::size_t>> await_resume()
        {
            if (!result)
                result = engine.try_read(transfer, buffer, nullptr);
            return std::move(result);
        }
    };

    // The engine and transfer are held by the frame: a reader dropped while a
    // read task still runs leaves that task valid.
    static rizu::Task<xstd::Result<std::size_t>> read_loop(std::shared_ptr<detail::CurlEngine> engine,
                                                           std::shared_ptr<detail::Transfer> transfer,
                                                           std::span<std::uint8_t> buffer)
    {
        for (;;) {
            auto result = co_await ReadAwaiter{*engine, transfer, buffer, std::nullopt};
            if (result)
                co_return std::move(*result);
        }
    }

    std::shared_ptr<detail::CurlEngine> m_engine;
    std::shared_ptr<detail::Transfer> m_transfer;
};

struct HeadAwaiter {
    detail::Transfer& transfer;

    bool await_ready()
    {
        std::lock_guard lock(transfer.mutex);
        return transfer.head.has_value();
    }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        auto waker = rizu::current_waker(awaiting);
        std::lock_guard lock(transfer.mutex);
        if (transfer.head)
            return false;
        transfer.head_waker = std::move(waker);
        return true;
    }
    void await_resume() {}
};

// Until the head is taken, dropping the waiting task leaves the exchange to
// run on until its head arrives; then it is ended and its result discarded.
class HeadWait {
public:
    HeadWait(std::shared_ptr<detail::CurlEngine> engine, std::shared_ptr<detail::Transfer> transfer)
        : m_engine(std::move(engine))
        , m_transfer(std::move(transfer))
    {
    }
    HeadWait(const HeadWait&) = delete;
    HeadWait& operator=(const HeadWait&) = delete;
    ~HeadWait()
    {
        if (m_transfer)
            m_engine->abandon(m_transfer);
    }
    std::shared_ptr<detail::Transfer> release() { return std::exchange(m_transfer, nullptr); }
    detail::Transfer& transfer() { return *m_transfer; }

private:
    std::shared_ptr<detail::CurlEngine> m_engine;
    std::shared_ptr<detail::Transfer> m_transfer;
};

rizu::Task<xstd::Result<Response>> fail(xstd::Error error)
{
    co_return std::unexpected(std::move(error));
}

rizu::Task<xstd::Result<Response>> exchange(std::shared_ptr<detail::CurlEngine> engine,
                                            detail::PreparedRequest prepared, HttpBody streamed_body)
{
    // A streamed request body is gathered first: the transfer sends from memory.
    if (streamed_body.kind() == HttpBody::Kind::Reader) {
        auto bytes = co_await http_client::read_to_end(std::move(streamed_body));
        if (!bytes)
            co_return std::unexpected(std::move(bytes).error().context("Request error, cannot read the request body"));
        prepared.body.assign(bytes->begin(), bytes->end());
        prepared.has_body = true;
    }

    HeadWait wait(engine, engine->start(std::move(prepared)));
    co_await HeadAwaiter{wait.transfer()};
    auto transfer = wait.release();

    xstd::Result<detail::ResponseHead> head = [&] {
        std::lock_guard lock(transfer->mutex);
        return std::move(*transfer->head);
    }();
    if (!head)
        co_return std::unexpected(std::move(head).error());

    Response response;
    response.status = head->status;
    response.version = head->version;
    response.headers = std::move(head->headers);
    response.body = HttpBody::from_reader(std::make_unique<CurlBodyReader>(std::move(engine), std::move(transfer)));
    co_return response;
}

} // namespace

DefaultHttpClient::DefaultHttpClient()
    : DefaultHttpClient(ClientSettings{})
{
}

DefaultHttpClient::DefaultHttpClient(ClientSettings settings)
    : m_engine(std::make_shared<detail::CurlEngine>(std::move(settings)))
{
}

DefaultHttpClient::~DefaultHttpClient() = default;

rizu::Task<xstd::Result<Response>> DefaultHttpClient::send(Request request)
{
    // Header values reach the wire as they stand: a line break would forge headers.
    if (auto valid = http_client::validate(request); !valid)
        return fail(std::move(valid).error().context("Request error, invalid request"));

    detail::PreparedRequest prepared;
    prepared.method = std::move(request.method);
    prepared.url = std::move(request.uri);
    for (const auto& [name, value] : request.headers)
        prepared.headers.emplace_back(name, value);

    const auto& settings = m_engine->settings();
    if (auto policy = request.extensions.redirect_policy) {
        switch (policy->tag) {
        case RedirectPolicy::Tag::Never:
            break;
        case RedirectPolicy::Tag::Limit:
            prepared.max_redirects = policy->count;
            break;
        case RedirectPolicy::Tag::Always:
            prepared.max_redirects = settings.always_max_redirects;
            break;
        }
    } else {
        prepared.max_redirects = settings.default_max_redirects;
    }

    HttpBody streamed;
    switch (request.body.kind()) {
    case HttpBody::Kind::Empty:
        break;
    case HttpBody::Kind::Bytes: {
        // The whole buffer goes out, whatever its read position.
        auto bytes = request.body.bytes();
        prepared.body.assign(bytes.begin(), bytes.end());
        prepared.has_body = true;
        break;
    }
    case HttpBody::Kind::Reader:
        streamed = std::move(request.body);
        break;
    }
    return exchange(m_engine, std::move(prepared), std::move(streamed));
}

} // namespace default_http_client
