// The examples of the CommonMark spec (npm package `commonmark-spec`, pinned
// in third_party/) run through the program's own markdown path: streamed in
// pieces as a reply arrives, and shown and copied as a reader gets them.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <utf8proc.h>

#include "rich_text_fixture.hpp"

namespace commonmark_examples_test {

using namespace headless::rich_text;

// One example as read from the spec file: the markdown source, the HTML it should yield and the
// heading it stood under. Both texts keep a newline at the end of each line and hold real tabs.
struct Example {
    int number = 0;
    std::string section;
    std::string markdown;
    std::string html;
};

// CommonMark's examples write a tab as "→".
std::string with_tabs(std::string text)
{
    const std::string arrow = "\xe2\x86\x92";
    // The search resumes one byte past the match, just behind the one-byte tab that took the place
    // of the three-byte arrow, so arrows in a row are all replaced.
    for (std::size_t at = text.find(arrow); at != std::string::npos; at = text.find(arrow, at + 1))
        text.replace(at, arrow.size(), "\t");
    return text;
}

// Reads the spec on the first call and hands out the same vector from then on, so references to
// its elements stay valid. A state machine takes the lines from Prose to Markdown to Html and
// back. A file that cannot be opened yields an empty vector rather than an error, which the size
// check in the streaming test turns into a failure.
const std::vector<Example>& examples()
{
    static const std::vector<Example> all = [] {
        std::vector<Example> out;
        std::ifstream file(VOVUD_COMMONMARK_EXAMPLES, std::ios::binary);
        std::stringstream buffer;
        buffer << file.rdbuf();
        std::string text = buffer.str();
        // Examples are fenced by 32 backticks, so a shorter fence inside an example is read as
        // part of its text.
        const std::string fence(32, '`');
        std::string section;
        std::istringstream lines(text);
        std::string line;
        enum class In { Prose, Markdown, Html } in = In::Prose;
        Example current;
        while (std::getline(lines, line)) {
            // getline strips the newline alone; with CRLF line ends the markers below would
            // otherwise match nothing.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (in == In::Prose) {
                if (line == "<!-- END TESTS -->")
                    break;
                if (line == fence + " example") {
                    // Numbers count from 1 in file order, and the exception table refers to them:
                    // the first example finds out empty and becomes number 1.
                    current = {static_cast<int>(out.size()) + 1, section, {}, {}};
                    in = In::Markdown;
                } else if (line.starts_with("#")) {
                    // A heading is one to six hashes and then a space: "## Tabs" has its first
                    // other character at 2 and gives "Tabs". A line of hashes alone gives npos and
                    // leaves the section as it was.
                    const std::size_t hashes = line.find_first_not_of('#');
                    if (hashes != std::string::npos && hashes <= 6 && line[hashes] == ' ')
                        section = line.substr(line.find_first_not_of(' ', hashes));
                }
            } else if (in == In::Markdown) {
                // The first line holding a lone dot parts the markdown from its HTML. In the Html
                // state a dot is ordinary text.
                if (line == ".")
                    in = In::Html;
                else
                    current.markdown += line + "\n";
            } else if (line == fence) {
                current.markdown = with_tabs(std::move(current.markdown));
                current.html = with_tabs(std::move(current.html));
                // current is left moved-from here; the next opening fence assigns it afresh before
                // anything is added to it.
                out.push_back(std::move(current));
                in = In::Prose;
            } else {
                current.html += line + "\n";
            }
        }
        return out;
    }();
    return all;
}

// Two record lists count as equal when these texts are equal, so a difference that debug_form does
// not print goes unnoticed by the streaming test.
std::string forms(const RichTextMarkups& records)
{
    std::string out;
    for (const RichTextMarkup& markup : records)
        out += debug_form(markup) + "\n";
    return out;
}

// The shown text of a reference page: tags dropped (a picture stands for
// its alt text), script and style bodies and comments left out, character
// references decoded.
std::string decode_references(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // The name runs to the next semicolon, however far off. Without one the name is empty and
        // the ampersand is kept as it stands.
        const std::size_t semi = text.find(';', i);
        const std::string_view name = semi == std::string_view::npos ? "" : text.substr(i + 1, semi - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name.starts_with("#")) {
            // For "#x41" the digits start at 2 and are read in base 16, giving 65; for "#65" they
            // start at 1 and are read in base 10, giving the same letter A.
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            const unsigned long cp = std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10);
            std::string encoded(4, '\0');
            // A character takes at most four bytes in UTF-8. utf8proc_encode_char returns how many
            // it wrote, and the string is cut to that, so no padding zeros reach the output.
            encoded.resize(static_cast<std::size_t>(
                utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), reinterpret_cast<utf8proc_uint8_t*>(encoded.data()))));
            out += encoded;
        } else {
            // An unknown name loses nothing: i is not moved to the semicolon, so the loop goes on
            // to copy the name itself character by character.
            out += '&';
            continue;
        }
        i = semi;
    }
    return out;
}

