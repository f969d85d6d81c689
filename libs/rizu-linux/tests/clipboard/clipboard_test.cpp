/*
 * Checks how clipboard contents become named targets and how such targets are read back as an
 * item. The first tests need no display: they feed a map from target name to bytes through
 * read_item, or hand an item to offer_for and look at the names it yields. The X11ClipboardTest
 * ones open a real X11Clipboard for each test and run xclip through the shell as the other
 * program, so they skip without DISPLAY. Reads after an xclip command poll for a change, since
 * xclip takes the selection over in the background.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include <unistd.h>

#include <rizu/clipboard.hpp>

#include "clipboard/clipboard_formats.hpp"
#include "rizu-linux/clipboard/x11_clipboard.hpp"

namespace rizu_linux::clipboard {
namespace {

using Targets = std::map<std::string, std::string>;

// Plays the program that owns the clipboard: the map's keys are the targets it lists, in sorted
// order, and the values are what a request for each returns. The value "<fails>" stands for a
// target that is listed but cannot be fetched.
std::optional<rizu::ClipboardItem> read_from(const Targets& targets)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : targets)
        names.push_back(name);
    return read_item(names, [&](std::string_view name) -> std::optional<Bytes> {
        auto it = targets.find(std::string(name));
        if (it == targets.end() || it->second == "<fails>")
            return std::nullopt;
        return Bytes(it->second.begin(), it->second.end());
    });
}

// Lays the 64-bit hash of the text out as eight bytes, lowest first, as the tests store it under
// text_hash_target. A hash of 0x0102 would give the bytes 02 01 and then six zeros.
std::string hash_bytes(std::string_view text)
{
    const auto hash = text_hash(text);
    std::string le(8, '\0');
    for (int b = 0; b < 8; ++b)
        le[b] = static_cast<char>(hash >> (8 * b));
    return le;
}

TEST(Clipboard, SeaHashMatchesTheReferenceValue)
{
    const std::string_view text = "to be or not to be";
    // The number is fixed because the tests below compute the hash with the same function that
    // checks it, so a hash that is wrong in a consistent way would pass them. The text has 18
    // bytes, two full 8-byte words and a tail of two, so both paths are hashed.
    EXPECT_EQ(seahash(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
              1988685042348123509ULL);
}

TEST(Clipboard, MetadataComesBackOnlyWithTheTextItWasHashedFor)
{
    auto fresh = read_from({{"UTF8_STRING", "abc"}, {std::string(text_hash_target), hash_bytes("abc")},
                            {std::string(metadata_target), "m"}});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(std::get<rizu::ClipboardString>(fresh->entries.at(0)), (rizu::ClipboardString{"abc", "m"}));

    // Another program changed the text but left our private targets behind.
    auto stale = read_from({{"UTF8_STRING", "abd"}, {std::string(text_hash_target), hash_bytes("abc")},
                            {std::string(metadata_target), "m"}});
    ASSERT_TRUE(stale);
    // The stored hash belongs to "abc", so it does not match "abd": the text is still delivered
    // and just the metadata is dropped.
    EXPECT_EQ(std::get<rizu::ClipboardString>(stale->entries.at(0)), (rizu::ClipboardString{"abd", std::nullopt}));

    // Four bytes cannot hold a 64-bit hash. That counts as a mismatch, and the item still has its
    // text entry.
    auto short_hash = read_from({{"UTF8_STRING", "abc"}, {std::string(text_hash_target), "1234"},
                                 {std::string(metadata_target), "m"}});
    EXPECT_FALSE(std::get<rizu::ClipboardString>(short_hash->entries.at(0)).metadata);
}

TEST(Clipboard, ReadingPrefersImageThenFilesThenText)
{
    // UTF8_STRING sorts before image/png and is listed first, so the image wins by preference and
    // not by its place in the list.
    auto image = read_from({{"UTF8_STRING", "alt text"}, {"image/png", "PNGDATA"}});
    ASSERT_TRUE(image);
    // One kind is read per item: the alt text is not added as a second entry.
    ASSERT_EQ(image->entries.size(), 1u);
    const auto& img = std::get<std::shared_ptr<const rizu::Image>>(image->entries[0]);
    EXPECT_EQ(img->format, rizu::ImageFormat::Png);
    EXPECT_EQ(std::string(img->bytes.begin(), img->bytes.end()), "PNGDATA");

    // The lines end in CRLF and %20 stands for a space, so the second path comes back as "/b c".
    auto files = read_from({{"UTF8_STRING", "/a"}, {"text/uri-list", "file:///a\r\nfile:///b%20c\r\n"}});
    ASSERT_TRUE(files);
    EXPECT_EQ(std::get<rizu::ExternalPaths>(files->entries.at(0)).paths,
              (std::vector<std::filesystem::path>{"/a", "/b c"}));

    // A failing image target leaves the kind to the text.
    auto fallback = read_from({{"image/png", "<fails>"}, {"text/plain", "t"}});
    ASSERT_TRUE(fallback);
    EXPECT_EQ(std::get<rizu::ClipboardString>(fallback->entries.at(0)).text, "t");

    // A target of no known kind gives no item at all, not an item without entries.
    EXPECT_FALSE(read_from({{"application/x-unknown", "?"}}));
}

TEST(Clipboard, UriListKeepsOnlyLocalFiles)
{
    // In turn: comment lines are skipped; localhost counts as this machine while the web address
    // is left out; another host, a broken escape and an escaped NUL each drop their line, which
    // leaves nothing; the scheme matches in capitals, and a last line without a newline still
    // counts.
    struct Case {
        std::string_view list;
        std::vector<std::filesystem::path> paths;
    } cases[] = {
        {"# comment\nfile:///home/u/a.txt\n", {"/home/u/a.txt"}},
        {"file://localhost/tmp/x\nhttps://example.com/y\n", {"/tmp/x"}},
        {"file://otherhost/tmp/x\nfile:///bad%zz\nfile:///nul%00\n", {}},
        {"FILE:///caps", {"/caps"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_uri_list(c.list), c.paths) << c.list;
}

TEST(Clipboard, WritingOffersTargetsByEntryKind)
{
    // Keeps the offer's order, so a comparison with a list checks the number and order of targets
    // as well as their names.
    auto names = [](const Offer& offer) {
        std::vector<std::string> out;
        for (const auto& [name, bytes] : offer)
            out.push_back(name);
        return out;
    };
    auto plain = offer_for(rizu::ClipboardItem::new_string("abc"));
    // Without metadata neither private target is offered, so other programs see plain text targets
    // alone.
    EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                            [](const auto& o) { return o.first == text_hash_target || o.first == metadata_target; }),
              0);

    rizu::ClipboardItem paths;
    paths.entries.emplace_back(rizu::ExternalPaths{{"/a"}});
    EXPECT_TRUE(offer_for(paths).empty());

    // An image format few programs read travels as PNG only.
    rizu::ClipboardItem webp;
    const std::uint8_t bad[] = {1, 2, 3};
    webp.entries.emplace_back(rizu::Image::from_bytes(rizu::ImageFormat::Webp, {bad, bad + 3}));
    EXPECT_TRUE(offer_for(webp).empty()) << "undecodable bytes place nothing";

    // The same three bytes are offered here, so an SVG goes out under its own type without being
    // decoded, and no PNG target joins it.
    rizu::ClipboardItem svg;
    svg.entries.emplace_back(rizu::Image::from_bytes(rizu::ImageFormat::Svg, {bad, bad + 3}));
    EXPECT_EQ(names(offer_for(svg)), std::vector<std::string>{"image/svg+xml"});
}

TEST(Clipboard, ItemTextJoinsTextsThenPaths)
{
    rizu::ClipboardItem texts;
    texts.entries.emplace_back(rizu::ClipboardString{"a", std::nullopt});
    texts.entries.emplace_back(rizu::ExternalPaths{{"/p"}});
    texts.entries.emplace_back(rizu::ClipboardString{"b", "m"});
    // Strings are joined with nothing between them, and once there is text the path "/p" is left
    // out.
    EXPECT_EQ(texts.text(), "ab");

    rizu::ClipboardItem paths;
    paths.entries.emplace_back(rizu::ExternalPaths{{"/x", "/y"}});
    // With paths alone, the paths are the text, again joined without a separator.
    EXPECT_EQ(paths.text(), "/x/y");

    rizu::ClipboardItem empty;
    empty.entries.emplace_back(rizu::ClipboardString{"", std::nullopt});
    // An empty string counts as no text, so callers get nullopt and not "".
    EXPECT_EQ(empty.text(), std::nullopt);
}

// Against the X server, with xclip as the other program.
class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/with-services)";
        auto opened = X11Clipboard::open();
        ASSERT_TRUE(opened) << opened.error().to_string();
        clipboard = std::move(*opened);
    }
    // googletest calls this even when SetUp skipped or failed, so the clipboard may still be null
    // here.
    void TearDown() override
    {
        // Ends any xclip still serving.
        if (clipboard)
            clipboard->write(rizu::ClipboardItem::new_string(""));
    }

    // Runs the command in a shell and returns what it wrote to standard output. The exit status is
    // not passed on, and a shell that could not be started looks like empty output, so callers
    // judge by the text.
    static std::string run(const std::string& command)
    {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return out;
        char buffer[4096];
        std::size_t n = 0;
        // Appending by count keeps zero bytes, which the PNG test needs.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
        return out;
    }

    // xclip takes the selection from its background child: wait until it has.
    std::optional<rizu::ClipboardItem> read_after_xclip(const std::string& command)
    {
        const auto before = clipboard->read();
        // The redirection matters: the xclip child that stays behind to serve the selection would
        // otherwise hold the pipe open, and run would wait for its end.
        run(command + " >/dev/null 2>&1");
        // Generous: a loaded machine may be slow to start xclip.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            auto item = clipboard->read();
            // New contents show as an item appearing or vanishing, as different text, or as a
            // first entry that is not text. The order keeps before from being dereferenced while
            // empty. A command that places the same text as before is not noticed and uses up the
            // whole wait.
            if (item.has_value() != before.has_value() || (item && item->text() != before->text()) ||
                (item && !std::holds_alternative<rizu::ClipboardString>(item->entries.at(0))))
                return item;
            usleep(20'000);
        }
        return clipboard->read();
    }

    std::unique_ptr<X11Clipboard> clipboard;
};

TEST_F(X11ClipboardTest, TextTravelsBothWaysWithXclip)
{
    clipboard->write(rizu::ClipboardItem{{rizu::ClipboardString{"héllo from us", "meta"}}});
    // The timeout ends xclip when nobody answers it; without it, run would block for good.
    EXPECT_EQ(run("timeout 30 xclip -o -selection clipboard -t UTF8_STRING"), "héllo from us");
    // TARGETS asks the owner for the list of names it offers.
    const auto offered = run("timeout 30 xclip -o -selection clipboard -t TARGETS");
    EXPECT_NE(offered.find("DOZIDU internal metadata"), std::string::npos) << offered;

    // Our own round trip keeps the metadata.
    auto own = clipboard->read();
    ASSERT_TRUE(own);
    EXPECT_EQ(std::get<rizu::ClipboardString>(own->entries.at(0)), (rizu::ClipboardString{"héllo from us", "meta"}));

    auto theirs = read_after_xclip("printf 'from xclip' | xclip -i -selection clipboard");
    ASSERT_TRUE(theirs);
    // xclip offers no metadata, so none may be left over from our own earlier write.
    EXPECT_EQ(std::get<rizu::ClipboardString>(theirs->entries.at(0)), (rizu::ClipboardString{"from xclip", std::nullopt}));
}

// Wake-ups (voluntary context switches) of the clipboard's serving thread,
// or none when there is no such thread.
std::optional<long> clipboard_thread_wakeups()
{
    // Linux gives each thread a directory here, with its name in comm. Names are cut at 15
    // characters; "rizu-clipboard" has 14 and fits.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "rizu-clipboard")
            continue;
        std::ifstream status(entry.path() / "status");
        // The line reads like "voluntary_ctxt_switches:", a tab and a number. Matching at position
        // 0 keeps out the "nonvoluntary" line, which contains the same words.
        for (std::string field; std::getline(status, field);)
            if (field.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(field.substr(field.find(':') + 1));
    }
    return std::nullopt;
}

// Holding the clipboard and nothing asked of it, the serving thread sleeps;
// it still answers the next request.
TEST_F(X11ClipboardTest, AnIdleClipboardThreadSleeps)
{
    clipboard->write(rizu::ClipboardItem::new_string("kept"));
    (void)clipboard->read();
    // Lets the work of the write and read settle before the first count.
    usleep(100'000);
    const auto before = clipboard_thread_wakeups();
    ASSERT_TRUE(before);
    // A thread that polled every 20 ms would add about 50 wake-ups in this second, far over the
    // one allowed.
    usleep(1'000'000);
    const auto after = clipboard_thread_wakeups();
    ASSERT_TRUE(after);
    EXPECT_LE(*after - *before, 1) << "a second with nothing to serve";
    EXPECT_EQ(run("timeout 30 xclip -o -selection clipboard -t UTF8_STRING"), "kept");
}

TEST_F(X11ClipboardTest, PngWeWriteIsReadBackByXclip)
{
    std::ifstream file(std::string(VOVUD_TEST_FIXTURES) + "/renderer_showcase.png", std::ios::binary);
    std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    rizu::ClipboardItem item;
    item.entries.emplace_back(rizu::Image::from_bytes(rizu::ImageFormat::Png, png));
    clipboard->write(std::move(item));
    const auto out = run("timeout 30 xclip -o -selection clipboard -t image/png");
    // Compared byte for byte: a PNG is passed on as it is, not decoded and encoded anew.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), png);
}

TEST_F(X11ClipboardTest, UriListFromXclipReadsAsPaths)
{
    // Escapes are undone in three steps: C++ turns \\r into \r, the shell's printf makes that a
    // carriage return and %% a percent sign, and the reader decodes the resulting %20 to a space.
    auto item = read_after_xclip("printf 'file:///tmp/one.txt\\r\\nfile:///tmp/two%%20words.txt\\r\\n' | "
                                 "xclip -i -selection clipboard -t text/uri-list");
    ASSERT_TRUE(item);
    EXPECT_EQ(std::get<rizu::ExternalPaths>(item->entries.at(0)).paths,
              (std::vector<std::filesystem::path>{"/tmp/one.txt", "/tmp/two words.txt"}));
}

} // namespace
} // namespace rizu_linux::clipboard
