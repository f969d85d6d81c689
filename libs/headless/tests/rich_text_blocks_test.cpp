#include <gtest/gtest.h>

#include <map>

#include "rich_text_fixture.hpp"
#include "headless/typography/list.hpp"
#include "theme/theme.hpp"

namespace rich_text_test {
namespace {

std::string paragraphs(int count, int from = 0)
{
    std::string out;
    for (int i = from; i < from + count; ++i)
        out += "Paragraph " + std::to_string(i) + " has **some** words.\n\n";
    return out;
}

struct Drawn {
    float x, y, w, h;
    bool operator==(const Drawn&) const = default;
};

std::vector<Drawn> drawn(RichFixture& f)
{
    std::vector<Drawn> out;
    for (const MonochromeSprite& s : f.glyphs())
        out.push_back({s.bounds.origin.x.value, s.bounds.origin.y.value, s.bounds.size.width.value,
                       s.bounds.size.height.value});
    return out;
}

// A reply far taller than its window: the first frame lays out every block
// (nothing is known of them yet); the frames after build only the blocks near
// what shows, and show the same picture.
struct TallReply : ::testing::Test {
    std::shared_ptr<int> built = std::make_shared<int>(0);
    std::unique_ptr<RichFixture> f;

    void SetUp() override
    {
        f = std::make_unique<RichFixture>("", 400, 300);
        auto plain = f->kit.paragraph;
        f->kit.paragraph = shared_callback<RichTextComponentBox(Window&, App&)>(
            [built = built, plain](Window& w, App& a) {
                ++*built;
                return (*plain)(w, a);
            });
        f->stream(paragraphs(300));
    }