// Works byte by byte, so the result is as long as the input and a position found in it holds in
// the original too; attribute and reference_text rely on that. The cast to unsigned char is needed
// because tolower is undefined for negative values other than EOF.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Finds a quoted attribute value in a tag and decodes its references. The name, to be given in
// lower case, is sought in a lowered copy, but the value is cut from the original and keeps its
// case. A missing or unquoted attribute gives nullopt, while alt="" gives an empty string.
std::optional<std::string> attribute(std::string_view tag, std::string_view name)
{
    const std::string low = lower(tag);
    for (std::size_t at = low.find(std::string(name) + "="); at != std::string::npos;
         at = low.find(std::string(name) + "=", at + 1)) {
        // The name must follow a blank, or a search for alt would also stop at data-alt.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(low[at - 1])))
            continue;
        std::size_t v = at + name.size() + 1;
        if (v < tag.size() && (tag[v] == '"' || tag[v] == '\'')) {
            const std::size_t close = tag.find(tag[v], v + 1);
            return decode_references(tag.substr(v + 1, close - v - 1));
        }
    }
    return std::nullopt;
}

// Walks the page once, with i at the start of the next piece: text, a comment, a declaration or a
// tag. Each branch moves i forward, so the loop ends. The extra spaces it writes around blocks
// count on comparable to fold them.
std::string reference_text(std::string_view html)
{
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = std::min(html.find('<', i), html.size());
            out += decode_references(html.substr(i, next - i));
            i = next;
            continue;
        }
        // Comments as a browser reads them ("<!-->" is one), and what it
        // takes for a comment: "<?" or "<!" up to the next ">".
        if (html.substr(i).starts_with("<!--")) {
            // In "<!-->" the byte after the four opening ones is already the closing bracket, so
            // the comment is five bytes long. A comment that is never closed swallows the rest of
            // the page.
            std::size_t end = i + 4;
            if (html.substr(end).starts_with(">"))
                end += 1;
            else if (html.substr(end).starts_with("->"))
                end += 2;
            else if (const std::size_t close = html.find("-->", end); close != std::string_view::npos)
                end = close + 3;
            else
                end = html.size();
            i = end;
            continue;
        }
        // This has to come after the test for "<!--", since a comment begins with "<!" too and may
        // hold a ">" before its real end.
        if (html.substr(i).starts_with("<?") || html.substr(i).starts_with("<!")) {
            const std::size_t end = html.find('>', i);
            i = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        // A "<" that opens no tag is text.
        if (i + 1 >= html.size() || !(std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/')) {
            out += '<';
            ++i;
            continue;
        }
        // A tag: to its closing bracket, past quoted attribute values.
        std::size_t end = i + 1;
        // While quote is set, a ">" belongs to an attribute value, so title="x>y" does not end the
        // tag early.
        char quote = 0;
        for (; end < html.size(); ++end) {
            if (quote) {
                if (html[end] == quote)
                    quote = 0;
            } else if (html[end] == '"' || html[end] == '\'') {
                quote = html[end];
            } else if (html[end] == '>') {
                break;
            }
        }
        // A tag that is never closed leaves end at html.size(); the clamp keeps the view within
        // the page.
        const std::string_view tag = html.substr(i, std::min(end, html.size() - 1) - i + 1);
        // Slashes are taken into the name so that a closing tag reads as "/p" and, with the slash
        // erased, matches the same block entry as the opening one.
        std::size_t name_end = 1;
        while (name_end < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[name_end])) || tag[name_end] == '/'))
            ++name_end;
        std::string name = lower(tag.substr(1, name_end - 1));
        if (name.starts_with("/"))
            name.erase(0, 1);
        // Blocks stand apart; inline tags join what they hold to what is
        // around them.
        static const std::set<std::string> blocks = {
            "address", "article", "aside",  "blockquote", "br",      "dd",    "details", "dialog", "div",
            "dl",      "dt",      "fieldset", "figcaption", "figure", "footer", "form",  "h1",     "h2",
            "h3",      "h4",      "h5",     "h6",         "header",  "hr",    "li",      "main",   "nav",
            "ol",      "p",       "pre",    "section",    "summary", "table", "tbody",   "td",     "tfoot",
            "th",      "thead",   "tr",     "ul",         "textarea"};
        // Opening and closing tags both add a space, so two paragraphs holding a and b come out as
        // " a  b ", which comparable turns into "a b".
        if (blocks.contains(name))
            out += ' ';
        if (name == "img")
            out += attribute(tag, "alt").value_or("");
        i = end + 1;
        // The skip stops in front of the closing tag, which the next turn of the loop reads like
        // other tags. The check on tag[1] keeps that closing tag from starting a skip of its own.
        if ((name == "script" || name == "style") && tag[1] != '/') {
            const std::size_t close = lower(html.substr(i)).find("</" + name);
            i = close == std::string::npos ? html.size() : i + close;
        }
    }
    return out;
}

