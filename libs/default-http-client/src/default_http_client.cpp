/*
 * Turns a request into a transfer on a shared curl engine and returns a task that yields the
 * response as soon as its head is in. send checks and copies the request during the call; exchange
 * then starts the transfer, feeds it a streamed body if there is one, waits for the head and
 * leaves the rest to a body reader. The awaiters follow one pattern: look once without a waker,
 * then again while registering one, so progress made in between is not missed. Coroutine frames
 * and the body reader share ownership of engine and transfer, so both outlive the client object if
 * needed.
 */
#include "default-http-client/default_http_client.hpp"

#include <utility>

#include "xstd/panic.hpp"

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
            // A null waker asks for bytes without registering anyone. An empty result means there
            // is nothing to report yet, so the coroutine goes on to suspend.
            result = engine.try_read(transfer, buffer, nullptr);
            return result.has_value();
        }
        bool await_suspend(std::coroutine_handle<> awaiting)
        {
            auto waker = rizu::current_waker(awaiting);
            // The second look hands over the waker. Bytes that came in after await_ready give a
            // result here, await_suspend returns false, and the coroutine continues without
            // sleeping.
            result = engine.try_read(transfer, buffer, &waker);
            return !result.has_value();
        }
        std::optional<xstd::Result<std::size_t>> await_resume()
        {
            // After a real suspension result is still empty, so the buffer is read now. It may
            // come back empty once more; read_loop then starts another round.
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
            // Named first: g++ 12 destroys a braced temporary of a co_await
            // expression whose members need destroying twice.
            ReadAwaiter reading{*engine, transfer, buffer, std::nullopt};
            auto result = co_await reading;
            if (result)
                co_return std::move(*result);
        }
    }

    std::shared_ptr<detail::CurlEngine> m_engine;
    std::shared_ptr<detail::Transfer> m_transfer;
};

// Waits until the transfer's head is set, be it a response or an error. It holds a plain
// reference, so someone else must own the transfer meanwhile; in exchange that is HeadWait.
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
        // The check and the storing of the waker share one lock. A head set between them would
        // otherwise find no waker to call, and the task would sleep on.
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
        // A transfer still held here means release was not reached: the task was dropped or an
        // exception is passing through exchange.
        if (m_transfer)
            m_engine->abandon(m_transfer);
    }
    // Leaves m_transfer null, which disarms the destructor. transfer() must not be called
    // afterwards, as it would dereference null.
    std::shared_ptr<detail::Transfer> release() { return std::exchange(m_transfer, nullptr); }
    detail::Transfer& transfer() { return *m_transfer; }
    const std::shared_ptr<detail::Transfer>& shared() const { return m_transfer; }

private:
    std::shared_ptr<detail::CurlEngine> m_engine;
    std::shared_ptr<detail::Transfer> m_transfer;
};

// Waits for the moment the upload can go on. It returns nothing, so pump_upload asks upload_over
// itself why it was let through.
struct UploadSpaceAwaiter {
    detail::CurlEngine& engine;
    detail::Transfer& transfer;

    bool await_ready() { return engine.upload_ready(transfer, nullptr); }
    bool await_suspend(std::coroutine_handle<> awaiting)
    {
        auto waker = rizu::current_waker(awaiting);
        return !engine.upload_ready(transfer, &waker);
    }
    void await_resume() {}
};

// Feeds a streamed request body to the transfer as the I/O thread takes it,
// until the body ends or the server has answered.
rizu::Task<void> pump_upload(std::shared_ptr<detail::CurlEngine> engine, std::shared_ptr<detail::Transfer> transfer,
                             std::unique_ptr<http_client::AsyncReader> reader)
{
    // The body is read 4096 bytes at a time.
    std::vector<std::uint8_t> buffer(4096);
    for (;;) {
        co_await UploadSpaceAwaiter{*engine, *transfer};
        if (detail::CurlEngine::upload_over(*transfer)) {
            engine->end_upload(transfer, std::nullopt);
            co_return;
        }
        auto n = co_await reader->read(buffer);
        // The pump still returns normally. The read error goes to the engine, and exchange meets
        // it as the failed head it waits for next.
        if (!n) {
            engine->end_upload(transfer, std::move(n).error().context("Request error, cannot read the request body"));
            co_return;
        }
        // A count above 4096 would make the copy below run past the end of the buffer.
        if (*n > buffer.size())
            xstd::panic("a body reader claimed more bytes than it was offered");
        // Zero bytes mean the end of the body, so a reader must not return 0 to say that nothing
        // is there yet.
        if (*n == 0) {
            engine->end_upload(transfer, std::nullopt);
            co_return;
        }
        // Each piece gets a vector of its own, because buffer is overwritten on the next pass.
        engine->push_upload(transfer, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n)));
    }
}

// Lets send, which is no coroutine itself, report an error found before any transfer exists
// through the same kind of task.
rizu::Task<xstd::Result<Response>> fail(xstd::Error error)
{
    co_return std::unexpected(std::move(error));
}

rizu::Task<xstd::Result<Response>> exchange(std::shared_ptr<detail::CurlEngine> engine,
                                            detail::PreparedRequest prepared, HttpBody streamed_body)
{
    // send fills streamed_body only for a reader body. A null reader therefore means that the body
    // is already in prepared.body or that there is none.
    auto reader = streamed_body.take_reader();
    prepared.streams_body = reader != nullptr;
    HeadWait wait(engine, engine->start(std::move(prepared)));
    // The head is awaited only after the pump has ended. A server that answers early does not hold
    // this up, since the pump returns once upload_over is true.
    if (reader)
        co_await pump_upload(engine, wait.shared(), std::move(reader));
    co_await HeadAwaiter{wait.transfer()};
    // Once the head is in, the duty to end the transfer passes from wait to the body reader
    // created below.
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

// A fault that escapes the exchange (a request body reader that throws) ends
// this request with an error instead of reaching the caller's task.
rizu::Task<xstd::Result<Response>> joined(rizu::Task<xstd::Result<Response>> exchange)
{
    std::exception_ptr failure;
    try {
        co_return co_await exchange;
    } catch (...) {
        // The exception's text becomes part of the error: a reader that throws "reader bug" gives
        // "the exchange task failed: reader bug".
        failure = std::current_exception();
    }
    co_return xstd::errf("the exchange task failed: {}", rizu::task_failure_text(failure));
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

    prepared.public_addresses_only = request.extensions.public_addresses_only;
    prepared.public_test_port = request.extensions.public_test_port;
    prepared.max_body_bytes = request.extensions.max_body_bytes;
    const auto& settings = m_engine->settings();
    // Never sets nothing and so relies on the initial value of max_redirects in PreparedRequest. A
    // request without any policy is a different case and takes the default from the settings.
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
        // Set even when the buffer has zero bytes, which keeps an empty byte body apart from no
        // body at all.
        prepared.has_body = true;
        break;
    }
    case HttpBody::Kind::Reader:
        streamed = std::move(request.body);
        break;
    }
    return joined(exchange(m_engine, std::move(prepared), std::move(streamed)));
}

} // namespace default_http_client
