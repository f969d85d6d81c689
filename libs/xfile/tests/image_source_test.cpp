/*
 * Follows an address on its way to image bytes, and tests the check that binds a path to a folder.
 * file_address_path undoes the escapes of a file address, and file_in_folder then judges the
 * decoded path; this order matters, as escapes can hide ".." or a zero byte. read_image_file
 * applies the size limit and tells the format by content, while read_image_source starts from the
 * address and leaves what is no file address as a resource. Many cases compare whole error
 * messages, so a change of wording shows up here.
 */
#include <gtest/gtest.h>

#include "xfile/checks.hpp"
#include "xfile/image_source.hpp"

#include "xfile/file_in_folder.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace image_source_test {

namespace {

// Not to be copied: each copy's destructor would remove the same folder.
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

// Makes the parent folders as needed. The unnamed stream closes at the end of its statement, so
// the file is complete when its path is returned.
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
// Just the signature and the header chunk without its checksum, 29 bytes in all; there are no
// pixels, as the format is told from the leading bytes. The sv suffix keeps the zeros.
constexpr auto png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0"sv;
constexpr auto gif = "GIF89a\1\0\1\0\0\0\0;"sv;
constexpr auto pnm = "P6\n1 1\n255\n\0\0\0"sv;

} // namespace

TEST(ImageSource, FileAddressesAreReadAndToldByContent)
{
    TempDir dir;
    // The first row has a space in its path, to take an escape through decoding. The last holds
    // PNG bytes under a .jpg name and must still be told as PNG.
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
    // PNM is recognised but not supported, which gives another message than the plain text below,
    // whose format is not recognised at all.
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

TEST(ImageSource, OnlyAFileOfAnImageFormatWithinTheLimitIsReadWhole)
{
    TempDir dir;
    const auto small = write(dir.path() / "a.png", png);
    // The limit is inclusive: 29 bytes pass with a limit of 29, and the same file is refused
    // further down with 28.
    auto read = xfile::read_image_file(small, png.size());
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ((*read)->bytes.size(), png.size());

    // Sparse: measured, never read.
    const auto huge = write(dir.path() / "huge.png", png);
    // The 8 GiB file still begins as a valid PNG, so only its size can refuse it. The limit in the
    // message, 33554432, is 32 MiB.
    std::filesystem::resize_file(huge, std::uint64_t{8} << 30);
    EXPECT_EQ(xfile::read_image_file(huge, xfile::max_image_file_bytes).error().message(),
              fmt::format("cannot read {}: larger than 33554432 bytes", huge.string()));
    EXPECT_EQ(xfile::read_image_file(small, png.size() - 1).error().message(),
              fmt::format("cannot read {}: larger than {} bytes", small.string(), png.size() - 1));

    // Refused from its first bytes, though within the limit.
    const auto text = write(dir.path() / "notes.png", std::string(1000, 'x'));
    EXPECT_EQ(xfile::read_image_file(text, xfile::max_image_file_bytes).error().message(),
              "The image format could not be determined");
    // An empty file is within the limit too, but has no bytes to tell a format by.
    EXPECT_FALSE(xfile::read_image_file(write(dir.path() / "empty.png", ""), xfile::max_image_file_bytes));

    // A pipe would block an ordinary open for good.
    const auto pipe = dir.path() / "pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(xfile::read_image_file(pipe, xfile::max_image_file_bytes).error().message(),
              fmt::format("cannot read {}: not a regular file", pipe.string()));
}

