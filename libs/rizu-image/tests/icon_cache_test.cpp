/*
 * Checks that rendered icons are kept in a folder, read back from it, and rendered anew when a
 * stored file does not fit. The pixels are compared with those of reference, which uses a cache
 * without a folder. How far svg_module_renders moves across a call tells whether the module or the
 * folder supplied them. That counter is shared by the whole process, so tests read it just before
 * the calls they measure and allow for the renders of reference itself.
 */
#include <rizu-image/icon_cache.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>

#include <gtest/gtest.h>

#include <rizu-image/render_image.hpp>

// Named apart: the tests compile together.
namespace icon_cache_test {

using namespace rizu_image;

namespace fs = std::filesystem;
using Channels = IconCache::Channels;

// A disc: anti-aliased edges, so the pixels depend on the size.
const char* disc_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                       R"(<circle cx="5" cy="5" r="4" fill="#3080c0" fill-opacity="0.8"/></svg>)";
// Has the same size as the disc, so only the content of the document can tell their entries apart.
const char* ring_svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                       R"(<circle cx="5" cy="5" r="3" fill="none" stroke="#000" stroke-width="1.5"/></svg>)";

std::vector<std::uint8_t> text_bytes(const char* text)
{
    // The closing zero of the string is left out, as it is not part of the document.
    return {text, text + std::strlen(text)};
}

std::vector<std::uint8_t> file_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    // Truncating matters: writing no bytes must leave an empty file, which one of the spoiled
    // cases relies on.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The pixels as the renderer gives them, without any cache.
std::vector<std::uint8_t> reference(const std::vector<std::uint8_t>& svg, std::uint32_t side, Channels channels)
{
    // Each call runs the module once and moves the render counter. A failure is recorded and gives
    // an empty vector, so the caller's comparison goes on without reading a missing value.
    auto pixels = IconCache().render(svg, side, side, channels);
    EXPECT_TRUE(pixels.has_value());
    return pixels ? *pixels : std::vector<std::uint8_t>{};
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp writes the final name over the X characters, so it needs a string of its own
        // that can be changed.
        std::string pattern = (fs::temp_directory_path() / "rizu-icon-cache-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
};

// A folder that does not exist counts as empty. Entries of each kind count, leftover temporary
// files included, but subfolders are not searched.
std::size_t files_in(const fs::path& dir)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}


TEST(IconCacheTest, ASecondRenderComesFromTheFolderWithoutTheModuleAndEqualsTheFirst)
{
    const auto svg = text_bytes(disc_svg);
    for (Channels channels : {Channels::Alpha, Channels::Rgba}) {
        SCOPED_TRACE(static_cast<int>(channels));
        TempDir tmp;
        // None of the three levels exists, so the cache has to make the whole chain itself.
        const fs::path dir = tmp.path / "not" / "made" / "yet";
        const auto expected = reference(svg, 48, channels);
        // The value of the enum serves as the number of bytes per pixel: Alpha at 48 by 48 gives
        // 2,304 bytes.
        ASSERT_EQ(expected.size(), 48u * 48u * static_cast<std::uint32_t>(channels));

        // Read after reference, whose own render would otherwise be counted.
        const std::uint64_t before = svg_module_renders();
        auto first = IconCache(dir).render(svg, 48, 48, channels);
        ASSERT_TRUE(first.has_value()) << first.error().to_string();
        EXPECT_EQ(*first, expected);
        EXPECT_EQ(svg_module_renders(), before + 1);
        // Asked of a new IconCache, so the file name must follow from the folder and the arguments
        // and not from the instance that wrote it.
        EXPECT_TRUE(fs::is_regular_file(IconCache(dir).file_for(svg, 48, 48, channels)));
        EXPECT_EQ(files_in(dir), 1u) << "no temporary file is left";

        // Another cache on the same folder, as in the next start.
        auto second = IconCache(dir).render(svg, 48, 48, channels);
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(*second, expected);
        // The count has not moved since the first render, so the second cache took its pixels from
        // the file.
        EXPECT_EQ(svg_module_renders(), before + 1);
    }
}

TEST(IconCacheTest, SizesChannelsAndDocumentsAreDifferentEntries)
{
    TempDir tmp;
    const IconCache cache(tmp.path);
    const auto disc = text_bytes(disc_svg), ring = text_bytes(ring_svg);
    struct Case {
        const std::vector<std::uint8_t>* svg;
        std::uint32_t side;
        Channels channels;
    };
    // Each later case differs from the first in one thing only, the size, the channels or the
    // document. A file name that ignored one of them would leave fewer than four files.
    const std::vector<Case> cases{{&disc, 32, Channels::Alpha},
                                  {&disc, 48, Channels::Alpha},
                                  {&disc, 32, Channels::Rgba},
                                  {&ring, 32, Channels::Alpha}};
    for (const Case& c : cases)
        ASSERT_TRUE(cache.render(*c.svg, c.side, c.side, c.channels).has_value());
    EXPECT_EQ(files_in(tmp.path), cases.size());
    const std::uint64_t before = svg_module_renders();
    for (const Case& c : cases)
        EXPECT_EQ(*cache.render(*c.svg, c.side, c.side, c.channels), reference(*c.svg, c.side, c.channels));
    // The references rendered once each; the cache never did.
    EXPECT_EQ(svg_module_renders(), before + cases.size());
}

TEST(IconCacheTest, ABrokenOrForeignFileIsRenderedAgainAndReplaced)
{
    const auto svg = text_bytes(disc_svg), ring = text_bytes(ring_svg);
    const auto expected = reference(svg, 40, Channels::Alpha);
    // spoil damages the entry in place; it also gets the folder, for the case that needs a second
    // entry from the same cache.
    struct Case {
        const char* name;
        std::function<void(const fs::path& entry, const fs::path& dir)> spoil;
    };
    const std::vector<Case> cases{
        {"empty", [](const fs::path& entry, const fs::path&) { write_bytes(entry, {}); }},
        {"truncated",
         [](const fs::path& entry, const fs::path&) { fs::resize_file(entry, fs::file_size(entry) - 7); }},
        {"longer",
         [](const fs::path& entry, const fs::path&) {
             // All the pixels are still right here, so only the length gives the file away.
             auto bytes = file_bytes(entry);
             bytes.push_back(0);
             write_bytes(entry, bytes);
         }},
        {"a pixel changed",
         [](const fs::path& entry, const fs::path&) {
             auto bytes = file_bytes(entry);
             // Lands among the pixels: with a header of 88 bytes, 40 by 40 of alpha makes 1,688
             // bytes, and 844 + 100 is byte 944. The length stays the same, so the content itself
             // has to be checked.
             bytes[bytes.size() / 2 + 100] ^= 0x5a;
             write_bytes(entry, bytes);
         }},
        {"a header field changed",
         [](const fs::path& entry, const fs::path&) {
             auto bytes = file_bytes(entry);
             bytes[8] ^= 1; // the format version
             write_bytes(entry, bytes);
         }},
        {"garbage of the right size",
         [](const fs::path& entry, const fs::path&) {
             // The size is taken before write_bytes empties the file, so the garbage is as long as
             // the good entry.
             write_bytes(entry, std::vector<std::uint8_t>(fs::file_size(entry), 0xff));
         }},
        {"another icon's file of the same size",
         [&](const fs::path& entry, const fs::path& dir) {
             // The copied file is whole and correct for the ring. Its length fits as well, so the
             // entry must show which document it was made from.
             const IconCache cache(dir);
             ASSERT_TRUE(cache.render(ring, 40, 40, Channels::Alpha).has_value());
             fs::copy_file(cache.file_for(ring, 40, 40, Channels::Alpha), entry,
                           fs::copy_options::overwrite_existing);
         }},
        {"a folder in its place",
         [](const fs::path& entry, const fs::path&) {
             // A folder can neither be read as an entry nor be overwritten by a file, so here the
             // cache has to go on without storing.
             fs::remove(entry);
             fs::create_directory(entry);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const IconCache cache(tmp.path);
        ASSERT_TRUE(cache.render(svg, 40, 40, Channels::Alpha).has_value());
        const fs::path entry = cache.file_for(svg, 40, 40, Channels::Alpha);
        // Kept to show that the replacement is the same byte for byte, so an entry may not hold
        // anything that changes from one write to the next, such as a time.
        const auto good = file_bytes(entry);
        c.spoil(entry, tmp.path);

        // Read after spoil, since one of the cases renders the ring and moves the counter itself.
        const std::uint64_t before = svg_module_renders();
        auto again = cache.render(svg, 40, 40, Channels::Alpha);
        ASSERT_TRUE(again.has_value()) << again.error().to_string();
        EXPECT_EQ(*again, expected);
        EXPECT_EQ(svg_module_renders(), before + 1) << "rendered again";
        if (fs::is_directory(entry))
            continue; // not ours to remove; rendering goes on
        EXPECT_EQ(file_bytes(entry), good) << "replaced";
        // A third call, to prove that the replaced file is accepted; the counter checked below
        // must not move again.
        EXPECT_EQ(*cache.render(svg, 40, 40, Channels::Alpha), expected);
        EXPECT_EQ(svg_module_renders(), before + 1) << "and read from then on";
    }
}

TEST(IconCacheTest, AFolderThatCannotBeWrittenStillRenders)
{
    TempDir tmp;
    const auto svg = text_bytes(disc_svg);
    // A file where the folder should be: neither it nor anything under it can be made.
    write_bytes(tmp.path / "file", text_bytes("x"));
    // The first path is itself a file, and the second lies beneath one, so making the folder fails
    // in two different ways.
    for (const fs::path& dir : {tmp.path / "file", tmp.path / "file" / "icons"}) {
        auto pixels = IconCache(dir).render(svg, 24, 24, Channels::Rgba);
        ASSERT_TRUE(pixels.has_value()) << pixels.error().to_string();
        EXPECT_EQ(*pixels, reference(svg, 24, Channels::Rgba));
    }
    // Only the blocking file is there, so the failed attempts left nothing behind.
    EXPECT_EQ(files_in(tmp.path), 1u);
}

TEST(IconCacheTest, ErrorsAreTheRenderersAndNeverKept)
{
    TempDir tmp;
    const IconCache cache(tmp.path);
    // One bad document and one bad size: both errors must reach the caller, and neither may leave
    // an entry that a later call would take for pixels.
    EXPECT_FALSE(cache.render(text_bytes("not a document"), 16, 16, Channels::Alpha).has_value());
    EXPECT_FALSE(cache.render(text_bytes(disc_svg), 0, 16, Channels::Alpha).has_value());
    EXPECT_EQ(files_in(tmp.path), 0u);
}

TEST(IconCacheTest, TheFolderIsKeptUnderItsBoundOldestFirst)
{
    TempDir tmp;
    // Four rasters of 4,096 pixels of alpha and a header each; room for three.
    const IconCache cache(tmp.path, 3 * (4096 + 88) + 10);
    const auto disc = text_bytes(disc_svg), ring = text_bytes(ring_svg);
    // All four have 4,096 pixels, as 64 * 64, 32 * 128 and 128 * 32 are equal, so the entries
    // weigh the same and only their age decides which one goes.
    const std::vector<std::tuple<const std::vector<std::uint8_t>*, std::uint32_t, std::uint32_t>> icons{
        {&disc, 64, 64}, {&ring, 64, 64}, {&disc, 32, 128}, {&ring, 128, 32}};
    std::vector<fs::path> files;
    // The age is set right after each render: the first file is put back 3 hours, the second 2,
    // the third 1. When the fourth is written, the others already carry their ages and the first
    // is the oldest.
    for (const auto& [svg, w, h] : icons) {
        ASSERT_TRUE(cache.render(*svg, w, h, Channels::Alpha).has_value());
        files.push_back(cache.file_for(*svg, w, h, Channels::Alpha));
        // The entry just written must outlast the trimming that its own render may cause.
        ASSERT_TRUE(fs::exists(files.back()));
        // Written an hour apart, the first the oldest.
        fs::last_write_time(files.back(),
                            fs::file_time_type::clock::now() - std::chrono::hours(icons.size() - files.size()));
    }
    // Removing one entry is enough to get back under the bound, so the other three must still be
    // there.
    EXPECT_FALSE(fs::exists(files[0]));
    for (std::size_t i = 1; i < files.size(); ++i)
        EXPECT_TRUE(fs::exists(files[i])) << i;
}

} // namespace icon_cache_test
