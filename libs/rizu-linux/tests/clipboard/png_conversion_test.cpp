/*
 * Checks that pictures in formats other programs may not read are converted to PNG, and that
 * oversized ones are refused. Small builders make the input: the same red and blue pixel as a BMP
 * written byte by byte and as a TIFF written by libtiff, and headers that claim far more pixels
 * than follow. Converted pictures go back through decode_png, so the tests compare pixels and not
 * encoded bytes.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "clipboard/clipboard_formats.hpp"

namespace rizu_linux::clipboard {
namespace {

// A red and a blue pixel side by side, as RGBA.
const std::vector<std::uint8_t> red_blue = {255, 0, 0, 255, 0, 0, 255, 255};

// Reads a PNG with libpng's simplified interface, asking for RGBA whatever the file holds. A
// failure gives an empty vector, which cannot equal red_blue.
std::vector<std::uint8_t> decode_png(const Bytes& png)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return {};
    // Must be set between the two read calls and before the buffer is sized, because
    // PNG_IMAGE_SIZE depends on it: 2 x 1 pixels of 4 bytes make 8.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

Bytes bmp_red_blue()
{
    Bytes bmp;
    // BMP numbers are stored lowest byte first; u32 builds on this by writing its low half first.
    auto u16 = [&](std::uint16_t v) { bmp.insert(bmp.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    auto u32 = [&](std::uint32_t v) { u16(std::uint16_t(v)); u16(std::uint16_t(v >> 16)); };
    bmp.insert(bmp.end(), {'B', 'M'});
    // The file has 62 bytes: 14 of file header, 40 of picture header and 8 of pixels, which
    // therefore start at 54.
    u32(62), u32(0), u32(54);
    // 2 x 1 pixels, one plane, 24 bits, uncompressed. Two pixels take 6 bytes and the row is
    // padded to 8.
    u32(40), u32(2), u32(1), u16(1), u16(24), u32(0), u32(8), u32(0), u32(0), u32(0), u32(0);
    // One row, BGR, padded to 4 bytes.
    bmp.insert(bmp.end(), {0, 0, 255, 255, 0, 0, 0, 0});
    return bmp;
}

// A BMP header claiming `width` x `height`, with the two pixels' row only.
Bytes bmp_claiming(std::int32_t width, std::int32_t height)
{
    Bytes bmp = bmp_red_blue();
    for (int i = 0; i < 4; ++i) {
        // Width sits at offset 18 and height at 22, past the file header and the 4-byte size of
        // the picture header. A height of 20000 is 0x4E20 and is stored as 20 4E 00 00.
        bmp[18 + i] = static_cast<std::uint8_t>(width >> (8 * i));
        bmp[22 + i] = static_cast<std::uint8_t>(height >> (8 * i));
    }
    return bmp;
}

// A PNG signature and header claiming `width` x `height`, nothing after.
Bytes png_claiming(std::uint32_t width, std::uint32_t height)
{
    // The 8-byte signature, then the length 13 and the type of the header chunk. PNG numbers are
    // stored highest byte first.
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i)
            png.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    // 8 bits per channel, colour type 6 for RGBA, and the standard compression and filter without
    // interlacing.
    png.insert(png.end(), {8, 6, 0, 0, 0});
    std::uint32_t crc = 0xFFFFFFFF;
    // The checksum covers the chunk's type and data, so it starts past the signature and the
    // length, 8 + 4 bytes in. It has to be right, or a decoder could reject the header for that
    // instead of its size.
    for (std::size_t i = 12; i < png.size(); ++i) {
        crc ^= png[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    for (int i = 3; i >= 0; --i)
        png.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return png;
}

// Writes the picture through a temporary file, with the process id in its name so that test
// processes running side by side do not share one.
Bytes tiff_red_blue(std::uint32_t claimed_width = 2, std::uint32_t claimed_height = 1)
{
    const auto path = std::filesystem::temp_directory_path() / ("clipboard-" + std::to_string(getpid()) + ".tiff");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, claimed_width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, claimed_height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    std::vector<std::uint8_t> row = red_blue;
    // libtiff reads a full row of the claimed width. The default of 2 leaves the 8 bytes as they
    // are; 16385 grows the row to 65540, filled up with zeros.
    row.resize(std::size_t{claimed_width} * 4);
    TIFFWriteScanline(tiff, row.data(), 0, 0);
    // Closing writes out the directory, so the file is complete only after this.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

TEST(PngConversion, ImagesOtherProgramsMayNotReadBecomePng)
{
    struct Case {
        rizu::ImageFormat format;
        Bytes bytes;
    } cases[] = {
        {rizu::ImageFormat::Bmp, bmp_red_blue()},
        {rizu::ImageFormat::Tiff, tiff_red_blue()},
    };
    for (const auto& c : cases) {
        auto image = rizu::Image::from_bytes(c.format, c.bytes);
        auto png = convert_to_png(*image);
        ASSERT_TRUE(png) << png.error().to_string();
        EXPECT_EQ(decode_png(*png), red_blue) << static_cast<int>(c.format);

        rizu::ClipboardItem item;
        item.entries.emplace_back(image);
        auto offer = offer_for(item);
        // PNG is the single target: the original format is not offered beside it.
        ASSERT_EQ(offer.size(), 1u);
        EXPECT_EQ(offer[0].first, "image/png");
    }
    // Bytes that are no picture come back as an error value.
    const std::uint8_t junk[] = {1, 2, 3, 4};
    EXPECT_FALSE(convert_to_png(*rizu::Image::from_bytes(rizu::ImageFormat::Tiff, {junk, junk + 4})));
    EXPECT_FALSE(convert_to_png(*rizu::Image::from_bytes(rizu::ImageFormat::Ico, {junk, junk + 4})));
}

// An image another program put on the clipboard is outside input: a header of
// a few bytes may claim any size, and it is refused as a shown picture would
// be, on either side, before pixels are allocated for it.
TEST(PngConversion, PicturesOverThePixelLimitsAreRefusedBeforeDecoding)
{
    // 16000 x 16000 is 256 million pixels with both sides under the 16385 refused below, so that
    // case is about the area. The others exceed one side only.
    struct Case {
        const char* name;
        rizu::ImageFormat format;
        Bytes bytes;
    } cases[] = {
        {"png over the area", rizu::ImageFormat::Png, png_claiming(16000, 16000)},
        {"png over the width", rizu::ImageFormat::Png, png_claiming(20000, 1)},
        {"png over the height", rizu::ImageFormat::Png, png_claiming(1, 20000)},
        {"bmp over the height", rizu::ImageFormat::Bmp, bmp_claiming(2, 20000)},
        {"tiff over the width", rizu::ImageFormat::Tiff, tiff_red_blue(16385, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto png = convert_to_png(*rizu::Image::from_bytes(c.format, c.bytes));
        ASSERT_FALSE(png);
        // The text is checked because these cut-off files would fail to decode anyway; the message
        // shows that the size was the reason.
        EXPECT_NE(png.error().to_string().find("over the limit"), std::string::npos) << png.error().to_string();
    }
}

} // namespace
} // namespace rizu_linux::clipboard