    int frame()
    {
        *built = 0;
        f->app->update([&](App& cx) { cx.notify(f->root_view); });
        f->draw();
        return *built;
    }
};

TEST_F(TallReply, OffScreenBlocksAreNotLaidOutAgain)
{
    EXPECT_GE(*built, 300) << "nothing is known of the blocks yet";
    const std::vector<Drawn> first = drawn(*f);
    ASSERT_FALSE(first.empty());
    const int later = frame();
    EXPECT_GT(later, 5);
    EXPECT_LT(later, 40);
    EXPECT_EQ(drawn(*f), first);

    // The reply grows: the closed blocks keep what was learnt of them.
    f->stream(paragraphs(301));
    EXPECT_LT(frame(), 40);
    EXPECT_EQ(drawn(*f), first);

    // Text that does not extend the last one is learnt again.
    *built = 0;
    f->stream("Changed first line.\n\n" + paragraphs(300, 1));
    EXPECT_GE(*built, 300);
    EXPECT_LT(frame(), 40);
}

// What was learnt holds for one look and text size: after a change every
// block is laid out again once.
TEST_F(TallReply, AnotherLookLaysEveryBlockOutAgain)
{
    ASSERT_LT(frame(), 40);
    f->app->update([](App& cx) { cx.set_global(theme::Theme::create({.variant = theme::ThemeVariant::BriselUI})); });
    int most = 0;
    for (int i = 0; i < 3; ++i)
        most = std::max(most, frame());
    EXPECT_GE(most, 300);
    EXPECT_LT(frame(), 40);
}

// Streamed as the message views do, the renderer shares the parser's list:
// each update keeps the closed blocks' records and what was learnt of them.
TEST_F(TallReply, AStreamThatSharesTheRecordListKeepsTheClosedBlocks)
{
    *built = 0;
    f->stream_shared(paragraphs(300));
    const std::vector<Drawn> first = drawn(*f);
    const auto* list = f->r().rich_text_markups().get();
    std::string text = paragraphs(300);
    for (const char* more : {"and an open", " tail", "\n\nParagraph 300 has **some** words.\n\nand the end"}) {
        text += more;
        *built = 0;
        f->stream_shared(text);
        EXPECT_EQ(f->r().rich_text_markups().get(), list) << "the list is shared, not copied";
        EXPECT_GT(f->parser.kept_records(), 0u);
        EXPECT_LT(*built, 40) << more;
        EXPECT_EQ(drawn(*f), first);
    }
    // Lookups and copies see the records appended in place.
    f->select(0, 1000000);
    f->key("ctrl-c");
    ASSERT_TRUE(f->clipboard());
    EXPECT_TRUE(f->clipboard()->ends_with("and an open tail\nParagraph 300 has some words.\nand the end"))
        << f->clipboard()->substr(f->clipboard()->size() - 80);
    // A text that is not an extension is parsed whole, in place too.
    *built = 0;
    f->stream_shared("Another reply.\n\n" + paragraphs(299, 1));
    EXPECT_EQ(f->parser.kept_records(), 0u);
    EXPECT_GE(*built, 300);
    f->select(0, 14);
    f->key("ctrl-c");
    EXPECT_EQ(f->clipboard(), "Another reply.");
}

// The same with the reply's text grown in place by small chunks, its record
// list spread over many blocks: the closed blocks stay known from one chunk
// to the next, and the picture and a copy hold every chunk.
TEST_F(TallReply, AReplyGrownInPlaceKeepsTheClosedBlocks)
{
    f->stream_grown(paragraphs(300));
    const std::vector<Drawn> first = drawn(*f);
    ASSERT_GT(f->r().rich_text_markups()->size(), 4 * RichTextMarkups::max_block);
    std::string appended;
    for (int i = 0; i < 40; ++i) {
        const std::string more = i % 10 == 9 ? "end.\n\n" : "word" + std::to_string(i) + " ";
        appended += more;
        *built = 0;
        f->stream_grown(more);
        EXPECT_LT(*built, 40) << i;
        EXPECT_EQ(drawn(*f), first);
    }
    f->select(0, 1000000);
    f->key("ctrl-c");
    ASSERT_TRUE(f->clipboard());
    EXPECT_TRUE(f->clipboard()->ends_with("word36 word37 word38 end."))
        << f->clipboard()->substr(f->clipboard()->size() - 80);
}

// A jump far down lands on blocks that were skipped: the frame that finds
// them showing asks for the next one, which draws them, so no part of the
// window stays blank. Only the window's own frame requests draw here.
TEST_F(TallReply, AJumpOntoSkippedBlocksDrawsThemAtTheNextFrame)
{
    ASSERT_LT(frame(), 40);
    ASSERT_TRUE(f->test_window);
    auto shown_rows = [&] {
        const float scale = f->window().scale_factor();
        float top = 1e9f, bottom = -1e9f;
        for (const Drawn& g : drawn(*f)) {
            top = std::min(top, g.y / scale);
            bottom = std::max(bottom, (g.y + g.h) / scale);
        }
        return std::pair(top, bottom);
    };
    f->scrolled = 4000;
    // The jump's frame is drawn as the update ends; the next two requests
    // show it, then draw what it asked for.
    f->app->update([&](App& cx) { cx.notify(f->root_view); });
    f->dispatcher.run_until_parked();
    for (int i = 0; i < 2; ++i) {
        f->dispatcher.advance_clock(std::chrono::milliseconds(20));
        f->test_window->simulate_request_frame();
        f->dispatcher.run_until_parked();
    }
    const auto [top, bottom] = shown_rows();
    EXPECT_LT(top, 40.0f) << "the window's top is blank";
    EXPECT_GT(bottom, 260.0f) << "the window's bottom is blank";
}

TEST_F(TallReply, ASelectionIntoSkippedBlocksCopiesAndShowsWhole)
{
    ASSERT_LT(frame(), 40);
    // From the second word of the first paragraph to the end of the reply,
    // far below the window.
    f->select(10, 100000);
    const Scene& scene = f->scene();
    ASSERT_FALSE(scene.paths().empty());
    // Every row that shows is highlighted down to the window's bottom.
    float lowest = 0;
    for (const auto& path : scene.paths())
        lowest = std::max(lowest, path.bounds.origin.y.value + path.bounds.size.height.value);
    EXPECT_GT(lowest / f->window().scale_factor(), 280.0f);
    f->key("ctrl-c");
    const std::optional<std::string> copied = f->clipboard();
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->starts_with("0 has some words.\nParagraph 1 has")) << copied->substr(0, 60);
    EXPECT_TRUE(copied->ends_with("Paragraph 299 has some words.")) << copied->substr(copied->size() - 60);

