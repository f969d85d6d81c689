/*
 * Tests request building, body reading, header lookup, validation and multipart output without a
 * network. A recording client keeps the request it is given so that its fields can be checked, and
 * a small reader supplies data in pieces. `block_on` turns a task into its result, which is then
 * compared or tested for an error.
 */
#include <gtest/gtest.h>

#include "block_on.hpp"
#include "http-client/http_client.hpp"
#include "http-client/multipart.hpp"

#include <algorithm>
#include <set>

using namespace http_client;

namespace {

// Records the request instead of sending it.
class RecordingClient final : public HttpClient {
public:
    std::optional<std::string> user_agent() const override { return std::nullopt; }
    std::optional<std::string> proxy() const override { return std::nullopt; }
    rizu::Task<xstd::Result<Response>> send(Request request) override
    {
        last = std::move(request);
        // An already finished task with a default response, so the tests look at the recorded
        // request and not at the reply.
        return rizu::Task<xstd::Result<Response>>::ready(Response{});
    }
    // Empty until the first send and overwritten by each later one, so an empty value shows that
    // nothing was sent.
    std::optional<Request> last;
};

std::string text_of(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace

TEST(HttpClient, GetCarriesTheRedirectChoiceAndNoHeader)
{
    RecordingClient client;
    ASSERT_TRUE(block_on(client.get("http://127.0.0.1/a", HttpBody(), true)));
    EXPECT_EQ(client.last->method, "GET");
    EXPECT_EQ(client.last->extensions.redirect_policy, RedirectPolicy::always());
    EXPECT_TRUE(client.last->headers.empty());

    ASSERT_TRUE(block_on(client.get("http://127.0.0.1/a", HttpBody(), false)));
    EXPECT_EQ(client.last->extensions.redirect_policy, RedirectPolicy::never());
    // The name comes from the `TypeName` specialisation, whose `redirect_policy` scope is absent
    // from the C++ name, so the two do not follow each other on a rename.
    EXPECT_EQ(xstd::type_name<RedirectPolicy>(), "http_client::redirect_policy::RedirectPolicy");
}

TEST(HttpClient, PostJsonHasOneContentTypeAndNoRedirectChoice)
{
    RecordingClient client;
    ASSERT_TRUE(block_on(client.post_json("http://127.0.0.1/p", HttpBody("{}"))));
    EXPECT_EQ(client.last->method, "POST");
    EXPECT_EQ(client.last->headers.size(), 1u);
    // Looked up in another case than it was stored in.
    EXPECT_EQ(client.last->headers.get("content-type"), "application/json");
    // Unset, unlike after `get`, so that the client's default can apply.
    EXPECT_FALSE(client.last->extensions.redirect_policy);
    EXPECT_EQ(text_of(client.last->body.bytes()), "{}");
}

TEST(HttpClient, UnbuildableRequestsFailWithoutSending)
{
    RecordingClient client;
    // The space fails `validate`, so `get` returns an error before reaching `send`.
    auto r = block_on(client.get("http://127.0.0.1/a b", HttpBody(), true));
    ASSERT_FALSE(r);
    EXPECT_FALSE(client.last);
}

TEST(HttpClient, NoopClientRefusesEveryRequest)
{
    NoopHttpClient client;
    // The URI must be valid here, or the validation error would come back in place of the client's
    // own.
    auto r = block_on(client.get("http://127.0.0.1/", HttpBody(), true));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "http client is not provided");
    EXPECT_FALSE(client.user_agent());
    EXPECT_FALSE(client.proxy());
}

TEST(HttpBody, BytesReadFromTheirPosition)
{
    HttpBody body(std::string("abc"));
    std::uint8_t byte = 0;
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        auto n = block_on(body.read({&byte, 1}));
        ASSERT_EQ(*n, 1u);
        seen += static_cast<char>(byte);
    }
    EXPECT_EQ(seen, "abc");
    // A read at the end gives 0 and not an error, and the repeated call shows that the position
    // stays put.
    EXPECT_EQ(*block_on(body.read({&byte, 1})), 0u);
    EXPECT_EQ(*block_on(body.read({&byte, 1})), 0u);
    EXPECT_EQ(*block_on(HttpBody().read({&byte, 1})), 0u);
    EXPECT_EQ(text_of(body.bytes()), "abc") << "the buffer itself stays whole";
}

