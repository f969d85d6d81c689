/*
 * Drives image_request over real HTTP against a local server and checks both ends: the bytes and
 * headers that went out, and the parts or the error that came back. A test sets the replies on its
 * own RouteServer, builds a provider at that server's address and blocks on the request. The
 * server's log shows what arrived, while the recording client shows the URI, headers and body it
 * was asked to send. That client is shared by the tests of one process and its log keeps growing,
 * so a test reads the newest entry or counts from where it began.
 */
#include <gtest/gtest.h>

#include "ai/provider/image_request.hpp"
#include "ai/provider/catalogue.hpp"
#include "client_testing.hpp"
#include "reply_testing.hpp"
#include "route_server.hpp"

namespace image_request_test {

using namespace ai::provider;
using ai_test::block_on;
using ai_test::fixture;
using ai_test::RouteServer;

namespace {

// Every request of a test, as the client was asked to send it.
std::shared_ptr<ai_test::RecordingClient> recorder;

// An omitted key means "sk-img", which the expected "Bearer sk-img" headers rely on; std::nullopt
// gives a provider without a key.
Provider make_provider(ProviderKind kind, const std::string& base, std::optional<std::string> key = "sk-img")
{
    // Created on first use and not reset between tests. Code that reads the recorder before any
    // make_provider call has to allow for null.
    if (!recorder)
        recorder = std::make_shared<ai_test::RecordingClient>(ai_test::real_client());
    return ai_test::provider_at(kind, base, key, recorder);
}

// The trailing 1 shows up as "n":1 in the generation bodies, and a std::nullopt size leaves their
// "size" key out.
ImageRequest request(std::string model, ai::Content content, std::optional<std::string> size = "1024x1024")
{
    return ImageRequest{SharedString(model), std::move(content),
                        size ? std::optional<SharedString>(SharedString(*size)) : std::nullopt, 1};
}

ai::Content parts(std::vector<ai::Part> p)
{
    return ai::Content(std::move(p));
}

// "Text(a)", "Base64(b)", "Remote(c)", "Bytes(<body>)".
std::vector<std::string> describe(ai::ProviderResponse& reply)
{
    std::vector<std::string> out;
    // EXPECT, not ASSERT: the fatal macros need a function that returns void.
    EXPECT_FALSE(reply.provider_message_id);
    auto* list = reply.content ? reply.content->as_parts() : nullptr;
    // The marker equals no expected list, so a reply without parts fails the caller's comparison
    // with a readable text instead of a null dereference.
    if (!list)
        return {"not a parts content"};
    // Reading a BytesFile moves its bytes out of the reply, so a reply that holds one can be
    // described just once.
    for (auto& part : *list) {
        if (auto* t = std::get_if<ai::TextPart>(&part))
            out.push_back("Text(" + std::string(t->text.view()) + ")");
        else if (auto* b = std::get_if<ai::Base64File>(&part))
            out.push_back("Base64(" + std::string(b->base64.view()) + ")");
        else if (auto* r = std::get_if<ai::RemoteFile>(&part))
            out.push_back("Remote(" + std::string(r->url.view()) + ")");
        else if (auto* f = std::get_if<ai::BytesFile>(&part))
            out.push_back("Bytes(" + *block_on(http_client::read_to_string(std::move(f->bytes))) + ")");
        else
            out.push_back("Other");
    }
    return out;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

// Needs a recorded request, as back() on an empty log is undefined. Callers use it after a request
// has succeeded.
ai_test::SentRequest last_sent()
{
    return recorder->sent().back();
}

// Names match exactly, including case, and the first match wins. A missing header gives an empty
// string, the same as an empty value.
std::string header(const ai_test::SentRequest& r, const std::string& name)
{
    for (const auto& [n, v] : r.headers)
        if (n == name)
            return v;
    return {};
}

// The result keeps the order in which the headers were sent, not the order of `names`, and keeps
// repeats. Comparing it therefore checks order and duplicates as well as values.
Headers sent_headers(const ai_test::SentRequest& r, std::initializer_list<std::string> names)
{
    Headers out;
    for (const auto& [n, v] : r.headers)
        for (const auto& name : names)
            if (n == name)
                out.emplace_back(n, v);
    return out;
}

struct GenerationCase {
    std::string name;
    ProviderKind kind;
    ImageRequest request;
    // Path of the fixture whose text the server returns, not the reply text itself.
    std::string reply;
    std::string path;
    // Compared as a whole string, so key order counts and an extra key fails the row.
    std::string body;
    // Expected parts in describe's notation, in order.
    std::vector<std::string> parts;
};

TEST(ImageRequest, GenerationsSendTheirBodiesAndMapEveryImage)
{
    RouteServer server;
    server.route("/v1/images/generations", {});
    // In the second row the image between "a" and "b" is dropped and the two texts are joined by a
    // blank line; the raw string holds the JSON escapes, not real line breaks.
    std::vector<GenerationCase> cases = {
        {"gpt image, text only", ProviderKind::OpenAI, request("gpt-image-1", ai::Content::text("a fox")),
         "images/gpt_image_reply.json", "/v1/images/generations",
         R"({"model":"gpt-image-1","n":1,"prompt":"a fox","size":"1024x1024"})",
         {"Text(A red fox in snow)", "Base64(iVBORw0KGgo=)", "Base64(R0lGODlh)"}},
        {"dall-e ignores input images", ProviderKind::OpenAI,
         request("dall-e-3", parts({ai::TextPart{"a"}, ai::Base64File{"AAAA"}, ai::TextPart{"b"}})),
         "images/dalle_reply.json", "/v1/images/generations",
         R"({"model":"dall-e-3","n":1,"prompt":"a\n\nb","size":"1024x1024"})",
         {"Remote(https://images.example/one.png)", "Text(Two foxes)", "Remote(https://images.example/two.png)"}},
        {"absent size leaves it out", ProviderKind::OpenAI, request("dall-e-2", ai::Content::text("x"), std::nullopt),
         "images/dalle_reply.json", "/v1/images/generations", R"({"model":"dall-e-2","n":1,"prompt":"x"})",
         {"Remote(https://images.example/one.png)", "Text(Two foxes)", "Remote(https://images.example/two.png)"}},
        {"xAI", ProviderKind::XAI, request("grok-2-image-1212", ai::Content::text("fox")),
         "images/x_ai_image_reply.json", "/v1/images/generations",
         R"({"model":"grok-2-image-1212","n":1,"prompt":"fox","size":"1024x1024"})",
         {"Text(A fox, photographed at dusk)", "Remote(https://imgen.example/fox.jpg)"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one path but need different fixtures, so each registration has to replace the
        // one before it.
        server.route(c.path, {200, fixture(c.reply)});
        // The server lives for the whole table, so the request below is checked by its adding
        // exactly one entry to the log.
        auto before = server.received().size();
        auto reply = block_on(image_request(make_provider(c.kind, server.base()), std::move(c.request)));
        ASSERT_TRUE(reply) << reply.error().to_string();
        EXPECT_EQ(describe(*reply), c.parts);
        auto got = server.received();
        ASSERT_EQ(got.size(), before + 1);
        EXPECT_EQ(got.back().path, c.path);
        EXPECT_EQ(got.back().body, c.body);
        EXPECT_EQ(last_sent().uri, server.base() + c.path);
        // The kinds write the same two headers in different orders: xAI puts Content-Type first,
        // OpenAI puts Authorization first.
        Headers expected = c.kind == ProviderKind::XAI
                               ? Headers{{"Content-Type", "application/json"}, {"Authorization", "Bearer sk-img"}}
                               : Headers{{"Authorization", "Bearer sk-img"}, {"Content-Type", "application/json"}};
        EXPECT_EQ(sent_headers(last_sent(), {"Content-Type", "Authorization"}), expected);
    }
}

TEST(ImageRequest, GptImageWithInputImagesSendsAnEditWithARandomBoundary)
{
    RouteServer server;
    // Only the edits path is routed, so the input images have to steer the request away from the
    // generations path.
    server.route("/v1/images/edits", {200, fixture("images/gpt_image_reply.json")});
    // "AQID" is 01 02 03; the first image is not Base64 and keeps its number.
    auto reply = block_on(image_request(
        make_provider(ProviderKind::OpenAI, server.base()),
        request("gpt-image-1.5", parts({ai::TextPart{"make it blue"}, ai::Base64File{"not base64!"},
                                        ai::Base64File{"AQID"}}))));
    ASSERT_TRUE(reply) << reply.error().to_string();
    EXPECT_EQ(describe(*reply).size(), 3u);
    ASSERT_EQ(server.received().size(), 1u);
    auto sent = last_sent();
    std::string type = header(sent, "Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    // Fatal, so that the substr below cuts off a prefix known to be there.
    ASSERT_TRUE(type.starts_with(prefix)) << type;
    std::string boundary = type.substr(prefix.size());
    // The boundary changes with each request, so its shape is checked: 36 characters, a hyphen at
    // index 8 and a 4 at index 14, as in the text form of a version 4 UUID. The size check is
    // fatal so that both indexes exist.
    ASSERT_EQ(boundary.size(), 36u);
    EXPECT_EQ(boundary[8], '-');
    EXPECT_EQ(boundary[14], '4');
    // Built around the boundary taken from the header, which proves that header and body agree on
    // it. The size and count set by request() have no part here. Image numbers start at 0, so the
    // one image that decodes is "1.png", and its three bytes are written raw.
    std::string expected = "--" + boundary + "\r\n" +
                           "Content-Disposition: form-data; name=\"model\"\r\n"
                           "Content-Type: text/plain;charset=UTF-8\r\n\r\n"
                           "gpt-image-1.5\r\n"
                           "--" + boundary + "\r\n" +
                           "Content-Disposition: form-data; name=\"prompt\"\r\n"
                           "Content-Type: text/plain;charset=UTF-8\r\n\r\n"
                           "make it blue\r\n"
                           "--" + boundary + "\r\n" +
                           "Content-Disposition: form-data; name=\"image\"; filename=\"1.png\"\r\n"
                           "Content-Type: image/png\r\n\r\n"
                           "\x01\x02\x03\r\n"
                           "--" + boundary + "--\r\n";
    EXPECT_EQ(sent.body, expected);
    EXPECT_EQ(sent_headers(sent, {"Authorization", "Content-Type"}),
              (Headers{{"Authorization", "Bearer sk-img"}, {"Content-Type", type}}));
}

TEST(ImageRequest, HuggingFaceAndStabilityHandBackTheBodyUnread)
{
    RouteServer server;
    server.route("/hf-inference/models/owner/model-x", {200, "PNGDATA", "image/png"});
    server.route("/generate/core", {200, "JPEGDATA", "image/jpeg"});

    // This test may run first, before any make_provider call has created the recorder; the log
    // then starts at 0.
    auto hf_before = recorder ? recorder->sent().size() : 0;
    auto hf = block_on(image_request(make_provider(ProviderKind::HuggingFace, server.base()),
                                     request("owner/model-x", ai::Content::text("a \"fox\""))));
    ASSERT_TRUE(hf) << hf.error().to_string();
    // The body is plain text although its type says image/png, so a match shows that it comes back
    // as received.
    EXPECT_EQ(describe(*hf), std::vector<std::string>{"Bytes(PNGDATA)"});

    // A prompt that tries to close its part and add one of its own.
    std::string prompt = "line one\r\n--boundary\r\nContent-Disposition: form-data; name=\"seed\"\r\n\r\n1\r\nline two";
    auto st = block_on(image_request(make_provider(ProviderKind::Stability, server.base()),
                                     request("core", ai::Content::text(prompt))));
    ASSERT_TRUE(st) << st.error().to_string();
    EXPECT_EQ(describe(*st), std::vector<std::string>{"Bytes(JPEGDATA)"});

    ASSERT_EQ(server.received().size(), 2u);
    auto got = recorder->sent();
    ASSERT_EQ(got.size(), hf_before + 2);
    // Drops the entries of earlier tests: with 5 before, the log holds 7 and the first 5 go. That
    // leaves the Hugging Face request at index 0 and the Stability one at 1.
    got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(hf_before));
    EXPECT_EQ(got[0].uri, server.base() + "/hf-inference/models/owner/model-x");
    // The model id is in the URL alone, and the size set by request() is not sent.
    EXPECT_EQ(got[0].body, R"({"inputs":"a \"fox\""})");
    EXPECT_EQ(sent_headers(got[0], {"Content-Type", "Authorization"}),
              (Headers{{"Content-Type", "application/json"}, {"Authorization", "Bearer sk-img"}}));

    std::string type = header(got[1], "Content-Type");
    std::string boundary = type.substr(std::string("multipart/form-data; boundary=").size());
    ASSERT_EQ(boundary.size(), 36u);
    // The prompt stands byte for byte, including its own "--boundary" line, which differs from the
    // 36-character boundary in the header. Unlike the text parts of an edit, this part has no
    // Content-Type line.
    EXPECT_EQ(got[1].body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"prompt\"\r\n\r\n" + prompt +
                               "\r\n--" + boundary + "--\r\n");
    EXPECT_EQ(sent_headers(got[1], {"Content-Type", "Accept", "Authorization"}),
              (Headers{{"Content-Type", type}, {"Accept", "image/*"}, {"Authorization", "Bearer sk-img"}}));
}

TEST(ImageRequest, FailuresComeInStepOrderAndSendNothingBeforeTheRequest)
{
    RouteServer server;
    // Just the last row gets as far as this reply, and its expected error is the message inside
    // the JSON.
    server.route("/v1/images/generations", {401, R"({"error":{"message":"Incorrect API key provided"}})"});
    struct Case {
        std::string name;
        Provider provider;
        std::string model;
        // The full error chain in order, so an added or missing layer of context fails the row.
        std::vector<std::string> chain;
        bool sends;
    };
    // The first two rows differ only in the key. "gpt-image-2" is rejected once a key is present,
    // so the key error in the first row shows that the key is checked before the model. xAI wraps
    // the model error in a second message, while OpenAI returns it alone.
    std::vector<Case> cases = {
        {"key before model", make_provider(ProviderKind::OpenAI, server.base(), std::nullopt), "gpt-image-2",
         {"Provide your OpenAI API key in settings to continue"}, false},
        {"unknown model", make_provider(ProviderKind::OpenAI, server.base()), "gpt-image-2",
         {"model id should be valid"}, false},
        {"xAI key", make_provider(ProviderKind::XAI, server.base(), std::nullopt), "grok-2-image-1212",
         {"provide your xAI API key in the settings to continue"}, false},
        {"xAI model", make_provider(ProviderKind::XAI, server.base()), "grok-3",
         {"api request should be valid", "model id should be valid"}, false},
        {"Stability key", make_provider(ProviderKind::Stability, server.base(), std::nullopt), "core",
         {"Provide your Stability API key in settings to continue"}, false},
        {"kind without images", make_provider(ProviderKind::Anthropic, server.base()), "claude-opus-4-6",
         {"Anthropic does not support image request"}, false},
        {"failure status", make_provider(ProviderKind::OpenAI, server.base()), "dall-e-3",
         {"Incorrect API key provided"}, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto before = server.received().size();
        auto reply = block_on(image_request(c.provider, request(c.model, ai::Content::text("x"))));
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().chain(), c.chain);
        // Rows that fail before sending must leave the server's log unchanged; the failure status
        // row adds one entry.
        EXPECT_EQ(server.received().size(), before + (c.sends ? 1 : 0));
    }
}

TEST(ImageRequest, GptImageReplyMissingARequiredKeyFails)
{
    RouteServer server;
    // The status is 200, so the error has to come from reading the reply, not from the status.
    server.route("/v1/images/generations", {200, fixture("images/gpt_image_reply_without_usage.json")});
    auto reply = block_on(image_request(make_provider(ProviderKind::OpenAI, server.base()),
                                        request("gpt-image-1", ai::Content::text("x"))));
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().to_string().find("missing field `usage`"), std::string::npos) << reply.error().to_string();

    // An empty "data" array is a success with an empty parts list, and this model's reply needs no
    // "usage". If the content were absent, describe would return its one-entry marker, so empty()
    // tells the two apart.
    server.route("/v1/images/generations", {200, R"({"created":1,"data":[]})"});
    auto empty = block_on(image_request(make_provider(ProviderKind::OpenAI, server.base()),
                                        request("dall-e-3", ai::Content::text("x"))));
    ASSERT_TRUE(empty) << empty.error().to_string();
    EXPECT_TRUE(describe(*empty).empty());
}

} // namespace

} // namespace image_request_test