TEST(FileInFolder, OnlyRegularFilesBelowTheFolderPass)
{
    TempDir dir;
    const auto folder = dir.path() / "files";
    const auto inside = write(folder / "sub" / "a.png", png);
    write(dir.path() / "secret.png", png);
    // Beside the folder, as deep as its files and deeper.
    write(dir.path() / "other" / "a.png", png);
    write(dir.path() / "other" / "x" / "y" / "a.png", png);
    std::filesystem::create_symlink(dir.path() / "secret.png", folder / "link.png");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    // The temporary folder may itself lie behind a symbolic link, so results are compared with the
    // resolved path. The row that goes through ".." has to come back in this form too.
    const auto canonical = std::filesystem::canonical(inside);
    // The message shows which rule refused the path. Whatever resolves to a place outside, or to
    // the folder itself, is "not an attachment", even if it is a regular file; a link is judged by
    // its target. What lies inside but is a folder or pipe is "not a regular file".
    struct Case {
        // The last row gives its length, 21, to keep the leading zero byte. Without it nothing
        // would be appended and the plain allowed path would be tested.
        std::filesystem::path path;
        const char* error; // none: passes
    } cases[] = {
        {inside, nullptr},
        {folder / "sub" / ".." / "sub" / "a.png", nullptr},
        {folder / ".." / "secret.png", "not an attachment"},
        {folder / ".." / "other" / "a.png", "not an attachment"},
        {folder / ".." / "other" / "x" / "y" / "a.png", "not an attachment"},
        {folder / "link.png", "not an attachment"},
        {folder / "sub", "not a regular file"},
        {folder / "pipe.png", "not a regular file"},
        {folder, "not an attachment"},
        {folder / "missing.png", "No such file or directory"},
        {inside.string() + std::string("\0/../../../secret.png", 21), "not an attachment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        auto checked = xfile::file_in_folder(c.path, folder);
        if (!c.error) {
            ASSERT_TRUE(checked) << checked.error().to_string();
            EXPECT_EQ(*checked, canonical);
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().message(), c.error);
        }
    }
}

TEST(FileAddressPath, EveryEscapeIsDecodedAndOthersStayAsTheyAre)
{
    using namespace std::string_literals;
    struct Case {
        std::string_view address;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///d/my%20file.png", "/d/my file.png"},
        {"file:///d/caf%C3%A9.png", "/d/caf\u00e9.png"},
        {"file:///d/caf%c3%a9.png", "/d/caf\u00e9.png"},
        {"file:///d/a%23b.png", "/d/a#b.png"},
        {"file:///d/100%25.png", "/d/100%.png"},
        {"file:///d/100%2520.png", "/d/100%20.png"},
        {"file:///d/%zz%2%", "/d/%zz%2%"},
        {"file:///d/file://x.png", "/d/file://x.png"},
        {"file:///d/%2E%2E/x.png", "/d/../x.png"},
        {"file:///d/x%00.png", "/d/x\0.png"s},
        {"https://e.com/a%20b.png", std::nullopt},
        {"/d/a%20b.png", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(xfile::file_address_path(c.address), c.path);
    }
}

TEST(FileAddressPath, DecodedPathsStayBoundToTheFolder)
{
    TempDir dir;
    const auto folder = dir.path() / "files";
    const auto inside = write(folder / "a.png", png);
    write(dir.path() / "secret.png", png);
    const std::string root = "file://" + folder.string();
    // "%61" is "a", so this names the allowed file and passes.
    EXPECT_TRUE(xfile::file_in_folder(*xfile::file_address_path(root + "/%61.png"), folder));
    // The first address decodes to "files/../secret.png", outside the folder. The other two hold a
    // zero byte, at which a C string would end, leaving the allowed a.png; they have to be refused
    // all the same.
    for (const std::string& address : {root + "/%2E%2E/secret.png", root + "/a.png%00/../../secret.png",
                                       root + "/a.png%00"}) {
        SCOPED_TRACE(address);
        auto checked = xfile::file_in_folder(*xfile::file_address_path(address), folder);
        ASSERT_FALSE(checked) << checked->string();
        EXPECT_EQ(checked.error().message(), "not an attachment");
    }
}

TEST(ImageSource, OtherAddressesAreLeftToTheFramework)
{
    // A web address comes back as a resource that still holds the address, and a plain relative
    // name as an embedded one.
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
    // 8 bytes of signature, 4 of length, 4 of chunk type and 13 of header data make 29.
    ASSERT_EQ(image.bytes.size(), 29u);
    EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.begin() + 16), "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv);
    EXPECT_EQ(xfile::guess_image_format(image.bytes), "Png");
}

} // namespace image_source_test