    // A drag from a glyph to below the window reaches past what shows.
    const auto from = f->glyph_center(0);
    f->press(from.x.value - 3, from.y.value);
    f->move(from.x.value, 340, MouseButton::left());
    f->release(from.x.value, 340);
    const auto selected = f->selection();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->first, 0u);
    // Each paragraph is one line: the copy reaches the last one that shows.
    std::size_t lines = 0;
    float bottom = -1e9f;
    for (const MonochromeSprite& g : f->glyphs())
        if (g.bounds.origin.y.value >= bottom) {
            ++lines;
            bottom = g.bounds.origin.y.value + g.bounds.size.height.value;
        }
    f->key("ctrl-c");
    ASSERT_TRUE(f->clipboard());
    EXPECT_NE(f->clipboard()->find("Paragraph " + std::to_string(lines - 1) + " has"), std::string::npos)
        << lines << " lines: " << *f->clipboard();
}

// A reply of more blocks than a frame lays out unseen: the first frame lays
// out a bounded share and estimates the rest, later frames lay out the rest a
// share at a time, and what shows is drawn as a whole layout draws it, also
// right after a jump onto blocks no frame has laid out yet.
TEST(ManyBlocks, AreLaidOutAShareAFrameAndShowAsAWholeLayoutDoes)
{
    constexpr int count = 5000;
    RichFixture f("", 400, 300);
    // Paragraphs laid out, by window frame.
    auto built = std::make_shared<std::map<std::uint64_t, int>>();
    auto plain = f.kit.paragraph;
    f.kit.paragraph = shared_callback<RichTextComponentBox(Window&, App&)>([built, plain](Window& w, App& a) {
        ++(*built)[w.frame_count()];
        return (*plain)(w, a);
    });
    auto most_in_a_frame = [&] {
        int most = 0;
        for (const auto& [frame, laid_out] : std::exchange(*built, {}))
            most = std::max(most, laid_out);
        return most;
    };
    auto frame = [&] {
        f.app->update([&](App& cx) { cx.notify(f.root_view); });
        f.draw();
        return most_in_a_frame();
    };
    // Each paragraph is one line of the same height.
    f.stream(paragraphs(count));
    const int first = most_in_a_frame();
    EXPECT_GT(first, 100);
    EXPECT_LE(first, 1100) << "the first frame lays out a bounded share";
    RichFixture whole(paragraphs(12), 400, 300);
    const std::vector<Drawn> top = drawn(f);
    ASSERT_GT(top.size(), 20u);
    EXPECT_EQ(top, drawn(whole));

    // A jump far down before those blocks were laid out: the same draw lays
    // them out, nothing blank.
    const float scale = f.window().scale_factor();
    // The top of each row's first glyph, the P that starts every paragraph.
    auto rows = [&, p = top.front()] {
        std::vector<float> out;
        for (const Drawn& g : drawn(f))
            if (g.x == p.x && g.w == p.w && g.h == p.h)
                out.push_back(g.y / scale);
        std::sort(out.begin(), out.end());
        return out;
    };
    const std::vector<float> top_rows = rows();
    ASSERT_GE(top_rows.size(), 3u);
    const float pitch = top_rows[1] - top_rows[0];
    f.scrolled = 60000;
    EXPECT_LE(frame(), 1100);
    std::vector<float> shown = rows();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.front(), 10 + pitch);
    EXPECT_GT(shown.back(), 300 - 10 - 2 * pitch);

    // The rest is laid out a share per frame, the frames asking for more.
    int frames = 0;
    int most = 0;
    for (int again = frame(); again > 60 && frames < 20; again = frame(), ++frames)
        most = std::max(most, again);
    EXPECT_LE(most, 1100);
    EXPECT_LT(frames, 10);
    // All laid out: every row stands where a whole layout puts it.
    shown = rows();
    ASSERT_GE(shown.size(), 3u);
    for (float y : shown) {
        const float steps = (y + f.scrolled - top_rows[0]) / pitch;
        EXPECT_NEAR(steps, std::round(steps), 0.02) << y;
    }
    EXPECT_FLOAT_EQ(shown[1] - shown[0], pitch);
}