// Hands out a text two bytes at a time.
class TextReader final : public AsyncReader {
public:
    explicit TextReader(std::string text) : m_text(std::move(text)) {}
    rizu::Task<xstd::Result<std::size_t>> read(std::span<std::uint8_t> buffer) override
    {
        // The cap of 2 forces several reads even into a large buffer: `hello` arrives as 2, 2 and
        // 1 bytes, then 0 for the end.
        std::size_t n = std::min({buffer.size(), m_text.size() - m_at, std::size_t{2}});
        std::copy_n(m_text.begin() + static_cast<std::ptrdiff_t>(m_at), n, buffer.begin());
        m_at += n;
        return rizu::Task<xstd::Result<std::size_t>>::ready(n);
    }

private:
    std::string m_text;
    std::size_t m_at = 0;
};

TEST(HttpBody, ReadToEndDrainsEveryFormFromWhereReadingStopped)
{
    EXPECT_EQ(*block_on(read_to_string(HttpBody("hello"))), "hello");
    EXPECT_EQ(*block_on(read_to_string(HttpBody())), "");
    EXPECT_EQ(*block_on(read_to_string(HttpBody::from_reader(std::make_unique<TextReader>("hello")))), "hello");

    // One byte is taken from each form first, so draining must go on from `e`. The reader keeps
    // its own place, whereas a buffer's place is held by the body.
    std::uint8_t byte = 0;
    HttpBody bytes("hello");
    ASSERT_EQ(*block_on(bytes.read({&byte, 1})), 1u);
    EXPECT_EQ(*block_on(read_to_string(std::move(bytes))), "ello");
    HttpBody reader = HttpBody::from_reader(std::make_unique<TextReader>("hello"));
    ASSERT_EQ(*block_on(reader.read({&byte, 1})), 1u);
    EXPECT_EQ(*block_on(read_to_string(std::move(reader))), "ello");
}

TEST(HttpBody, ALimitedReadFailsOnlyPastItsLimit)
{
    // Exactly the limit passes and one byte more fails. Both bodies are buffers, so the size is
    // compared before anything is copied.
    EXPECT_EQ(*block_on(read_to_string(HttpBody("hello"), 5)), "hello");
    auto over = block_on(read_to_string(HttpBody("hello!"), 5));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(), "The response body is larger than 5 bytes");
    // An empty body ends before a chunk is compared with the limit, so even a limit of 0 succeeds.
    EXPECT_EQ(block_on(read_to_end(HttpBody(), 0))->size(), 0u);
}

TEST(HeaderMap, NamesIgnoreCaseAndKeepEveryValue)
{
    HeaderMap h;
    h.append("Set-Cookie", "a");
    h.append("set-cookie", "b");
    h.insert("X-One", "1");
    h.insert("x-one", "2");
    EXPECT_EQ(h.get_all("SET-COOKIE"), (std::vector<std::string_view>{"a", "b"}));
    EXPECT_EQ(h.get_all("X-ONE"), (std::vector<std::string_view>{"2"}));
    h.remove("set-cookie");
    // Both cookie entries are gone, and the two inserts left a single one.
    EXPECT_EQ(h.size(), 1u);
}

TEST(Validate, RejectsWhatCouldForgeTheRequest)
{
    // Each failing case breaks one rule, so a wrong result points to the check concerned.
    struct Case {
        const char* what;
        std::string method, uri, name, value;
        bool ok;
    } cases[] = {
        {"plain", "GET", "http://h/p?q=1", "X-A", "v", true},
        {"value with line break", "GET", "http://h/", "X-A", "v\r\nX-Evil: 1", false},
        {"name with colon", "GET", "http://h/", "X:A", "v", false},
        {"space in uri", "GET", "http://h/a b", "X-A", "v", false},
        {"method with space", "GE T", "http://h/", "X-A", "v", false},
    };
    for (const auto& c : cases) {
        Request r;
        r.method = c.method;
        r.uri = c.uri;
        r.headers.append(c.name, c.value);
        EXPECT_EQ(validate(r).has_value(), c.ok) << c.what;
    }
}

