/*
 * Builds small byte strings that claim chosen dimensions and checks whether decode_bytes refuses
 * or decodes them. The builders for different formats share one signature, width and height in and
 * bytes out, so a table can run them through expect_refused_for_size. Most patch the size fields
 * of a fixture and leave its picture data alone, which is enough when the refusal comes before
 * decoding. The tests at the exact limit need data that really decodes, so grey_png writes a whole
 * file with matching rows and checksums.
 */
#include <rizu-image/render_image.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace rizu_image;

// Small pictures whose headers claim a huge size: the fixtures with their
// size fields rewritten, so each is a few hundred bytes at most.
namespace oversized_image_test {

using Bytes = std::vector<std::uint8_t>;

// A file that can't be opened gives an empty result here, with no error of its own.
Bytes read_fixture(const std::string& name)
{
    std::ifstream file(std::string(VOVUD_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Writes the low `size` bytes of `v`, lowest first: 16384 in two bytes is 00 40. Higher bytes are
// dropped, and `size` must not pass 4, the width of `v`. at() throws if the field lies beyond the
// end, so a patch can't grow the buffer.
void put_le(Bytes& b, std::size_t at, std::uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// As put_le with the highest byte first: 100000 in four bytes is 00 01 86 A0.
void put_be(Bytes& b, std::size_t at, std::uint32_t v, int size)
{
    for (int i = 0; i < size; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * (size - 1 - i)));
}

// Gives the offset of the first match. A missing text records a failure but doesn't stop the
// caller, which gets b.size() back.
std::size_t find(const Bytes& b, std::string_view text)
{
    // The cast matters for bytes such as 0xFF: where char is signed it would be -1 and never equal
    // 255.
    auto it = std::search(b.begin(), b.end(), text.begin(), text.end(),
                          [](std::uint8_t a, char c) { return a == static_cast<std::uint8_t>(c); });
    EXPECT_NE(it, b.end()) << text;
    return static_cast<std::size_t>(it - b.begin());
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Where a format's header keeps its width and height: at fixed offsets, in
// one byte order.
struct SizeFields {
    const char* fixture;
    std::size_t width_at, height_at;
    // Bytes per field, the same for width and height.
    int size;
    bool big_endian;
};

Bytes with_size(const SizeFields& f, std::uint32_t w, std::uint32_t h)
{
    Bytes b = read_fixture(f.fixture);
    const auto put = f.big_endian ? put_be : put_le;
    put(b, f.width_at, w, f.size);
    put(b, f.height_at, h, f.size);
    return b;
}

Bytes png(std::uint32_t w, std::uint32_t h)
{
    Bytes b = with_size({"pixels.png", 16, 20, 4, true}, w, h);
    // The CRC covers the four type bytes at 12 and the 13 data bytes after them, 17 in all. It has
    // to follow the size patch, or the file could be refused for its checksum instead of its size.
    put_be(b, 29, crc32(b.data() + 12, 17), 4); // the header chunk's CRC
    return b;
}

Bytes jpeg(std::uint32_t w, std::uint32_t h)
{
    Bytes b = read_fixture("red.jpg");
    // After the two marker bytes come a two-byte length and one precision byte, so the height is
    // at +5 and the width, second in this format, at +7.
    std::size_t sof = find(b, "\xFF\xC0");
    put_be(b, sof + 5, h, 2);
    put_be(b, sof + 7, w, 2);
    return b;
}

std::uint32_t adler32(const Bytes& b)
{
    std::uint32_t a = 1, s = 0;
    for (std::uint8_t byte : b) {
        a = (a + byte) % 65521;
        s = (s + a) % 65521;
    }
    return (s << 16) | a;
}

// A real grey PNG of `w` x `h`, its rows in stored (uncompressed) deflate blocks.
Bytes grey_png(std::uint32_t w, std::uint32_t h)
{
    // Each row is a filter byte and `w` pixels, so 16384 x 2 gives 2 * 16385 = 32770 bytes. The
    // grey level is the row number modulo 256.
    Bytes raw;
    for (std::uint32_t y = 0; y < h; ++y) {
        raw.push_back(0); // no filter
        raw.insert(raw.end(), w, static_cast<std::uint8_t>(y));
    }
    Bytes z = {0x78, 0x01};
    // A stored block holds its length in 16 bits, so longer data is split every 65535 bytes.
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // The block's first byte is 1 on the last block and 0 before it; without the final mark a
        // reader would expect another block.
        z.push_back(at + n == raw.size() ? 1 : 0);
        // The length and its complement, both low byte first.
        z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    // Taken over the rows before they were cut into blocks, and stored high byte first, unlike the
    // block lengths.
    const std::uint32_t check = adler32(raw);
    z.insert(z.end(), {static_cast<std::uint8_t>(check >> 24), static_cast<std::uint8_t>(check >> 16),
                       static_cast<std::uint8_t>(check >> 8), static_cast<std::uint8_t>(check)});
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Appends length, type, data and CRC. The length counts the data alone, while the CRC covers
    // type and data. Room is made before each put_be because that writes only inside the buffer.
    auto chunk = [&](const char* type, const Bytes& data) {
        const std::size_t at = png.size();
        png.resize(at + 4);
        put_be(png, at, static_cast<std::uint32_t>(data.size()), 4);
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        const std::size_t crc_at = png.size();
        png.resize(crc_at + 4);
        put_be(png, crc_at, crc32(png.data() + at + 4, data.size() + 4), 4);
    };
    Bytes header(13);
    put_be(header, 0, w, 4);
    put_be(header, 4, h, 4);
    header[8] = 8; // bit depth; colour type 0 (grey)
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

// The logical screen.
Bytes gif(std::uint32_t w, std::uint32_t h) { return with_size({"three_frames.gif", 6, 8, 2, false}, w, h); }

// A lossless WebP: 14 bits each for width - 1 and height - 1.
Bytes webp(std::uint32_t w, std::uint32_t h)
{
    Bytes b = read_fixture("pixels.webp");
    // The last byte is widened before its shift, as a set top bit would overflow a signed int.
    std::uint32_t bits = b[21] | (b[22] << 8) | (b[23] << 16) | (std::uint32_t{b[24]} << 24);
    // The top four bits aren't part of the size and are kept. For 16384 x 16384 both fields are
    // 0x3FFF, the largest they can hold, and fill the low 28 bits.
    put_le(b, 21, (bits & 0xF0000000u) | (w - 1) | ((h - 1) << 14), 4);
    return b;
}

// An animated WebP: its canvas, 24 bits each for width - 1 and height - 1.
Bytes animated_webp(std::uint32_t w, std::uint32_t h)
{
    Bytes b = read_fixture("animated.webp");
    put_le(b, 24, w - 1, 3);
    put_le(b, 27, h - 1, 3);
    return b;
}

Bytes bmp(std::uint32_t w, std::uint32_t h) { return with_size({"pixels.bmp", 18, 22, 4, false}, w, h); }

Bytes qoi(std::uint32_t w, std::uint32_t h) { return with_size({"pixels.qoi", 4, 8, 4, true}, w, h); }

// The width and length tags of the first directory, both 16-bit here.
Bytes tiff(std::uint32_t w, std::uint32_t h)
{
    Bytes b = read_fixture("pixels.tiff");
    std::size_t ifd = b[4] | (b[5] << 8);
    std::size_t count = b[ifd] | (b[ifd + 1] << 8);
    for (std::size_t i = 0; i < count; ++i) {
        // A two-byte count comes before the entries, which take 12 bytes each: tag, type, count,
        // then the value at +8.
        std::size_t entry = ifd + 2 + i * 12;
        std::uint16_t tag = static_cast<std::uint16_t>(b[entry] | (b[entry + 1] << 8));
        if (tag == 256)
            put_le(b, entry + 8, w, 2);
        if (tag == 257)
            put_le(b, entry + 8, h, 2);
    }
    return b;
}

// The data window, as inclusive corners. The file must hold an offset per
// line (uncompressed): zeros, which the library reads as a damaged table.
Bytes exr(std::uint32_t w, std::uint32_t h)
{
    Bytes b = read_fixture("pixels.exr");
    // The attribute is its name, its type and a four-byte length, then the value. sizeof counts
    // the zero byte ending each string, so the skip is 11 + 6 + 4 = 21 bytes. The maximum corner
    // is 8 bytes into the box.
    std::size_t box = find(b, "dataWindow") + sizeof("dataWindow") + sizeof("box2i") + 4;
    put_le(b, box + 8, w - 1, 4);
    put_le(b, box + 12, h - 1, 4);
    // Eight bytes for each line: 80000 for a height of 10000.
    b.resize(b.size() + std::size_t{8} * h);
    return b;
}

Bytes svg(std::uint32_t w, std::uint32_t h)
{
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" +
                       std::to_string(h) + "'><rect width='1' height='1'/></svg>";
    return {text.begin(), text.end()};
}

// Looks at the message too, so that a file refused as damaged doesn't pass for one refused for its
// size.
void expect_refused_for_size(const Bytes& bytes)
{
    auto image = decode_bytes(bytes);
    ASSERT_FALSE(image) << "decoded " << image->frames.size() << " frames";
    EXPECT_NE(image.error().to_string().find("over the limit"), std::string::npos) << image.error().to_string();
}

} // namespace oversized_image_test

TEST(OversizedImageTest, PicturesClaimingTooManyPixelsAreRefusedBeforeDecoding)
{
    using namespace oversized_image_test;
    struct Case {
        const char* name;
        std::function<Bytes(std::uint32_t, std::uint32_t)> make;
        std::uint32_t width, height;
    };
    // Rows differ in which bound they break. 16000 x 16000 has sides under the 16384 that decodes
    // below, so its area must refuse it; 20000 x 1 is few pixels, so its side must.
    const Case cases[] = {
        {"png far over a side", png, 100000, 100000},
        {"png over the area", png, 16000, 16000},
        {"png over a side only", png, 20000, 1},
        {"png over the other side only", png, 1, 20000},
        {"jpeg", jpeg, 60000, 60000},
        {"jpeg over the area", jpeg, 16000, 16000},
        {"jpeg over the height only", jpeg, 1, 20000},
        {"gif screen", gif, 65535, 65535},
        {"webp", webp, 16384, 16384},
        {"animated webp canvas", animated_webp, 65535, 65535},
        {"bmp", bmp, 100000, 100000},
        {"bmp over the height only", bmp, 1, 20000},
        {"qoi", qoi, 100000, 100000},
        {"tiff", tiff, 60000, 60000},
        {"exr", exr, 10000, 10000},
        {"svg at twice its size", svg, 10000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_refused_for_size(c.make(c.width, c.height));
    }
}

TEST(OversizedImageTest, AnimationsAreRefusedWhenAllTheirFramesTogetherAreTooManyPixels)
{
    using namespace oversized_image_test;
    // Three frames of 32 megapixels, two of 64: each frame fits, the frames together do not.
    expect_refused_for_size(gif(8192, 4096));
    // Only the canvas was enlarged, not the frames' own rectangles, so the refusal depends on
    // counting the full canvas for every frame: 2 * 8192 * 8192 is 134217728 pixels.
    expect_refused_for_size(animated_webp(8192, 8192));

    // An ordinary animation keeps every frame.
    auto small = decode_bytes(gif(16, 16));
    // The same patch with a modest screen decodes, which shows that rewriting the fields doesn't
    // itself spoil the file.
    ASSERT_TRUE(small) << small.error().to_string();
    EXPECT_EQ(small->frames.size(), 3u);
    EXPECT_EQ(small->frames[0].width, 16u);
}

TEST(OversizedImageTest, ASideOfExactlyTheLimitDecodesEitherWay)
{
    using namespace oversized_image_test;
    // Both orders are tried so that width and height are each tested at the limit. A patched
    // fixture wouldn't do, as its data wouldn't match the claimed size.
    for (auto [w, h] : {std::pair{16384u, 2u}, std::pair{2u, 16384u}}) {
        SCOPED_TRACE(fmt::format("{}x{}", w, h));
        auto image = decode_bytes(grey_png(w, h));
        ASSERT_TRUE(image) << image.error().to_string();
        ASSERT_EQ(image->frames.size(), 1u);
        EXPECT_EQ(image->frames[0].width, w);
        EXPECT_EQ(image->frames[0].height, h);
        EXPECT_EQ(image->frames[0].bgra.size(), std::size_t{w} * h * 4);
    }
    // One past the limit on either side, at just 32770 pixels, so the area can't be the cause.
    expect_refused_for_size(grey_png(16385, 2));
    expect_refused_for_size(grey_png(2, 16385));
}
