// Attachments inside a message: which tag gives which chip or frame, and
// what a click opens (only checked addresses, off the main thread).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <xlog/capture.hpp>

#include "icon_assets.hpp"
#include "kit-common/local_images.hpp"
#include "kit_fixture.hpp"
#include "syntax/syntax_manager.hpp"
#include "vovud-ui/components/rich_text/open_embed.hpp"
#include "vovud-ui/components/rich_text/rich_text.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;
namespace fs = std::filesystem;

// A 2 x 2 red PNG.
constexpr char red_png[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
                           "\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63"
                           "\xf8\xcf\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49"
                           "\x45\x4e\x44\xae\x42\x60\x82";

// A data folder with its "files" folder, removed at the end.
class DataFolder {
public:
    // The path goes through canonical so that a temp folder reached by a symlink is stored in its
    // resolved form. The tests compare opened paths with files() as plain strings, so an
    // unresolved prefix would make equal files look different.
    DataFolder()
    {
        // mkdtemp overwrites the six X characters in place, which is why the pattern is a writable
        // std::string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "vovud-ui-embeds-XXXXXX").string();
        m_path = fs::canonical(::mkdtemp(pattern.data()));
        fs::create_directories(files());
    }
    // Removing the root also clears what tests put beside "files", such as secret.png. A symlink
    // is removed itself, not followed.
    ~DataFolder() { fs::remove_all(m_path); }
    fs::path files() const { return m_path / "files"; }
    fs::path root() const { return m_path; }
    // Writes `bytes` to `path` and gives its address as messages carry it.
    std::string add(const fs::path& path, std::string_view bytes) const
    {
        // Lets a test name a file in a folder that does not exist yet, such as files() / "sub" /
        // "a b.txt".
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // bytes are on disk before the address is returned, and a caller may resize or load the
        // file at once.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return address(path);
    }
    static std::string address(const fs::path& path)
    {
        std::string out = "file://";
        // Only spaces are escaped, so "my report.pdf" becomes "my%20report.pdf" and every other
        // character passes as it is. File names in these tests should need no other escape.
        for (char c : path.string())
            out += c == ' ' ? std::string("%20") : std::string(1, c);
        return out;
    }

private:
    fs::path m_path;
};

// What the opener was handed, from whichever thread.
struct OpenLog {
    // Held by both opener callbacks while they write, because the open callback runs off the main
    // thread.
    std::mutex mutex;
    std::vector<vovud_ui::EmbedTarget> opened;
    // Makes the open callback return an error after it has recorded the target, so a failed open
    // still counts in `opened`.
    bool fail = false;
    // What the window was told, and which window.
    std::vector<std::string> refused;
    std::vector<rizu::WindowId> windows;
};

// `files`: the files folder pictures load from.
KitWindow::Build message(std::string markdown, std::optional<fs::path> files = std::nullopt)
{
    // The strings are moved into the closure because the window keeps the builder after this call
    // has returned. The builder may run for more than one frame, so it copies from its captures
    // and does not consume them.
    return [markdown = std::move(markdown), files = std::move(files)](Window&, App& app) {
        // The syntax manager marks an App as already set up, so the globals are installed on the
        // first build only. Without `files` no LocalImages global is set here.
        if (!app.has_global<syntax::SyntaxManager>()) {
            EXPECT_TRUE(syntax::SyntaxManager::init(app));
            serve_kit_icons(app);
            if (files)
                app.set_global(kit_common::LocalImages(*files));
        }
        Div root;
        root.style().size.width = Length(Pixels(560));
        root.child(vovud_ui::RichText::markdown("RichText", SharedString(markdown)).into_any_element());
        return root.into_any_element();
    };
}

// Replaces the handling of clicks for this window's App. Both callbacks share ownership of the
// log, so it stays alive as long as the opener does, and the test reads the same object
// afterwards.
void install_opener(KitWindow& w, const DataFolder& data, std::shared_ptr<OpenLog> log)
{
    w.app->update([&](App& cx) {
        cx.set_global(vovud_ui::EmbedOpener{
            data.files(),
            [log](const vovud_ui::EmbedTarget& target) -> xstd::Result<void> {
                std::lock_guard lock(log->mutex);
                log->opened.push_back(target);
                // The push comes before this check, so a test can tell "reached the opener and
                // failed" (one entry) from "refused earlier" (no entry).
                if (log->fail)
                    return xstd::err("no program for this file");
                return {};
            },
            [log](const xstd::Error& error, rizu::WindowId window, App&) {
                std::lock_guard lock(log->mutex);
                log->refused.push_back(error.message());
                log->windows.push_back(window);
            }});
    });
}

// Finds chips by shape alone: the exact width asked for, 50 pixels high, with a top border of 1.
// Results keep scene order. A chip widened by its tag is not found at the default 150, so its
// width has to be passed in.
std::vector<Quad> chips(KitWindow& w, float width_px = 150)
{
    std::vector<Quad> out;
    for (const Quad& q : w.scene().quads())
        if (width(q.bounds) == width_px && height(q.bounds) == 50 && q.border_widths.top.value == 1)
            out.push_back(q);
    return out;
}

TEST(MessageEmbeds, TheImageClassChoosesTheChipOrTheFrame)
{
    DataFolder data;
    // The array ends in a terminating null that is no part of the PNG, hence the minus one. The
    // space in the name also makes the load depend on "%20" being decoded.
    const std::string image = data.add(data.files() / "cat picture.png", std::string_view(red_png, sizeof red_png - 1));
    struct Case {
        const char* class_attribute;
        bool chip;
    };
    // The second row shows that "user-content" is matched anywhere in the class text:
    // "my-user-contents" contains it and still gives a chip.
    const Case cases[] = {
        {" class=\"user-content\"", true},
        {" class=\"my-user-contents\"", true},
        {" class=\"assistant-content\"", false},
        {"", false},
    };
    for (theme::ThemeVariant look : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(theme::display_name(look)) + c.class_attribute);
            KitWindow w(message(fmt::format("<img src=\"{}\" title=\"cat\"{}>\n", image, c.class_attribute),
                                data.files()),
                        theme::Theme::create({.variant = look}));
            w.draw();
            const auto found = chips(w);
            ASSERT_EQ(found.size(), c.chip ? 1u : 0u);
            ASSERT_EQ(w.scene().polychrome_sprites().size(), 1u);
            const auto& picture = w.scene().polychrome_sprites()[0];
            if (c.chip) {
                EXPECT_TRUE(near(found[0].border_color, w.theme().muted_scale().solid.step(5)));
                EXPECT_EQ(width(picture.bounds), 32.0f) << "a 2 rem thumbnail";
            } else {
                // The source picture is 2 pixels wide, so a width between 200 and 400 can only
                // come from the frame's own sizing.
                EXPECT_GE(width(picture.bounds), 200.0f);
                EXPECT_LE(width(picture.bounds), 400.0f);
            }
        }
}

