#include <gtest/gtest.h>

#include "xfile/checks.hpp"
#include "xfile/image_source.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace image_source_test {

namespace {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "xfile-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::filesystem::path write(const std::filesystem::path& path, std::string_view content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
    return path;
}

std::string file_address(const std::filesystem::path& path)
{
    std::string text = path.string();
    std::string out = "file://";
    for (char c : text)
        out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

using namespace std::string_view_literals;
constexpr auto png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0"sv;
constexpr auto gif = "GIF89a\1\0\1\0\0\0\0;"sv;
constexpr auto pnm = "P6\n1 1\n255\n\0\0\0"sv;

} // namespace

TEST(ImageSource, FileAddressesAreReadAndToldByContent)
{
    TempDir dir;
    struct Case {
        const char* file;
        std::string_view content;
        rizu::ImageFormat format;
    } cases[] = {
        {"my pics/a.png", png, rizu::ImageFormat::Png},
        {"b.gif", gif, rizu::ImageFormat::Gif},
        {"named-wrong.jpg", png, rizu::ImageFormat::Png},
    };
    for (const auto& c : cases) {
        auto path = write(dir.path() / c.file, c.content);
        auto source = xfile::read_image_source(file_address(path));
        ASSERT_TRUE(source) << c.file << ": " << source.error().to_string();
        ASSERT_TRUE(source->image()) << c.file;
        const auto& image = **source->image();
        EXPECT_EQ(image.format, c.format) << c.file;
        EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.end()), c.content) << c.file;
    }
    auto gif_bytes = std::vector<std::uint8_t>(gif.begin(), gif.end());
    EXPECT_FALSE(xfile::is_image_file(gif_bytes)) << "only PNG and JPEG count as attachable images";
}

TEST(ImageSource, FileErrorsAreValues)
{
    TempDir dir;
    auto netpbm = write(dir.path() / "a.ppm", pnm);
    auto r = xfile::read_image_source(file_address(netpbm));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "image format unsupported: Pnm");

    auto text = write(dir.path() / "a.txt", "hello");
    EXPECT_EQ(xfile::read_image_source(file_address(text)).error().message(),
              "The image format could not be determined");
    EXPECT_FALSE(xfile::read_image_source(file_address(dir.path() / "missing.png")));
    // A device would be read forever; a folder is no image either.
    EXPECT_EQ(xfile::read_image_source("file:///dev/zero").error().message(),
              "cannot read /dev/zero: not a regular file");
    EXPECT_FALSE(xfile::read_image_source(file_address(dir.path())));
}

TEST(ImageSource, OtherAddressesAreLeftToTheFramework)
{
    auto web = xfile::read_image_source("https://example.com/a.png");
    ASSERT_TRUE(web && web->resource());
    EXPECT_EQ(*web->resource(), (rizu::ImageResource{rizu::ImageResource::Kind::Uri, "https://example.com/a.png"}));
    auto asset = xfile::read_image_source("icons/logo.svg");
    ASSERT_TRUE(asset && asset->resource());
    EXPECT_EQ(asset->resource()->kind, rizu::ImageResource::Kind::Embedded);
}

TEST(ImageSource, EmptySourceIsA29BytePng)
{
    auto source = xfile::empty_image_source();
    ASSERT_TRUE(source.image());
    const auto& image = **source.image();
    EXPECT_EQ(image.format, rizu::ImageFormat::Png);
    ASSERT_EQ(image.bytes.size(), 29u);
    EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.begin() + 16), "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv);
    EXPECT_EQ(xfile::guess_image_format(image.bytes), "Png");
}

} // namespace image_source_test