TEST(Multipart, SerialisesToTheGoldenBytes)
{
    struct Case {
        const char* what;
        MultipartForm form;
        std::string expected;
    };
    // The file case fills in `FormPart` directly, because `FormPart::bytes` would set a content
    // type and the case needs that header left out.
    Case cases[] = {
        {"one text part", MultipartForm::with_boundary("B").text("model", "x"),
         "--B\r\nContent-Disposition: form-data; name=\"model\"\r\nContent-Type: text/plain;charset=UTF-8\r\n\r\nx\r\n--B--\r\n"},
        {"no parts", MultipartForm::with_boundary("B"), "--B--\r\n"},
        {"file without content type",
         MultipartForm::with_boundary("B").part(
             FormPart{"image", {1, 2}, std::string("a.png"), std::nullopt}),
         std::string("--B\r\nContent-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n\r\n\x01\x02\r\n--B--\r\n")},
        {"quote in file name",
         MultipartForm::with_boundary("B").part(
             FormPart::bytes("f", {'z'}).file_name("say \"hi\".txt").content_type("text/plain")),
         "--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"say %22hi%22.txt\"\r\nContent-Type: "
         "text/plain\r\n\r\nz\r\n--B--\r\n"},
    };
    // Not const, because `into_body` has to be called on a form that is given up.
    for (auto& c : cases) {
        auto body = std::move(c.form).into_body();
        ASSERT_TRUE(body) << c.what;
        EXPECT_EQ(text_of(body->bytes()), c.expected) << c.what;
    }
}

TEST(Multipart, NamedFormsGrowInPlace)
{
    // Uses the overloads for named objects, which change the form in place, so the returned
    // references can be ignored.
    auto form = MultipartForm::with_boundary("B");
    form.text("a", "1");
    auto part = FormPart::bytes("b", {'2'});
    part.file_name("b.txt").content_type("text/plain");
    form.part(std::move(part));
    auto body = std::move(form).into_body();
    ASSERT_TRUE(body);
    EXPECT_EQ(text_of(body->bytes()),
              "--B\r\nContent-Disposition: form-data; name=\"a\"\r\nContent-Type: text/plain;charset=UTF-8\r\n\r\n1\r\n"
              "--B\r\nContent-Disposition: form-data; name=\"b\"; filename=\"b.txt\"\r\nContent-Type: text/plain\r\n\r\n2\r\n"
              "--B--\r\n");
}

TEST(Multipart, RefusesLineBreaksInNames)
{
    auto name = MultipartForm::with_boundary("B").text("a\r\nX-Evil: 1", "v");
    EXPECT_FALSE(std::move(name).into_body());
    // A lone line feed is refused as well as the pair above.
    auto file = MultipartForm::with_boundary("B").part(FormPart::bytes("f", {}).file_name("a\n.txt"));
    EXPECT_FALSE(std::move(file).into_body());
}

TEST(Multipart, BoundariesAreFreshVersion4Uuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        auto form = MultipartForm::create();
        const auto& b = form.boundary();
        // That is 32 hex digits and 4 hyphens. Position 14 holds the version digit and position 19
        // the variant, whose two top bits are `10`, hence 8, 9, a or b.
        ASSERT_EQ(b.size(), 36u);
        EXPECT_EQ(b[8], '-');
        EXPECT_EQ(b[13], '-');
        EXPECT_EQ(b[14], '4');
        EXPECT_EQ(b[18], '-');
        EXPECT_TRUE(std::string("89ab").find(b[19]) != std::string::npos) << b;
        EXPECT_EQ(b[23], '-');
        EXPECT_EQ(b.find_first_not_of("0123456789abcdef-"), std::string::npos) << b;
        EXPECT_EQ(form.content_type(), "multipart/form-data; boundary=" + b);
        seen.insert(b);
    }
    // A repeated boundary would leave the set smaller than 20.
    EXPECT_EQ(seen.size(), 20u);
}