TEST(MessageEmbeds, AReplyPictureLoadsOncePerAddressAndOnlyFromTheFilesFolder)
{
    DataFolder data;
    const std::string_view png(red_png, sizeof red_png - 1);
    const std::string huge = data.add(data.files() / "huge.png", png);
    // Grows the valid PNG to 1 GiB, 1073741824 bytes against a limit of 33554432. The header stays
    // intact, so the size is the only reason left to refuse it.
    fs::resize_file(data.files() / "huge.png", std::uint64_t{1} << 30);
    struct Case {
        std::string url;
        const char* refusal; // none: shown
    };
    // Row order matters: the third address points at the secret.png that the second row writes.
    // Its text begins with the files folder, yet "/.." leads out of it. The fourth has a .png name
    // but plain text inside, so the refusal must come from the content.
    const Case cases[] = {
        {data.add(data.files() / "cat.png", png), nullptr},
        {data.add(data.root() / "secret.png", png), "not an attachment"},
        {DataFolder::address(data.files()) + "/../secret.png", "not an attachment"},
        {data.add(data.files() / "notes.png", "plain words, no picture"), "could not be determined"},
        {huge, "larger than 33554432 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Starts before the window exists, so whatever the load logs during the first draw is
        // caught.
        xlog::LogCapture capture;
        // Twice, so the second shares the first one's load.
        KitWindow w(message(fmt::format("![a]({0})\n\n![b]({0})\n", c.url), data.files()), theme::Theme::create({}),
                    600, 1200);
        w.draw();
        EXPECT_EQ(w.scene().polychrome_sprites().size(), c.refusal ? 0u : 2u);
        std::vector<std::string> lines;
        for (const auto& record : capture.records())
            if (record.target == "kit_common::local_images")
                lines.push_back(record.message);
        if (c.refusal) {
            // Two pictures with the same address give one line, not two, which shows that the
            // failed load was shared as well.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.refusal), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(MessageEmbeds, AMissingImageKeepsItsChipAndLogsNothing)
{
    xlog::LogCapture capture;
    KitWindow w(message("<img src=\"file:///no/such/picture.png\" class=\"user-content\">\n\n"
                        "<img src=\"file:///no/such/picture.png\" class=\"assistant-content\">\n"));
    EXPECT_EQ(chips(w).size(), 1u);
    // Compares against the order of the levels: a record at Warn itself already fails, and only
    // levels ranked after it pass.
    for (const auto& record : capture.records())
        EXPECT_GT(record.level, xlog::Level::Warn) << record.target << ": " << record.message;
}

TEST(MessageEmbeds, EmbedsShowThePdfChipAndTagStylesWidenOnlyChips)
{
    KitWindow w(message("<embed src=\"file:///a.docx\" name=\"report.docx\" type=\"application/msword\">\n\n"
                        "<embed src=\"file:///b.pdf\">\n\n"
                        "<img src=\"file:///c.png\" class=\"user-content\" width=\"300\">\n"));
    // Counts chips of the default width, so the image with width 300 is left out and has to be
    // looked up separately below.
    EXPECT_EQ(chips(w).size(), 2u) << "every embed, named or not";
    EXPECT_EQ(chips(w, 300).size(), 1u) << "the tag's width wins over the chip's";
    // Pure red squares, one in each of the two embed chips. The image chip has none, so a third
    // square would mean it was drawn as a document.
    auto squares = w.quads_of(hsla(0, 1, 0.5f, 1));
    ASSERT_EQ(squares.size(), 2u);
    EXPECT_EQ(width(squares[0].bounds), 32.0f);
    EXPECT_EQ(height(squares[0].bounds), 32.0f);
}

TEST(MessageEmbeds, AClickHandsTheDecodedPathToTheOpenerInTheBackground)
{
    DataFolder data;
    const std::string file = data.add(data.files() / "my report.pdf", "%PDF-1.4");
    KitWindow w(message(fmt::format("<embed src=\"{}\" name=\"my report.pdf\">\n", file)));
    auto log = std::make_shared<OpenLog>();
    install_opener(w, data, log);
    const Quad chip = chips(w).at(0);
    w.click(left(chip.bounds) + 10, top(chip.bounds) + 10);
    // The open is queued work, not part of the click. Until the dispatcher has run dry the log
    // would still be empty.
    w.dispatcher().run_until_parked();
    ASSERT_EQ(log->opened.size(), 1u);
    EXPECT_EQ(log->opened[0],
              (vovud_ui::EmbedTarget{vovud_ui::EmbedTarget::Kind::File, (data.files() / "my report.pdf").string()}));
}

TEST(MessageEmbeds, ARefusedOrFailedOpenWritesOneErrorLine)
{
    DataFolder data;
    const std::string inside = data.add(data.files() / "a.pdf", "%PDF-1.4");
    const std::string outside = data.add(data.root() / "secret.pdf", "%PDF-1.4");
    struct Case {
        std::string url;
        bool reaches_opener;
    };
    // The first address passes the check and fails in the opener, and the other two are turned
    // away before it. Both ways must end in the same single error line.
    const Case cases[] = {{inside, true}, {outside, false}, {"smb://host/share/a.pdf", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        KitWindow w(message(fmt::format("<embed src=\"{}\" name=\"a.pdf\">\n", c.url)));
        auto log = std::make_shared<OpenLog>();
        log->fail = true;
        install_opener(w, data, log);
        const Quad chip = chips(w).at(0);
        // Started after the chip has been found, so only lines caused by the click are counted.
        xlog::LogCapture capture;
        w.click(left(chip.bounds) + 10, top(chip.bounds) + 10);
        w.dispatcher().run_until_parked();
        EXPECT_EQ(log->opened.size(), c.reaches_opener ? 1u : 0u);
        std::size_t errors = 0;
        for (const auto& record : capture.records())
            errors += record.level == xlog::Level::Error;
        EXPECT_EQ(errors, 1u);
    }
}

TEST(MessageEmbeds, WithoutAnOpenerTheAddressGoesToThePlatform)
{
    KitWindow w(message("<embed src=\"https://example.com/a.pdf\" name=\"a.pdf\">\n"));
    const Quad chip = chips(w).at(0);
    w.click(left(chip.bounds) + 10, top(chip.bounds) + 10);
    w.dispatcher().run_until_parked();
    // No opener global was set in this window, so the address arrives here unchanged.
    EXPECT_EQ(w.platform->opened_urls, std::vector<std::string>{"https://example.com/a.pdf"});
}

TEST(MessageEmbeds, ALinkInTheTextOpensOnlyWebAddressesAndAttachments)
{
    DataFolder data;
    const std::string inside = data.add(data.files() / "a.txt", "x");
    const std::string outside = data.add(data.root() / "run.desktop", "[Desktop Entry]");
    using Kind = vovud_ui::EmbedTarget::Kind;
    struct Case {
        std::string markdown;
        std::optional<vovud_ui::EmbedTarget> opened;
    };
    // The last row has no link markup: the bare address inside a sentence becomes a link by itself
    // and must meet the same check. The fourth spells the scheme in capitals, which must not get
    // it past the file rule.
    const Case cases[] = {
        {"[link](https://example.com/a)", vovud_ui::EmbedTarget{Kind::Address, "https://example.com/a"}},
        {fmt::format("[link]({})", inside), vovud_ui::EmbedTarget{Kind::File, (data.files() / "a.txt").string()}},
        {fmt::format("[link]({})", outside), std::nullopt},
        {"[link](FILE:///etc/shadow)", std::nullopt},
        {fmt::format("see {} now", outside), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markdown);
        KitWindow w(message(c.markdown));
        auto log = std::make_shared<OpenLog>();
        install_opener(w, data, log);
        w.draw();
        auto glyphs = w.glyphs();
        ASSERT_FALSE(glyphs.empty());
        // The link is the first word, or the second after "see ".
        std::sort(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return left(a.bounds) < left(b.bounds); });
        // Index 5 lands inside the address whether or not the space draws a glyph: s, e, e, f, i,
        // l gives the l, and with a space glyph it gives the i. Sorting by left edge matches
        // reading order only while the text stays on one line.
        const auto& g = glyphs.at(c.markdown.starts_with("see") ? 5 : 0);
        xlog::LogCapture capture;
        w.click(left(g.bounds) + width(g.bounds) / 2, top(g.bounds) + height(g.bounds) / 2);
        w.dispatcher().run_until_parked();
        std::lock_guard lock(log->mutex);
        if (c.opened) {
            ASSERT_EQ(log->opened.size(), 1u);
            EXPECT_EQ(log->opened[0], *c.opened);
            EXPECT_TRUE(log->refused.empty());
        } else {
            EXPECT_TRUE(log->opened.empty());
            // The window clicked in hears why, not only the log.
            ASSERT_EQ(log->refused.size(), 1u);
            EXPECT_TRUE(log->refused[0].starts_with("The link ")) << log->refused[0];
            EXPECT_TRUE(log->refused[0].ends_with(" was not opened: only web addresses and files in the files folder open"))
                << log->refused[0];
            EXPECT_EQ(log->windows.at(0), w.handle.id);
        }
        // Holds for opened links too: once an opener is installed it takes the address, and the
        // platform is not asked as well.
        EXPECT_TRUE(w.platform->opened_urls.empty());
    }
}

TEST(EmbedTarget, OnlyWebAddressesAndAttachmentsOpen)
{
    DataFolder data;
    const std::string file = data.add(data.files() / "sub" / "a b.txt", "x");
    data.add(data.root() / "secret.txt", "x");
    // The link lies in the files folder but its target does not, so a check on the path's text
    // alone would accept it.
    fs::create_symlink(data.root() / "secret.txt", data.files() / "link.txt");
    using Kind = vovud_ui::EmbedTarget::Kind;
    struct Case {
        std::string url;
        std::optional<vovud_ui::EmbedTarget> expected;
    };
    const std::string files = DataFolder::address(data.files());
    // Accepted web addresses come back as written, capitals included, while file addresses come
    // back decoded and with ".." resolved: "/sub/../sub/a%20b.txt" gives the same path as the
    // plain one. A folder, an absent file, a bare "http:" and the empty string are all refused.
    const Case cases[] = {
        {"https://example.com/a?b=c", vovud_ui::EmbedTarget{Kind::Address, "https://example.com/a?b=c"}},
        {"HTTP://example.com", vovud_ui::EmbedTarget{Kind::Address, "HTTP://example.com"}},
        {file, vovud_ui::EmbedTarget{Kind::File, (data.files() / "sub" / "a b.txt").string()}},
        {files + "/sub/../sub/a%20b.txt", vovud_ui::EmbedTarget{Kind::File, (data.files() / "sub" / "a b.txt").string()}},
        {files + "/../secret.txt", std::nullopt},
        {files + "/link.txt", std::nullopt},
        {files + "/sub", std::nullopt},
        {files + "/missing.txt", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"data:text/html,hi", std::nullopt},
        {"-rf", std::nullopt},
        {"", std::nullopt},
        {"http:", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto target = vovud_ui::embed_target(c.url, data.files());
        if (c.expected) {
            // Has to be an ASSERT, since the next line dereferences the result.
            ASSERT_TRUE(target) << target.error().to_string();
            EXPECT_EQ(*target, *c.expected);
        } else {
            EXPECT_FALSE(target);
        }
    }
}

} // namespace
} // namespace vovud_ui_test
