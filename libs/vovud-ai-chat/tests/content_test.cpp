/*
 * Checks how chat content changes form: to markdown for display, to text and image data for a
 * model request, and to typed files on disk. It also covers the fuzzy search that filters prompts
 * by name. Each test builds its own input, partly through file() and nested_page(), and compares
 * the result mostly with exact strings, so a change in spacing or escaping fails here. Where bytes
 * matter, real files are written to a temporary or data folder first, and a log capture opened
 * before the conversion counts its warnings. The last test uses content_md as the reference for
 * message_markdown, which must return the same text while reusing earlier results.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "../src/providers/files.hpp"
#include "engine_files.hpp"
#include "store_fixture.hpp"
#include "vovud-ai-chat/engine/display_markdown.hpp"
#include "vovud-ai-chat/engine/prompt_filter.hpp"
#include "vovud-ai-chat/providers/request_content.hpp"
#include "xfile/file_in_folder.hpp"
#include "xfile/image_source.hpp"
#include "xlog/capture.hpp"
#include "xstd/encoding.hpp"
#include "xstd/uuid.hpp"

namespace vovud_ai_chat {
namespace {

using rizu::SharedString;
using xerod::content::content_md;
using xerod::content::link_content_md;
using xmodels::Role;
namespace files = xai::files;

ai::File file(std::string path, std::optional<std::string> name, ai::FileType type)
{
    // A missing name stays nullopt and does not become an empty string, so tests can cover files
    // that have no name at all.
    return ai::File{SharedString(path), name ? std::optional(SharedString(*name)) : std::nullopt, type};
}

TEST(ContentMd, TextPartsFilesAndLinks)
{
    // Content that is one plain string passes unchanged: its markdown is not escaped and no blank
    // line is added, unlike a text part in a list.
    EXPECT_EQ(content_md(ai::Content(SharedString("plain *md*")), Role::User).view(), "plain *md*");

    // Six parts go in but only four show up below: the Txt file and the Base64File leave no trace
    // in the markdown, not even an empty line.
    ai::Content content(std::vector<ai::Part>{
        ai::TextPart{"A"},
        file("/data/my file.png", "a \"b\" <c>.png", ai::FileType::Png),
        file("/data/doc.pdf", std::nullopt, ai::FileType::Pdf),
        file("/data/notes.txt", "notes.txt", ai::FileType::Txt),
        ai::Base64File{"AAAA"},
        ai::TextPart{"B"},
    });
    // Two escapings are at work. The name becomes an HTML attribute, so quotes and angle brackets
    // turn into entities, while the path becomes a file address, so its space turns into %20. A
    // missing name still yields an empty name attribute. An embed ends with one newline, text and
    // images with two.
    EXPECT_EQ(content_md(content, Role::User).view(),
              "A\n\n"
              "<img title=\"a &quot;b&quot; &lt;c&gt;.png\" src=\"file:///data/my%20file.png\" class=\"user-content\" />\n\n"
              "<embed name=\"\" src=\"file:///data/doc.pdf\" class=\"user-content\" />\n"
              "B\n\n");
    // The role decides the class attribute, so the same content gives different markdown for the
    // user and the assistant.
    EXPECT_NE(content_md(content, Role::Assistant).view().find("class=\"assistant-content\""), std::string::npos);
    // A path cannot close the attribute or add markup.
    ai::Content hostile(std::vector<ai::Part>{file("/d/x\" onerror=\"y.png", "n", ai::FileType::Jpg)});
    // The quote in the path comes out as %22, the space as %20 and the equals sign as %3D, so the
    // whole path stays inside src.
    EXPECT_EQ(content_md(hostile, Role::User).view(),
              "<img title=\"n\" src=\"file:///d/x%22%20onerror%3D%22y.png\" class=\"user-content\" />\n\n");
}

TEST(ContentMd, AttachmentAddressesLeadBackToTheirFilesWhateverTheirNames)
{
    testing::TempDir dir;
    // The folder name holds a literal "%25" next to a space, a '#' and a non-ASCII letter. The
    // percent sign itself has to be encoded, or decoding would turn "100%25" into "100%" and lead
    // to another folder.
    const auto folder = dir.path() / "Vovud caf\u00e9 #1 100%25" / "files";
    for (const char* name : {"my file.png", "caf\u00e9.png", "a#b.png", "100%25.png", "50%.png", "\u00e9 x/y?z&w.png"}) {
        SCOPED_TRACE(name);
        const auto path = folder / name;
        // The last name contains a slash, so it means a file inside a subfolder, which has to
        // exist before the file can be written.
        std::filesystem::create_directories(path.parent_path());
        testing::write_file(path, testing::png_bytes());
        const std::string md(
            content_md(ai::Content(std::vector<ai::Part>{file(path.string(), "n", ai::FileType::Png)}), Role::User)
                .view());
        // The 5 skips the characters of src=" so that the address starts right after the opening
        // quote and runs up to the next one.
        const auto start = md.find("src=\"") + 5;
        const std::string src = md.substr(start, md.find('"', start) - start);
        const auto decoded = xfile::file_address_path(src);
        ASSERT_TRUE(decoded) << src;
        EXPECT_EQ(*decoded, path.string()) << src;
        const auto checked = xfile::file_in_folder(*decoded, folder);
        ASSERT_TRUE(checked) << checked.error().to_string();
        // canonical() needs an existing file and resolves symbolic links, so this holds even when
        // the temporary folder is itself reached through a link.
        EXPECT_EQ(*checked, std::filesystem::canonical(path));
    }
}

TEST(LinkContentMd, TitleFromTheHeadDecodedAndShortened)
{
    struct Case {
        std::string page;
        std::string expected;
    };
    const std::string url = "https://example.com/a";
    // Tag case does not matter, entities are decoded (&#x41; is 65, the letter A) and outer spaces
    // are trimmed. A title in the body, or in a head that follows a stray closing head tag, does
    // not count, and the address then stands in as link text. Of 60 letters 50 remain, followed by
    // three dots. Brackets and parentheses are escaped so that a title cannot end the link text
    // and supply its own target.
    const Case cases[] = {
        {"<html><head><TITLE> Tom &amp; Jerry &#x41;</TITLE></head></html>", "[Tom & Jerry A](https://example.com/a)\n"},
        {"<html><head></head><body><title>x</title></body>", "[https://example.com/a](https://example.com/a)\n"},
        {"</head><head><title>late</title>", "[https://example.com/a](https://example.com/a)\n"},
        {"<head><title>" + std::string(60, 'x') + "</title></head>", "[" + std::string(50, 'x') + "...](https://example.com/a)\n"},
        {"<head><title>[click](javascript:x)</title></head>", "[\\[click\\]\\(javascript:x\\)](https://example.com/a)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(link_content_md(ai::Link{SharedString(url), SharedString(c.page)}).view(), c.expected);
    }
}

class RequestContent : public testing::StoreTest {};

TEST_F(RequestContent, FilesBecomeTextOrImageDataAndUnreadableOnesAreLeftOut)
{
    auto dir = data_dir();
    // The stored files have no extension, so the conversion cannot rely on one to tell them apart.
    testing::write_file(dir / "notes", "T");
    testing::write_file(dir / "doc", testing::make_pdf("Hello PDF"));
    testing::write_file(dir / "image", testing::png_bytes());
    // The length of 7 keeps the final zero byte, which a plain C string would lose.
    testing::write_file(dir / "zip", std::string("PK\x03\x04\xff\xfe\x00", 7));
    xlog::LogCapture capture;
    ai::Content stored(std::vector<ai::Part>{
        ai::TextPart{"question"},
        file((dir / "notes").string(), "notes.txt", ai::FileType::Txt),
        file((dir / "gone").string(), "gone.txt", ai::FileType::Txt),
        file((dir / "doc").string(), std::nullopt, ai::FileType::Pdf),
        file((dir / "image").string(), "i.png", ai::FileType::Png),
        file((dir / "zip").string(), "z", ai::FileType::Unknown),
        ai::Link{"https://e.com", "<html><head><title>T</title><style>x{}</style></head><body><p>Para  one</p>"
                                  "<script>bad()</script></body></html>"},
    });
    auto converted = xai::content::request_content(stored);
    const auto& parts = *converted.as_parts();
    // Seven parts go in; the missing file and the zip drop out, leaving five. The later ones move
    // up, so index 2 is the PDF, 3 the image and 4 the link. The assertion stops the test before a
    // shorter list could be indexed.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].text()->view(), "question");
    EXPECT_EQ(parts[1].text()->view(), "File name: notes.txt:\n\nFile content: T");
    // Only the start is compared, which leaves open what the PDF text extraction puts after the
    // words. The missing name leaves an empty place before the colon.
    EXPECT_TRUE(parts[2].text()->view().starts_with("File name: :\n\nFile content: Hello PDF"));
    ASSERT_TRUE(std::holds_alternative<ai::Base64File>(parts[3]));
    auto decoded = xstd::base64_decode(std::get<ai::Base64File>(parts[3]).base64.view()).value();
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), testing::png_bytes());
    // Title, style and script text are left out, and the double space in the paragraph shrinks to
    // one.
    EXPECT_EQ(parts[4].text()->view(), "Link url: https://e.com\n\nLink content: Para one");
    auto warnings = capture.records(xlog::Level::Warn, "vovud_ai_chat::xai::content");
    // One record means that the zip was dropped without a warning under this target; only the
    // missing file is reported, by its name.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "Check file name=gone.txt in files data, it should be available");

    // Text content passes as it is.
    EXPECT_EQ(xai::content::request_content(ai::Content(SharedString("t"))).as_text()->view(), "t");
}

// A page nested far deeper than the call stack could follow, built here.
std::string nested_page(std::size_t depth, std::string_view tag, std::string_view inner)
{
    // The repeated tags are opened but never closed, so each one nests in the one before. "top"
    // stands ahead of them and therefore survives when the deep part is cut.
    std::string page = "<html><body><p>top</p>";
    for (std::size_t i = 0; i < depth; ++i)
        page += fmt::format("<{}>", tag);
    page += inner;
    return page + "</body></html>";
}

TEST(HtmlToMarkdown, DeepPagesConvertUpToTheLimitWithOneWarning)
{
    xlog::LogCapture capture;
    // At 200000 levels the nested part is dropped while the text before it is kept, and the
    // warning comes once per page, not once per element.
    auto deep = files::html_to_markdown(nested_page(200000, "span", "bottom"));
    EXPECT_EQ(deep, "top");
    EXPECT_EQ(capture.records(xlog::Level::Warn, "vovud_ai_chat::xai::files::html_to_markdown").size(), 1u);

    // Within the limit the whole page counts, markup included.
    auto nested = files::html_to_markdown(nested_page(900, "b", "<a href=\"u\">bottom</a>"));
    EXPECT_TRUE(nested.starts_with("top"));
    EXPECT_NE(nested.find("[bottom](u)"), std::string::npos);
    // The capture still holds the warning of the first page, so a count of 1 means that the page
    // of 900 levels added none.
    EXPECT_EQ(capture.records(xlog::Level::Warn, "vovud_ai_chat::xai::files::html_to_markdown").size(), 1u);

    // The stored link of such a page becomes request text at every send.
    ai::Content stored(std::vector<ai::Part>{ai::Link{"https://deep.example", SharedString(nested_page(5000, "div", "x"))}});
    // 5000 levels are already too deep, so "x" is missing from the request text, while 900 levels
    // passed above.
    auto converted = xai::content::request_content(stored);
    EXPECT_EQ(converted.as_parts()->at(0).text()->view(), "Link url: https://deep.example\n\nLink content: top");
}

TEST_F(RequestContent, RequestMessagesCountSkippedMessagesTowardsTheWindow)
{
    std::vector<xmodels::Message> messages = {
        {.id = 1, .role = Role::User, .content = ai::Content(SharedString("u1"))},
        {.id = 2, .role = Role::Assistant, .provider_message_id = SharedString("p2"), .content = ai::Content(SharedString("a1"))},
        {.id = 3, .role = Role::User, .content = ai::Content(SharedString("u2"))},
        {.id = 4, .role = Role::Assistant},
    };
    // A window of 3 covers ids 2, 3 and 4. Id 4 has no content and is skipped, yet it uses up a
    // place, so two messages come out and "u1" is not pulled in to replace it.
    auto out = xai::content::request_message(messages, 3);
    ASSERT_EQ(out.size(), 2u);
    const auto& assistant = std::get<ai::AssistantMessage>(out[0]);
    EXPECT_EQ(assistant.provider_message_id, SharedString("p2"));
    EXPECT_EQ(std::get<ai::UserMessage>(out[1]).content.as_text()->view(), "u2");
}

TEST(WriteBytesFile, ExtensionFollowsTheContent)
{
    testing::TempDir dir;
    struct Case {
        std::string bytes;
        std::string extension;
        ai::FileType type;
    };
    // The WAV bytes contain zeros, so their length of 16 is given explicitly: four each for RIFF,
    // the zeros, WAVE and "fmt ". Bytes that are plain text, such as "Not found", end up as .txt.
    const Case cases[] = {
        {testing::png_bytes(), ".png", ai::FileType::Png},
        {"\xFF\xD8\xFF\xE0 jpeg", ".jpg", ai::FileType::Jpg},
        {testing::make_pdf("x"), ".pdf", ai::FileType::Pdf},
        {std::string("RIFF\0\0\0\0WAVEfmt ", 16), ".wav", ai::FileType::Wav},
        {"Not found", ".txt", ai::FileType::Txt},
    };
    for (const auto& c : cases) {
        auto written = files::write_bytes_file(dir.path() / xstd::random_uuid_v4(),
                                               std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()));
        ASSERT_TRUE(written) << c.extension;
        EXPECT_EQ(written->path.extension(), c.extension);
        EXPECT_EQ(written->file_type, c.type);
        // A UUID in text form has 32 hex digits and 4 hyphens. A stem of 36 characters shows that
        // the extension was appended and the given name kept whole.
        EXPECT_EQ(written->path.stem().string().size(), 36u);
        EXPECT_EQ(testing::read_file(written->path), c.bytes);
    }
    std::string zip("PK\x03\x04\xff\xfe", 6);
    auto refused = files::write_bytes_file(dir.path() / "z", std::span(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()));
    ASSERT_FALSE(refused);
    // Content of a recognised but unsupported format is refused with an error that names the
    // format.
    EXPECT_EQ(refused.error().message(), "Unsupported file format: zip");
}

TEST(FilterPrompts, SmartCaseInOrderNamesOnly)
{
    std::vector<xdb::prompt::Prompt> prompts = {
        {1, "Email Reply", "write"},
        {2, "email reply", "text"},
        {3, "Summary", "email"},
        {4, "É accent", ""},
    };
    auto ids = [&](std::string query) {
        std::vector<std::int64_t> out;
        auto filter = xerod::prompt_filter::filter_prompts(prompts, SharedString(query));
        // The filter hands out one match per call and ends with nullopt, so the loop drains it and
        // keeps the order in which matches arrive.
        while (auto m = filter.next())
            out.push_back(m->id);
        return out;
    };
    EXPECT_EQ(ids(""), (std::vector<std::int64_t>{1, 2, 3, 4}));
    // A query in lower case ignores case and so finds both spellings. Prompt 3 has "email" only in
    // its text, which is not searched.
    EXPECT_EQ(ids("email"), (std::vector<std::int64_t>{1, 2}));
    // One capital letter in the query makes case count, which leaves only prompt 1.
    EXPECT_EQ(ids("Email"), (std::vector<std::int64_t>{1}));
    // These are letters of "reply" in reverse; a match needs them in the order of the query.
    EXPECT_EQ(ids("ylper"), (std::vector<std::int64_t>{}));
    EXPECT_EQ(ids("é"), (std::vector<std::int64_t>{4})) << "letters fold in every script";
    EXPECT_EQ(ids("É"), (std::vector<std::int64_t>{4}));
    // The capitals make case count here too, and the name has only a small "a" after its "É".
    EXPECT_EQ(ids("ÉA"), (std::vector<std::int64_t>{}));
    EXPECT_TRUE(ids("x").empty());
    EXPECT_TRUE(xerod::prompt_filter::filter_prompts({}, "a").next() == std::nullopt);

    // Word starts and runs score higher than scattered letters.
    auto tight = xstd::fuzzy_match("email reply", "er").value();
    // Both queries have two letters, so length does not decide. "em" is an unbroken run at the
    // start, while "er" has to jump from position 0 to position 6.
    auto prefix = xstd::fuzzy_match("email reply", "em").value();
    EXPECT_GT(prefix, tight);
}

TEST(FilterPrompts, MatchesWholeCharactersAndSurvivesEmptyNames)
{
    struct Case {
        std::string name;
        std::string query;
        bool matches;
    };
    // Matching single bytes would accept the first two rows. 中 is E4 B8 AD, and 举止 is E4 B8 BE E6
    // AD A2, which holds those three bytes in order. Likewise é is C3 A9, with C3 found in è and
    // A9 in ©. The capitals in NAÏVE make case count, so it misses "naïve". In the last row a lone
    // C3 must not pass for the é that starts with the same byte.
    const Case cases[] = {
        // Characters that share bytes are still different characters.
        {"举止", "中", false},
        {"Crème ©", "é", false},
        {"Crème ©", "è©", true},
        {"中文 prompt", "中p", true},
        {"naïve", "NAÏVE", false},
        {"", "a", false},
        {"", "中", false},
        // Bytes that are no UTF-8 match only themselves.
        {"bad \xFF byte", "\xFF", true},
        {"bad \xC3 byte", "\xC3\xA9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xstd::fuzzy_match(c.name, c.query).has_value(), c.matches) << c.name << " / " << c.query;

    // The prompt with the empty name comes first, so the filter has to step over it and go on
    // instead of ending there.
    std::vector<xdb::prompt::Prompt> prompts = {{1, "", "no name"}, {2, "中文", "text"}};
    auto filter = xerod::prompt_filter::filter_prompts(prompts, SharedString("中"));
    auto first = filter.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 2);
    EXPECT_FALSE(filter.next());
}

} // namespace
} // namespace vovud_ai_chat

#include "vovud-ai-chat/chat_window/messages/message_rich_text.hpp"
#include "vovud-ai-chat/model/message.hpp"

namespace vovud_ai_chat {
namespace {

// A message with files keeps the markdown built for it while it stays the
// same, and gets it built again, right, once any part of it changes.
TEST(MessageMarkdown, BuiltOncePerChangeOfTheMessage)
{
    using ai_chat_window::xcomponents::message_list_section::message_markdown;
    xmodels::Message m;
    m.id = 4242;
    m.content = ai::Content(std::vector<ai::Part>{ai::TextPart{SharedString("Look at")},
                                                  file("/tmp/a.png", "a.png", ai::FileType::Png)});
    auto same_as_built = [&](const SharedString& markdown) {
        // The reference is built afresh from the current state of m, so a kept markdown that has
        // gone stale shows up as a difference.
        EXPECT_EQ(markdown.view(), content_md(*m.content, m.role).view());
    };
    const auto first = message_markdown(m);
    ASSERT_TRUE(first);
    same_as_built(*first);
    const auto again = message_markdown(m);
    ASSERT_TRUE(again);
    // Comparing addresses tells a reused buffer from an equal text built again. As first is still
    // held, its buffer cannot have been freed and handed out a second time.
    EXPECT_EQ(again->data(), first->data()) << "unchanged: the markdown built before";

    struct Change {
        const char* what;
        std::function<void(xmodels::Message&)> apply;
    };
    // The changes pile up on the same message, so their order matters. The content ends in a file
    // at first, so the first append adds a text part, and the second lengthens that part.
    // Appending happens behind the file, which therefore stays at index 1 for the last change.
    const Change changes[] = {
        {"a text part is added", [](xmodels::Message& m) { xmodels::append_message_text(m, " this"); }},
        {"a text part grows", [](xmodels::Message& m) { xmodels::append_message_text(m, "x"); }},
        {"the role", [](xmodels::Message& m) { m.role = xmodels::Role::Assistant; }},
        {"a file's name",
         [](xmodels::Message& m) { std::get<ai::File>((*m.content->as_parts())[1]).name = SharedString("b.png"); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // This call makes sure that markdown for the state before the change has been built, so a
        // result kept too long would be returned again below.
        const auto before = message_markdown(m);
        c.apply(m);
        const auto after = message_markdown(m);
        ASSERT_TRUE(after);
        same_as_built(*after);
        // Each change has to be visible in the markdown; otherwise an outdated result could pass
        // the comparison above unnoticed.
        EXPECT_NE(after->view(), before->view());
    }
    // Another message of the same content has its own.
    xmodels::Message other = m;
    // The copy differs from m in id and role. By now m has the assistant role, so markdown taken
    // over from it would carry the wrong class.
    other.id = 4243;
    other.role = xmodels::Role::User;
    const auto theirs = message_markdown(other);
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->view(), content_md(*other.content, other.role).view());
}

} // namespace
} // namespace vovud_ai_chat
