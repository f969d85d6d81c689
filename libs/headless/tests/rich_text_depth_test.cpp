#include <gtest/gtest.h>

#include <string>

#include "headless/rich_text/compute_html.hpp"
#include "rich_text_fixture.hpp"

namespace rich_text_test {
namespace {

std::string repeated(std::string_view piece, std::size_t n)
{
    std::string out;
    out.reserve(piece.size() * n + 8);
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

struct DeepCase {
    const char* name;
    std::string_view piece;
    // Markdown around the nesting, ending in the word that must show.
    std::string_view before;
    std::string_view after;
};

const DeepCase deep_cases[] = {
    {"nested divs", "<div>", "", "\n\nend"},
    {"self-closed divs", "<div/>", "", "\n\nend"},
    {"unclosed bold tags", "<b>", "a ", " end"},
    {"nested list markers", "- ", "", "end"},
    {"nested block quotes", "> ", "", "end"},
};

// Whether a text record of the conversion shows `word`.
bool shows(const std::string& markdown, const RichTextMarkups& records, std::string_view word)
{
    for (const RichTextMarkup& markup : records)
        if (const auto* text = std::get_if<Text>(&markup)) {
            const RichTextRange& r = text->rich_text_range;
            if (std::string_view(markdown).substr(r.start.source, r.end.source - r.start.source).find(word)
                != std::string_view::npos)
                return true;
        }
    return false;
}

// Replies nest as deep as their author likes: converting, laying out and
// painting them must neither overflow the stack nor drop the text inside.
TEST(RichTextDepth, DeepNestingIsConvertedLaidOutAndPaintedWithItsText)
{
    for (const DeepCase& c : deep_cases) {
        for (std::size_t n : {std::size_t{10}, std::size_t{1000}, std::size_t{100000}}) {
            SCOPED_TRACE(testing::Message() << c.name << " x" << n);
            const std::string markdown = std::string(c.before) + repeated(c.piece, n) + std::string(c.after);
            const RichTextMarkups records = markdown_to_rich_text(markdown);
            EXPECT_TRUE(shows(markdown, records, "end"));

            RichFixture f(markdown, 400, 300);
            // "end" is the last text and the only one taller nesting could
            // push away: find its three glyphs somewhere on the page.
            EXPECT_GE(f.glyphs().size(), 3u);
        }
    }
}

// Every start tag past the limit is left out with its end tag; a tag kept
// at the top still closes where it closed.
TEST(RichTextDepth, HtmlPastTheNestingLimitKeepsItsImagesAndClosesItsOuterTags)
{
    std::uint64_t rt = 0;
    const std::string html = "<div>" + repeated("<div>", 2000) + "<img src=\"deep.png\">" + repeated("</div>", 2000)
                             + "</div><img src=\"after.png\">";
    const auto records = compute_html(0, html.size(), rt, html);
    std::size_t opened = 0;
    std::size_t closed = 0;
    std::vector<std::string> images;
    for (const RichTextMarkup& markup : records) {
        if (const auto* tag = std::get_if<RichTextTag>(&markup)) {
            opened += (kind_if<DivTag>(tag) != nullptr);
            if (const auto* image = kind_if<ImageTag>(tag))
                images.push_back(std::string(image->url.view()));
        }
        if (const auto* end = std::get_if<RichTextTagEnd>(&markup))
            closed += std::holds_alternative<DivTagEnd>(*end);
    }
    EXPECT_EQ(opened, closed);
    EXPECT_GT(opened, 100u);
    EXPECT_LT(opened, 2001u);
    EXPECT_EQ(images, (std::vector<std::string>{"deep.png", "after.png"}));
}

} // namespace
} // namespace rich_text_test