// A reply that is one list of many items, or one table of many rows: after
// the first frame only the items or rows near what shows are laid out, the
// picture stays the same, and wherever the text is scrolled it shows whole
// and copies whole.
struct OnePartedBlock : ::testing::TestWithParam<bool> {
    std::shared_ptr<int> built = std::make_shared<int>(0);
    std::unique_ptr<RichFixture> f;
    std::string text;
    static constexpr int count = 2000;

    bool table() const { return GetParam(); }
    std::string line(int i) const
    {
        return table() ? "| cell " + std::to_string(i) + " | v" + std::to_string(i) + " |\n"
                       : std::to_string(i + 1) + ". Item " + std::to_string(i) + " has **some** words.\n";
    }

    void SetUp() override
    {
        f = std::make_unique<RichFixture>("", 400, 300);
        if (table()) {
            auto plain = f->kit.table_row;
            f->kit.table_row = shared_callback<RichTextComponentBox(const TableRowTag&,
                                                                    std::span<const ColumnAlignment>, Window&, App&)>(
                [built = built, plain](const TableRowTag& t, std::span<const ColumnAlignment> al, Window& w, App& a) {
                    ++*built;
                    return (*plain)(t, al, w, a);
                });
            text = "| head | value |\n|---|---|\n";
        } else {
            auto plain = f->kit.list_item;
            f->kit.list_item = shared_callback<RichTextComponentBox(Window&, App&)>([built = built, plain](Window& w, App& a) {
                ++*built;
                return (*plain)(w, a);
            });
        }
        for (int i = 0; i < count; ++i)
            text += line(i);
        f->stream_shared(text);
    }

    int frame()
    {
        *built = 0;
        f->app->update([&](App& cx) { cx.notify(f->root_view); });
        f->draw();
        return *built;
    }

    // The glyphs' places, and the text they show, at a scroll offset.
    std::vector<Drawn> scrolled_to(float y)
    {
        f->scrolled = y;
        for (int i = 0; i < 3; ++i)
            frame();
        return drawn(*f);
    }
};

TEST_P(OnePartedBlock, OffScreenItemsAreNotLaidOutAgain)
{
    EXPECT_GE(*built, count) << "nothing is known of the items yet";
    const std::vector<Drawn> first = drawn(*f);
    ASSERT_FALSE(first.empty());
    const int later = frame();
    EXPECT_GT(later, 5);
    EXPECT_LT(later, 80);
    EXPECT_EQ(drawn(*f), first);

    // Growing, the closed items keep what was learnt of them.
    text += line(count);
    f->stream_shared(text);
    EXPECT_LT(frame(), 80);
    EXPECT_EQ(drawn(*f), first);
}

TEST_P(OnePartedBlock, ScrolledAnywhereItShowsAndCopiesWhole)
{
    ASSERT_LT(frame(), 80);
    // Scrolled down and back in steps, the items that show are drawn at the
    // places a whole layout gives them.
    for (const float y : {15000.0f, 7777.0f, 15013.0f, 3001.0f, 0.0f}) {
        const std::vector<Drawn> skipping = scrolled_to(y);
        ASSERT_FALSE(skipping.empty()) << y;
        EXPECT_LT(frame(), 80) << y;
        RichFixture whole("", 400, 300);
        whole.scrolled = y;
        whole.stream(text);
        EXPECT_EQ(skipping, drawn(whole)) << "scrolled to " << y;
    }

    f->select(0, 10000000);
    f->key("ctrl-c");
    ASSERT_TRUE(f->clipboard());
    const std::string last = table() ? "cell " + std::to_string(count - 1) : "Item " + std::to_string(count - 1);
    EXPECT_NE(f->clipboard()->find(table() ? "cell 0" : "Item 0 has some words."), std::string::npos);
    EXPECT_NE(f->clipboard()->find(table() ? "cell 1000" : "Item 1000 has some words."), std::string::npos);
    EXPECT_NE(f->clipboard()->find(last), std::string::npos);
}