// Text compared as a reader sees it: the program's typographic quotes,
// dashes and ellipses as the keys that make them, and every run of blanks
// one space.
std::string comparable(std::string_view text)
{
    // The copied and the expected text both pass through this table, so a curly quote on one side
    // equals a straight one on the other.
    static const std::pair<std::string_view, std::string_view> folds[] = {
        {"\xe2\x80\x9c", "\""}, {"\xe2\x80\x9d", "\""}, {"\xe2\x80\x98", "'"},
        {"\xe2\x80\x99", "'"},  {"\xe2\x80\x93", "--"}, {"\xe2\x80\x94", "---"},
        {"\xe2\x80\xa6", "..."},
    };
    std::string folded;
    for (std::size_t i = 0; i < text.size();) {
        bool done = false;
        for (const auto& [from, to] : folds) {
            if (text.substr(i).starts_with(from)) {
                folded += to;
                i += from.size();
                done = true;
                break;
            }
        }
        if (!done)
            folded += text[i++];
    }
    std::string out;
    bool blank = false;
    for (char c : folded) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            // A blank is only remembered, and written when another character follows. Blanks at
            // the start are dropped because out is still empty, and those at the end because
            // nothing comes after them.
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Where the program reads an example otherwise than the reference page, on
// purpose or because of what its parser was built against.
struct Exception {
    // Matches Example::number; an entry of 0 or less is passed over when the test gathers the
    // table.
    int number;
    const char* reason;
};
// The markdown parser (md4c 0.4.8) reads by CommonMark 0.30; these
// examples read otherwise under 0.31.
const Exception text_exceptions[] = {
    {171, "a textarea opens an HTML block that runs past blank lines only since 0.31"},
    {354, "currency and other symbols count as punctuation next to emphasis only since 0.31"},
    {625, "an HTML comment may hold \"--\" only since 0.31"},
    {626, "\"<!-->\" and \"<!--->\" are whole comments only since 0.31"},
};

// Counts for one section. The streaming test adds to streamed, the other test to examples and
// shown, so a run of the latter alone reports streamed as 0.
struct Tally {
    int examples = 0;
    int streamed = 0;
    int shown = 0;
};

// Shared by both tests. Asking for a section creates its zeroed entry, and the map's ordering
// makes the report list sections by name, not in the order of the spec.
std::map<std::string, Tally>& tallies()
{
    static std::map<std::string, Tally> all;
    return all;
}

void report_tallies()
{
    std::printf("%-40s %8s %8s %8s\n", "section", "examples", "streamed", "shown");
    Tally total;
    for (const auto& [section, tally] : tallies()) {
        std::printf("%-40s %8d %8d %8d\n", section.c_str(), tally.examples, tally.streamed, tally.shown);
        total.examples += tally.examples;
        total.streamed += tally.streamed;
        total.shown += tally.shown;
    }
    std::printf("%-40s %8d %8d %8d\n", "all", total.examples, total.streamed, total.shown);
}

// The first update after which the streamed records differ from a whole
// parse of the same text, or none.
std::optional<std::string> first_stream_difference(std::string_view text, std::span<const std::size_t> cuts)
{
    // One parser lives through all the cuts, as the state it carries between updates is what is
    // tested. Each update gets the whole text so far, not just the new piece. Cuts are byte
    // offsets and may fall inside a UTF-8 character.
    IncrementalMarkdown parser;
    for (std::size_t cut : cuts) {
        const std::string_view prefix = text.substr(0, cut);
        if (forms(parser.update(prefix)) != forms(markdown_to_rich_text(prefix)))
            return "after " + std::to_string(cut) + " bytes";
    }
    return std::nullopt;
}

std::optional<std::string> stream_difference(const Example& example)
{
    const std::string_view text = example.markdown;
    // Short examples: every prefix in turn, and every split in two.
    if (text.size() <= 160) {
        std::vector<std::size_t> cuts;
        // Starts at 0, so the empty text is tried as well, and includes the full length.
        for (std::size_t n = 0; n <= text.size(); ++n)
            cuts.push_back(n);
        if (auto found = first_stream_difference(text, cuts))
            return "one byte at a time, " + *found;
        // Each split starts a new parser that sees just two prefixes, so it takes longer jumps
        // than the pass above; 10 bytes give 9 splits.
        for (std::size_t split = 1; split < text.size(); ++split) {
            const std::size_t two[] = {split, text.size()};
            if (auto found = first_stream_difference(text, two))
                return "split at " + std::to_string(split) + ", " + *found;
        }
        return std::nullopt;
    }
    // Seeding with the example number gives the same cuts on each run with the same standard
    // library, so a reported round can be repeated.
    std::mt19937 random(static_cast<unsigned>(example.number));
    for (int round = 0; round < 8; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t n = 0; n < text.size();) {
            // The min puts the last cut on the end of the text: from 165 in 170 bytes, a step of 9
            // stops at 170.
            n = std::min(text.size(), n + std::uniform_int_distribution<std::size_t>(1, 16)(random));
            cuts.push_back(n);
        }
        if (auto found = first_stream_difference(text, cuts))
            return "chunks of 1 to 16 bytes (round " + std::to_string(round) + "), " + *found;
    }
    return std::nullopt;
}

