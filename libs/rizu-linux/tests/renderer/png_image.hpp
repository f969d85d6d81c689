#pragma once

// Reading and writing 8-bit RGBA PNG files for golden images, and the
// comparison of a drawn image with its golden file.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "renderer/render_fixture.hpp"

namespace rizu_linux::testing {

inline bool write_png(const std::string& path, const Image& image)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

inline std::optional<Image> read_png(const std::string& path)
{
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return std::nullopt;
    img.format = PNG_FORMAT_RGBA;
    Image out;
    out.width = img.width;
    out.height = img.height;
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return std::nullopt;
    }
    return out;
}

// Compares `image` with fixtures/<name>.png: at most 0.1 % of the pixels may
// differ by more than 2/255. VOVUD_UPDATE_GOLDENS=1 rewrites the file instead;
// on a failure the drawn image is kept as <name>.actual.png in the temp folder.
inline void expect_matches_golden(const Image& image, const std::string& name)
{
    const std::string golden = std::string(VOVUD_TEST_FIXTURES) + "/" + name + ".png";
    if (const char* update = std::getenv("VOVUD_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        ASSERT_TRUE(write_png(golden, image));
        GTEST_SKIP() << "golden image rewritten: " << golden;
    }
    auto expected = read_png(golden);
    ASSERT_TRUE(expected) << "no golden image at " << golden << " (VOVUD_UPDATE_GOLDENS=1 writes it)";
    ASSERT_EQ(expected->width, image.width);
    ASSERT_EQ(expected->height, image.height);
    std::size_t off = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::abs(int(image.rgba[i + c]) - int(expected->rgba[i + c])) > 2) {
                ++off;
                break;
            }
    EXPECT_LE(off, image.rgba.size() / 4 / 1000) << off << " pixels differ";
    if (::testing::Test::HasFailure())
        write_png(::testing::TempDir() + name + ".actual.png", image);
}

} // namespace rizu_linux::testing