// The items of a list in the framework's list rows, each a marker beside
// the item: an empty item's box is shorter than its row.
class MarkedList final : public RichTextComponent {
public:
    void child(AnyElement element) override
    {
        Div item;
        item.child(std::move(element));
        m_list.item(std::move(item));
    }
    void skipped(AnyElement spacer, std::size_t count) override { m_list.skipped(std::move(spacer), count); }
    AnyElement into_any_element() && override { return std::move(m_list).into_any_element(); }

private:
    headless::TypographyList m_list;
};

// A list of empty items, skipped in runs off screen: the runs stand in at
// the height the items take laid out, so the items near what shows, and
// what follows the list, sit where a layout of every item puts them. In
// the framework's list rows an empty item's box is shorter than its row;
// in the test kit's column its box is as short as its row, with a gap.
TEST(EmptyItems, SkippedRunsKeepTheListsHeight)
{
    std::string text = "Before the list\n\n";
    for (int i = 0; i < 3000; ++i)
        text += "-\n";
    text += "\nAfter the list\n";
    for (const bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "list rows" : "column with a gap");
        auto built = std::make_shared<int>(0);
        auto kit = [rows, built](RichFixture& f, bool skips) {
            if (rows)
                f.kit.list = shared_callback<RichTextComponentBox(const ListTag&, Window&, App&)>(
                    [](const ListTag&, Window&, App&) -> RichTextComponentBox {
                        return std::make_unique<MarkedList>();
                    });
            if (skips) {
                auto plain = f.kit.list_item;
                f.kit.list_item = shared_callback<RichTextComponentBox(Window&, App&)>([built, plain](Window& w, App& a) {
                    ++*built;
                    return (*plain)(w, a);
                });
                return;
            }
            // A column that may wrap is laid out whole: no block is skipped.
            f.kit.root = shared_callback<RichTextComponentBox(Window&, App&)>([](Window&, App&) -> RichTextComponentBox {
                StyleRefinement s;
                s.display = Display::Flex;
                s.flex_direction = FlexDirection::Column;
                s.flex_wrap = FlexWrap::Wrap;
                s.gap.height = DefiniteLength(Pixels(8));
                return std::make_unique<DivComponent>(s);
            });
        };
        RichFixture f("", 400, 300);
        kit(f, true);
        f.stream_shared(text);
        const float bottom = rows ? 3000 * 26 : 3000 * 8;
        for (const float y : {0.0f, 20000.0f, bottom / 2, bottom - 150, bottom - 40, 3000.0f}) {
            f.scrolled = y;
            for (int i = 0; i < 3; ++i) {
                f.app->update([&](App& cx) { cx.notify(f.root_view); });
                f.draw();
            }
            RichFixture whole("", 400, 300);
            kit(whole, false);
            whole.scrolled = y;
            whole.stream(text);
            EXPECT_EQ(drawn(f), drawn(whole)) << "scrolled to " << y;
        }
        *built = 0;
        f.app->update([&](App& cx) { cx.notify(f.root_view); });
        f.draw();
        EXPECT_LT(*built, 500) << "the items far from what shows were skipped";
    }
}

INSTANTIATE_TEST_SUITE_P(ListAndTable, OnePartedBlock, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Table" : "List"; });

} // namespace
} // namespace rich_text_test

