/*
 * Runs the file writers on a temporary folder and compares the files they leave with the content
 * given. Each test makes its own Harness, whose run blocks until the task has ended and hands back
 * its result, so the tests read as straight code. The content alone decides the extension and the
 * type reported, and refused content has to leave the folder empty.
 */
#include <gtest/gtest.h>

#include <rizu-test/test_dispatcher.hpp>
#include <scheduler/platform_scheduler.hpp>

#include "xfile/file_writers.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace file_writers_test {

using namespace std::string_view_literals;

namespace {

// The destructor's body removes the folder before the members are destroyed, so runtime and
// scheduler outlive it.
struct Harness {
    xruntime::Runtime runtime{1};
    rizu::PlatformScheduler scheduler{std::make_shared<rizu_test::TestDispatcher>()};
    std::filesystem::path dir;

    Harness()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a string that can
        // be changed.
        std::string pattern = (std::filesystem::temp_directory_path() / "xfile-writers-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    ~Harness() { std::filesystem::remove_all(dir); }

    template <typename T>
    T run(rizu::Task<T> task)
    {
        return std::move(*scheduler.block(std::move(task)));
    }
};

std::vector<std::uint8_t> bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The sv suffix keeps the zero bytes. Taken as a C string, the PNG would end after its first 8
// bytes.
constexpr auto png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90\x77\x53\xde"sv;
constexpr auto wav = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\1\0\1\0\x44\xac\0\0\x88\x58\1\0\2\0\x10\0data\0\0\0\0"sv;

} // namespace

TEST(FileWriters, ContentDecidesTheExtension)
{
    Harness h;
    struct Case {
        const char* name;
        std::string_view content;
        const char* extension;
        xfile::WrittenFileType type;
    } cases[] = {
        {"png", png, ".png", xfile::WrittenFileType::Png},
        {"pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n", ".pdf", xfile::WrittenFileType::Pdf},
        {"wav", wav, ".wav", xfile::WrittenFileType::Wav},
        {"text", "plain words, caf\xC3\xA9", ".txt", xfile::WrittenFileType::Txt},
    };
    for (const auto& c : cases) {
        // The path goes in without an extension and comes back with one: "text" becomes
        // "text.txt".
        auto written = h.run(xfile::write_bytes_file(h.runtime, h.dir / c.name, bytes(c.content)));
        ASSERT_TRUE(written) << c.name << ": " << written.error().to_string();
        EXPECT_EQ(written->path, h.dir / (std::string(c.name) + c.extension));
        EXPECT_EQ(written->file_type, c.type) << c.name;
        EXPECT_EQ(file_text(written->path), c.content) << c.name;
    }
}

TEST(FileWriters, OtherContentIsRefusedWithItsExtension)
{
    Harness h;
    // The message names the format when it is recognised, as here; the bytes further down match
    // none and are called "bin".
    auto gif = h.run(xfile::write_bytes_file(h.runtime, h.dir / "g", bytes("GIF89a\1\0\1\0\x80\0\0\xff\xff\xff\0\0\0;"sv)));
    ASSERT_FALSE(gif);
    EXPECT_EQ(gif.error().message(), "Unsupported file format: gif");
    auto binary = h.run(xfile::write_bytes_file(h.runtime, h.dir / "b", {0xff, 0xfe, 0x00, 0x81, 0x93}));
    ASSERT_FALSE(binary);
    EXPECT_EQ(binary.error().message(), "Unsupported file format: bin");
    EXPECT_TRUE(std::filesystem::is_empty(h.dir)) << "nothing is written for refused content";
}

TEST(FileWriters, Base64FileHoldsTheDecodedBytesAndBadTextFails)
{
    Harness h;
    auto written = h.run(xfile::write_base64_file(h.runtime, h.dir / "t", "aGVsbG8="));
    ASSERT_TRUE(written);
    EXPECT_EQ(file_text(written->path), "hello");
    // In "aGl=" the "l" stands for 37, or 100101 in bits. Only its first four bits belong to the
    // second byte, and the 01 left over should be zero; "aGk=" would be the proper form.
    EXPECT_FALSE(h.run(xfile::write_base64_file(h.runtime, h.dir / "u", "aGl=")));
}

TEST(FileWriters, CopyFileCopiesTheBytes)
{
    Harness h;
    // The unnamed stream is destroyed at the end of the statement, so "abc" is in the file before
    // the copy starts.
    std::ofstream(h.dir / "a.bin", std::ios::binary) << "abc";
    ASSERT_TRUE(h.run(xfile::copy_file(h.runtime, h.dir / "a.bin", h.dir / "b.bin")));
    EXPECT_EQ(file_text(h.dir / "b.bin"), "abc");
    EXPECT_FALSE(h.run(xfile::copy_file(h.runtime, h.dir / "missing", h.dir / "c.bin")));
}

} // namespace file_writers_test
