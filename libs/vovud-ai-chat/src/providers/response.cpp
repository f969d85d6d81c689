/*
 * Replaces the files in a provider's response with files stored on disk. compute_response_content
 * starts one produce_file job per part; each job gets its bytes by download, base64 decoding or
 * reading a body, writes them into files_dir and returns a part that points to the stored file.
 * Failed parts are dropped and counted, so one bad file does not cost the rest of the response.
 */
#include "vovud-ai-chat/providers/response.hpp"

#include <fmt/format.h>

#include "files.hpp"
#include "http-client/http_body.hpp"
#include "http-client/http_client.hpp"
#include "xlog/log.hpp"
#include "xstd/encoding.hpp"
#include "xstd/uuid.hpp"

namespace vovud_ai_chat::xai::response {

namespace {

using Bytes = std::vector<std::uint8_t>;

// 20 MiB, or 20971520 bytes, passed as the read limit for downloads and for bodies that arrive as
// a stream.
constexpr std::size_t max_file_bytes = 20 * 1024 * 1024;
constexpr std::uint32_t max_file_redirects = 5;

// Takes its arguments by value because a coroutine can outlive the caller's variables. The URL is
// copied into the request, since it is still needed for the error messages after the request has
// been moved away.
rizu::Task<xstd::Result<Bytes>> download(std::shared_ptr<http_client::HttpClient> client, std::string url)
{
    http_client::Request request;
    request.uri = url;
    request.extensions.redirect_policy = http_client::RedirectPolicy::limit(max_file_redirects);
    if (auto valid = http_client::validate(request); !valid)
        co_return std::unexpected(std::move(valid.error()));
    auto awaited_1 = client->send(std::move(request));
    auto response = co_await awaited_1;
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    // An error page or a redirect left over is no generated file.
    if (response->status >= 300)
        co_return xstd::errf("Unable to fetch {}: HTTP status {}", url, response->status);
    auto awaited_2 = http_client::read_to_end(std::move(response->body), max_file_bytes);
    co_return xstd::context(co_await awaited_2, fmt::format("Unable to fetch {}", url));
}

// Parts that are not one of the three file kinds pass through unchanged. For the others any
// failure to get or write the bytes becomes the job's error.
rizu::Task<xstd::Result<ai::Part>> produce_file(ai::Part part, std::shared_ptr<http_client::HttpClient> client,
                                                std::shared_ptr<xruntime::Runtime> runtime,
                                                std::filesystem::path files_dir)
{
    // The empty start value is never written out: each branch below either assigns bytes or
    // returns.
    xstd::Result<Bytes> bytes = Bytes{};
    if (const auto* remote = std::get_if<ai::RemoteFile>(&part)) {
        auto fetching = download(client, std::string(remote->url.view()));
        bytes = co_await fetching;
    } else if (const auto* base64 = std::get_if<ai::Base64File>(&part)) {
        bytes = xstd::base64_decode(base64->base64.view());
    } else if (auto* body = std::get_if<ai::BytesFile>(&part)) {
        auto reading = http_client::read_to_end(std::move(body->bytes), max_file_bytes);
        bytes = co_await reading;
    } else {
        co_return part;
    }
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    // A random name keeps the jobs, which share files_dir, from writing over each other.
    auto base = files_dir / xstd::random_uuid_v4();
    // The write is handed to spawn_blocking so that disk work does not hold up the coroutine's
    // thread. The lambda owns its path and bytes.
    auto awaited_5 = runtime->spawn_blocking(
        [base, bytes = std::move(*bytes)] { return files::write_bytes_file(base, bytes); });
    auto written = co_await awaited_5;
    if (!written)
        co_return std::unexpected(std::move(written.error()));
    co_return ai::Part(ai::File{rizu::SharedString(written->path.string()), std::nullopt, written->file_type});
}

} // namespace

// Returns how many parts were left out; no content or plain text content gives 0 and stays as it
// is. The response is held by reference across suspensions, so it must outlive the task.
rizu::Task<std::size_t> compute_response_content(ai::ProviderResponse& response,
                                                 std::shared_ptr<http_client::HttpClient> client,
                                                 std::shared_ptr<xruntime::Runtime> runtime,
                                                 std::filesystem::path files_dir)
{
    if (!response.content || response.content->is_text())
        co_return 0;
    // Moves the parts out of the response, whose content must not be read until the new one is
    // assigned at the end.
    auto parts = std::move(*response.content->as_parts());
    std::vector<rizu::Task<xstd::Result<ai::Part>>> jobs;
    jobs.reserve(parts.size());
    for (auto& part : parts)
        jobs.push_back(runtime->spawn(produce_file(std::move(part), client, runtime, files_dir)));
    std::vector<ai::Part> produced;
    std::size_t failed = 0;
    // All jobs are spawned before the first is awaited, so they can overlap. Awaiting them in
    // starting order keeps the parts in their original order, whichever finishes first.
    for (auto& job : jobs) {
        auto part = co_await job;
        if (part) {
            produced.push_back(std::move(*part));
        } else {
            ++failed;
            XLOG_DEBUG("vovud_ai_chat::xai::response", "left out a generated file: {}", part.error().to_string());
        }
    }
    response.content = ai::Content(std::move(produced));
    co_return failed;
}

} // namespace vovud_ai_chat::xai::response
