/*
 * Pins down how Content and its parts behave: joining and adding parts, file addresses, link
 * detection, the debug form and the stored JSON form. The cases compare exact strings, so a change
 * to a separator, a key order or a shortening length shows up here. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "ai/content.hpp"
#include "ai/provider_response.hpp"

namespace content_test {

namespace json = xstd::json;
using namespace ai;

namespace {

// Copies into std::string so that the found links can be compared with the expected lists.
std::vector<std::string> strings(const std::vector<SharedString>& list)
{
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.str());
    return out;
}

TEST(Content, JoinTextPartsKeepsOnlyTextParts)
{
    // The file between the two texts leaves no trace: just one blank line separates "A" and "B".
    Content parts(std::vector<Part>{TextPart{"A"}, File{"/tmp/x.pdf", std::nullopt, FileType::Pdf}, TextPart{"B"}});
    EXPECT_EQ(join_text_parts(parts), "A\n\nB");
    EXPECT_EQ(join_text_parts(Content(std::vector<Part>{File{"/f", {}, FileType::Txt}})), "");
    Content text = Content::text("hello");
    // Compares the data pointers, so an equal copy of the text would fail.
    EXPECT_EQ(join_text_parts(text).data(), text.as_text()->data()) << "a Text content's text is shared";
}

TEST(Content, PushPartTurnsTextIntoParts)
{
    Content c = Content::text("former");
    c.push_part(Base64File{"QUJD"});
    // An ASSERT, because as_parts() is dereferenced next and the test must stop here if the
    // content is still a text.
    ASSERT_FALSE(c.is_text());
    const auto& parts = *c.as_parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(std::get<TextPart>(parts[0]).text, "former");
    EXPECT_EQ(std::get<Base64File>(parts[1]).base64, "QUJD");
}

TEST(Content, FileUrlEscapesSpacesOnly)
{
    // Backslashes and the drive colon stay as they are, and in the next case so does a percent
    // sign, which a general URL encoder would turn into "%25".
    EXPECT_EQ(file_url(R"(C:\My Files\a b.png)"), R"(file://C:\My%20Files\a%20b.png)");
    EXPECT_EQ(file_url("/home/u/a%b.txt"), "file:///home/u/a%b.txt");
}

TEST(Content, FindLinksWithAndWithoutSchemeButNoEmail)
{
    struct Case {
        const char* text;
        std::vector<std::string> links;
    };
    // The cases fix the borders of a link: a closing comma, bracket or question mark is left off,
    // and the domain of an email address is not a link of its own. "1.2.3" is refused while
    // "file.txt" is accepted, and a host without a dot is found when a scheme precedes it.
    const Case cases[] = {
        {"see https://example.com/a?b=1 and rust-lang.org, or mail me@example.org.",
         {"https://example.com/a?b=1", "rust-lang.org"}},
        {"john.doe@mail.example.com wrote", {}},
        {"visit www.bücher.de/katalog today", {"www.bücher.de/katalog"}},
        {"(see docs.python.org/3/)", {"docs.python.org/3/"}},
        {"version 1.2.3 is not a link; nor is file.txt? maybe", {"file.txt"}},
        {"http://localhost:8080/x", {"http://localhost:8080/x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strings(find_links(c.text)), c.links) << c.text;
}

TEST(Content, DebugFormTruncatesLongTexts)
{
    std::string hundred(100, 'x');
    Content c(std::vector<Part>{TextPart{SharedString(hundred)}, Link{"https://a.b", "page"}, BytesFile()});
    // Of the 100 characters the first 96 are kept and followed by "...". The bytes of a file are
    // shown as "..." whatever they hold.
    EXPECT_EQ(json::debug_string(c), "Parts([Text { text: \"" + std::string(96, 'x')
                                         + "...\" }, Link { link: Link { url: \"https://a.b\", content: \"page\" } }, "
                                           "BytesFile { bytes_file: BytesFile { bytes: ... } }])");
    EXPECT_EQ(json::debug_string(Content::text("hi")), "Text(\"hi\")");
    EXPECT_EQ(json::debug_string(Part(File{"/p", SharedString("n"), FileType::Png})),
              R"(File { file: File { path: "/p", name: Some("n"), file_type: Png } })");
}

// Copying a part must work although the body does not go along: the copy gets an empty body and
// the original keeps its three bytes.
TEST(Content, CopiedBytesFileHasEmptyBody)
{
    Part original = BytesFile(http_client::HttpBody("abc"));
    Part copy = original;
    EXPECT_EQ(std::get<BytesFile>(copy).bytes.kind(), http_client::HttpBody::Kind::Empty);
    EXPECT_EQ(std::get<BytesFile>(original).bytes.bytes().size(), 3u);
}

TEST(Content, StoredFormRoundTripsAndRefusesTransientParts)
{
    Content c(std::vector<Part>{TextPart{"a\"b"}, File{"/x y.pdf", std::nullopt, FileType::Pdf},
                                Link{"https://e.com", "text"}});
    auto text = json::to_string(c);
    ASSERT_TRUE(text.has_value());
    // An absent name is written as null and not left out, and the file type is "PDF" here, unlike
    // the enumerator style of the debug form. The space in the path is not escaped.
    EXPECT_EQ(*text, R"([{"type":"text","text":"a\"b"},{"type":"file","path":"/x y.pdf","name":null,"file_type":"PDF"},)"
                     R"({"type":"link","url":"https://e.com","content":"text"}])");
    auto back = json::from_str<Content>(*text);
    ASSERT_TRUE(back.has_value());
    // The debug forms stand in for a comparison of the two values.
    EXPECT_EQ(json::debug_string(*back), json::debug_string(c));
    // A plain text is stored as a bare JSON string, not as an array with one part.
    EXPECT_EQ(*json::to_string(Content::text("plain")), R"("plain")");

    // These three kinds must fail to serialise, even when they are the sole part. Reading refuses
    // a stored base64_file in the same way.
    for (Part transient : {Part(RemoteFile{"u"}), Part(Base64File{"b"}), Part(BytesFile())}) {
        Content bad(std::vector<Part>{transient});
        EXPECT_FALSE(json::to_string(bad).has_value());
    }
    EXPECT_FALSE(json::from_str<Content>(R"([{"type":"base64_file","base64":"x"}])").has_value());
    // Stored content is a string or an array, so a number is refused.
    EXPECT_FALSE(json::from_str<Content>("5").has_value());
}

TEST(Content, ImageReplyItemHoldsTheBody)
{
    auto item = image_reply_item(http_client::HttpBody("png"));
    EXPECT_FALSE(item.provider_message_id.has_value());
    ASSERT_TRUE(item.content.has_value());
    // Must stop the test on failure, as the first element is read next.
    ASSERT_EQ(item.content->as_parts()->size(), 1u);
    EXPECT_TRUE(std::holds_alternative<BytesFile>((*item.content->as_parts())[0]));
}

} // namespace

} // namespace content_test