namespace rich_text_test {
namespace {

// "w00000 w00001 …": one line of about `bytes`, no line feed.
std::string numbered_words(std::size_t bytes)
{
    std::string out;
    char word[16];
    for (int i = 0; out.size() < bytes; ++i) {
        std::snprintf(word, sizeof word, "w%05d ", i % 100000);
        out += word;
    }
    out.pop_back();
    return out;
}

// A reply that is one very long line shows, selects and copies as it is,
// and keeps doing so while it grows.
TEST(LongLine, AMegabyteLineShowsSelectsAndCopiesWhole)
{
    const std::string line = numbered_words(1 << 20);
    RichFixture f("", 1200, 2400);
    f.stream_shared(line);
    const std::vector<MonochromeSprite> glyphs = f.glyphs();
    ASSERT_GT(glyphs.size(), 1000u);
    f.select(0, line.size());
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), line);

    // Past the first stretch of the line: a double click on the first word
    // of a later part selects that word.
    const std::size_t space = line.find(' ', 8192);
    ASSERT_NE(space, std::string::npos);
    const std::size_t shown_before =
        static_cast<std::size_t>(std::count_if(line.begin(), line.begin() + space, [](char c) { return c != ' '; }));
    ASSERT_LT(shown_before, glyphs.size());
    const auto p = f.glyph_center(shown_before);
    f.click(p.x.value, p.y.value, 2);
    EXPECT_EQ(f.selection(), std::optional(std::pair<std::size_t, std::size_t>(space + 1, space + 7)));
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), line.substr(space + 1, 6));

    std::string longer = line;
    for (int i = 0; i < 3; ++i) {
        longer += " and more";
        f.stream_shared(longer);
    }
    f.select(0, longer.size());
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), longer);
}

// Paragraphs that break a word too long for a row, as the program's do.
void break_long_words(RichFixture& f)
{
    f.kit.paragraph = shared_callback<RichTextComponentBox(Window&, App&)>([](Window&, App&) -> RichTextComponentBox {
        StyleRefinement s;
        s.text.overflow_wrap = OverflowWrap::WrapBreakWord;
        return std::make_unique<DivComponent>(s);
    });
}

// A reply that is one very long line without a space shows every character
// in its place: a press on a character past the first stretch of the line
// finds that character, and copies give the text back.
TEST(LongLine, AMegabyteLineWithoutSpacesShowsSelectsAndCopiesWhole)
{
    std::string line;
    while (line.size() < (1u << 20))
        line += "abcdefghijklmnopqrstuvwxyz";
    RichFixture f("", 1200, 2400);
    break_long_words(f);
    f.stream_shared(line);
    const std::vector<MonochromeSprite> glyphs = f.glyphs();
    ASSERT_GT(glyphs.size(), 9000u) << "the rows shown reach past the first stretch";

    const std::size_t k = 8192 + 40;
    const float scale = f.window().scale_factor();
    const auto& b = glyphs.at(k).bounds;
    const float y = (b.origin.y.value + b.size.height.value / 2) / scale;
    f.press(b.origin.x.value / scale + 0.5f, y);
    const auto& c = glyphs.at(k + 3).bounds;
    f.move((c.origin.x.value + c.size.width.value) / scale + 0.5f, y, MouseButton::left());
    f.release((c.origin.x.value + c.size.width.value) / scale + 0.5f, y);
    EXPECT_EQ(f.selection(), std::optional(std::pair<std::size_t, std::size_t>(k, k + 4)));
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), line.substr(k, 4));

    f.select(0, line.size());
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), line);
}

// Clusters of several characters (marks on a letter, emoji with a tone or
// joined, flags, ideographs) in a long line without a space copy back whole
// and keep doing so while the line grows.
TEST(LongLine, ALongLineOfClustersCopiesWhole)
{
    const std::string unit = "e\u0301\u0323\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467"
                             "\U0001F1EC\U0001F1E7\u4E2D";
    std::string line;
    while (line.size() < (64u << 10))
        line += unit;
    RichFixture f("", 1200, 2400);
    break_long_words(f);
    f.stream_shared(line);
    ASSERT_GT(f.glyphs().size(), 100u);
    for (int i = 0; i < 3; ++i) {
        line += unit;
        f.stream_shared(line);
    }
    f.select(0, line.size());
    f.key("ctrl-c");
    EXPECT_EQ(f.clipboard(), line);
}

} // namespace
} // namespace rich_text_test