TEST(CommonMarkExamples, EveryExampleStreamedInPiecesGivesTheRecordsOfAWholeParse)
{
    // Without this check a missing example file would leave the loop nothing to do, and the test
    // would pass.
    ASSERT_EQ(examples().size(), 652u) << "commonmark-spec 0.31.2 lies in third_party/node_modules";
    for (const Example& example : examples()) {
        Tally& tally = tallies()[example.section];
        const std::optional<std::string> difference = stream_difference(example);
        if (difference)
            ADD_FAILURE() << "example " << example.number << " (" << example.section << "), " << *difference << ": "
                          << testing::PrintToString(example.markdown);
        else
            ++tally.streamed;
    }
}

TEST(CommonMarkExamples, EveryExampleShowsAndCopiesTheTextOfTheReferencePage)
{
    std::map<int, const char*> excepted;
    for (const Exception& exception : text_exceptions)
        if (exception.number > 0)
            excepted[exception.number] = exception.reason;
    rich_text_test::RichFixture fixture("", 600, 400);
    for (const Example& example : examples()) {
        Tally& tally = tallies()[example.section];
        ++tally.examples;
        fixture.stream(example.markdown);
        // A copy that writes nothing must not be mistaken for the previous example's text, as one
        // fixture serves them all; after the reset it reads as empty.
        fixture.platform->clipboard.reset();
        // The end of the range lies well beyond the source length, so as to take in all that is
        // shown: 10 bytes of markdown give 104.
        fixture.select(0, example.markdown.size() * 4 + 64);
        fixture.key("ctrl-c");
        const std::string copied = comparable(fixture.clipboard().value_or(""));
        const std::string expected = comparable(reference_text(example.html));
        const bool agrees = copied == expected;
        if (agrees)
            ++tally.shown;
        // An excepted example must still disagree, which keeps the table from going stale when the
        // parser changes. It counts in examples but not in shown, so with 652 examples and four
        // exceptions a passing run reports 648 shown.
        if (excepted.contains(example.number)) {
            EXPECT_FALSE(agrees) << "example " << example.number << " now reads as the reference does; drop it from "
                                 << "the exceptions (" << excepted[example.number] << ")";
            continue;
        }
        if (!agrees)
            ADD_FAILURE() << "example " << example.number << " (" << example.section << ") shows "
                          << testing::PrintToString(copied) << " where the reference shows "
                          << testing::PrintToString(expected) << ": " << testing::PrintToString(example.markdown);
    }
    report_tallies();
}

} // namespace commonmark_examples_test
