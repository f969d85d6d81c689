/*
 * Turns reply results into short strings that tests can compare, loads fixture bytes, runs a task
 * on the calling thread and records outgoing requests. RecordingClient sits in front of another
 * client: it copies each request into a list guarded by a mutex, then passes the request on, and a
 * test reads the list through sent.
 */
#pragma once

// Helpers of the provider client tests: a readable form of reply results,
// fixtures, a blocking runner, and a recording client.

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <rizu-test/test_dispatcher.hpp>
#include <scheduler/platform_scheduler.hpp>

#include "ai/xresponse/reply_stream.hpp"
#include "http-client/http_client.hpp"
#include "../route_server.hpp"

namespace ai_test {

// Binary mode keeps CRs and invalid UTF-8 as they are in the file. A file that cannot be opened
// gives an empty string and no error, so a test has to check for that itself.
inline std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(VOVUD_TEST_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "id=r", "text=Hi", "parts=[Text(a), Base64(b)]", "empty", "error: message".
inline std::string describe(const ai::xresponse::ReplyResult& result)
{
    // Settled first, because an error result has no value to look into.
    if (!result)
        return "error: " + result.error().message();
    std::string out;
    if (result->provider_message_id)
        out += "id=" + std::string(result->provider_message_id->view());
    if (result->content) {
        // An id and a content in one result are parted by a blank, as in "id=r text=Hi".
        if (!out.empty())
            out += ' ';
        // A content is taken to be either a text or a list of parts: when as_text gives null,
        // as_parts is used without a check.
        if (auto* text = result->content->as_text()) {
            out += "text=" + std::string(text->view());
        } else {
            out += "parts=[";
            bool first = true;
            for (const auto& part : *result->content->as_parts()) {
                if (!first)
                    out += ", ";
                first = false;
                // Only text and Base64 parts are spelled out; a file or a link shows as Other.
                if (auto* t = std::get_if<ai::TextPart>(&part))
                    out += "Text(" + std::string(t->text.view()) + ")";
                else if (auto* b = std::get_if<ai::Base64File>(&part))
                    out += "Base64(" + std::string(b->base64.view()) + ")";
                else
                    out += "Other";
            }
            out += ']';
        }
    }
    // An empty text has already written "text=", so "empty" is left for a result with neither id
    // nor content.
    return out.empty() ? "empty" : out;
}

inline std::vector<std::string> describe(const std::vector<ai::xresponse::ReplyResult>& results)
{
    std::vector<std::string> out;
    for (const auto& r : results)
        out.push_back(describe(r));
    return out;
}

// Runs a task to its end on the calling thread.
template <typename T>
T block_on(rizu::Task<T> task)
{
    // Made at the first call and kept for later ones. Being static inside a template, there is one
    // scheduler for each T and not one for the whole program.
    static auto scheduler = std::make_shared<rizu::PlatformScheduler>(std::make_shared<rizu_test::TestDispatcher>());
    auto out = scheduler->block(std::move(task));
    // Taken without a check, so the task has to finish with a value.
    return std::move(*out);
}

// A request as the client was asked to send it: headers in their order.
struct SentRequest {
    std::string method;
    std::string uri;
    // Pairs in a list and not a map, so a header name sent twice keeps both entries.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Passes every request to the real client, keeping a copy of its head and body.
class RecordingClient final : public http_client::HttpClient {
public:
    // Shares ownership of inner, which must not be null because the methods forward to it
    // unchecked.
    explicit RecordingClient(std::shared_ptr<http_client::HttpClient> inner) : m_inner(std::move(inner)) {}

    std::optional<std::string> user_agent() const override { return m_inner->user_agent(); }
    std::optional<std::string> proxy() const override { return m_inner->proxy(); }
    // A plain function and not a coroutine, so the request is recorded at the call itself, even if
    // the returned task is not run or fails.
    rizu::Task<xstd::Result<http_client::Response>> send(http_client::Request request) override
    {
        // Copied field by field while request is still whole; it is moved into the inner client at
        // the end.
        SentRequest sent{request.method, request.uri, {}, {}};
        for (const auto& [name, value] : request.headers)
            sent.headers.emplace_back(name, value);
        auto bytes = request.body.bytes();
        sent.body.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        {
            // Held only for the push, so that the inner client is not called under the lock.
            std::lock_guard lock(m_mutex);
            m_sent.push_back(std::move(sent));
        }
        return m_inner->send(std::move(request));
    }

    // Returns a copy made under the lock, so a test can walk through it while further requests are
    // being added.
    std::vector<SentRequest> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    std::shared_ptr<http_client::HttpClient> m_inner;
    mutable std::mutex m_mutex;
    std::vector<SentRequest> m_sent;
};

} // namespace ai_test
