/*
 * Exercises opening, reading, copying and replacing on real files, in a folder made and removed
 * anew for each test. The cases are those where a path is not what it seems: a pipe, a folder, a
 * sparse file, a file measured as empty, a file that grows while open. Besides the result, the
 * tests look at what a failure leaves behind, which should be neither a partial copy nor a
 * temporary file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

#include "xfile/regular_file.hpp"

namespace regular_file_test {

namespace fs = std::filesystem;

class RegularFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "xfile-regular-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A folder within the name, as in "folder/inside", must exist already: the stream makes none,
    // and its failure would go unnoticed here.
    fs::path file(const std::string& name, const std::string& bytes) const
    {
        auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path m_dir;
};

TEST_F(RegularFiles, AFifoOrAFolderOpensAtOnceAndIsNeverRead)
{
    const auto fifo = m_dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Off the test's thread, so that a regression fails instead of hanging.
    auto opening = std::async(std::launch::async, [&] { return xfile::RegularFile::open(fifo); });
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Opening the other end releases the thread that is still waiting. Without it the future's
        // destructor would wait for that thread, and the test would hang after all.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        FAIL() << "opening the FIFO waited for a writer";
    }
    auto opened = opening.get();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->is_regular());
    std::array<std::uint8_t, 4> buffer{};
    EXPECT_FALSE(opened->read(buffer));

    // The source is checked before the destination is opened, so no copy may appear, not even an
    // empty one.
    for (const auto& path : {fifo, m_dir}) {
        auto read = xfile::read_regular_file(path, 1024);
        ASSERT_FALSE(read) << path;
        EXPECT_EQ(read.error().message(), path.string() + " is not a regular file");
        EXPECT_FALSE(xfile::copy_regular_file(path, m_dir / "copy", 1024));
        EXPECT_FALSE(fs::exists(m_dir / "copy"));
    }
    auto missing = xfile::RegularFile::open(m_dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().message().starts_with("cannot open "));
}

TEST_F(RegularFiles, ReadsAndCopiesUpToTheLimit_ALargerFileLeavesNothing)
{
    const auto small = file("small", "hello");
    // The limit equals the file's size, so this also shows that the limit itself is allowed.
    auto read = xfile::read_regular_file(small, 5);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), "hello");
    ASSERT_TRUE(xfile::copy_regular_file(small, m_dir / "copy", 5));
    std::ifstream copied(m_dir / "copy", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "hello");

    // Sparse, so the size costs no disk.
    const auto big = file("big", "x");
    fs::resize_file(big, 2ull * 1024 * 1024 * 1024);
    const auto over = m_dir / "over";
    file("over", "x");
    // 65537 bytes, one more than the limit used below.
    fs::resize_file(over, 64 * 1024 + 1);
    // The copy made above has to go, or the checks below would find it and take it for a leftover.
    fs::remove(m_dir / "copy");
    for (const auto& path : {big, over}) {
        auto refused = xfile::read_regular_file(path, 64 * 1024);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message(), path.string() + " is larger than 65536 bytes");
        auto not_copied = xfile::copy_regular_file(path, m_dir / "copy", 64 * 1024);
        EXPECT_FALSE(not_copied);
        EXPECT_FALSE(fs::exists(m_dir / "copy"));
    }
}

// A file may hold more than its size said when it was chosen: it grew since,
// or the system cannot tell its size beforehand (/proc reports 0). Only the
// bytes read count against the limit, and a refused copy leaves nothing.
TEST_F(RegularFiles, BytesPastTheLimitAreRefusedWhateverTheMeasuredSize)
{
    const fs::path measured_empty = "/proc/self/status";
    auto opened = xfile::RegularFile::open(measured_empty);
    ASSERT_TRUE(opened && opened->is_regular());
    // A size of 0 passes the check made at opening, so the refusals below can only come from
    // counting the bytes read.
    ASSERT_EQ(opened->size(), 0u);
    auto read = xfile::read_regular_file(measured_empty, 16);
    ASSERT_FALSE(read) << read->size() << " bytes read";
    EXPECT_EQ(read.error().message(), "/proc/self/status is larger than 16 bytes");
    EXPECT_FALSE(xfile::copy_regular_file(measured_empty, m_dir / "copy", 16));
    EXPECT_FALSE(fs::exists(m_dir / "copy"));
}

// A replaced file holds the new bytes with the mode asked for; a replace that
// fails (a folder in the file's place) leaves what was there and no
// half-written file beside it.
TEST_F(RegularFiles, ReplacingWritesBesideThenRenames_AFailureLeavesNothingBehind)
{
    const auto path = file("settings", "old");
    const std::string bytes = "new content";
    const auto span = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // The second round replaces the first round's result, this time by way of the sync.
    for (const bool durable : {false, true}) {
        ASSERT_TRUE(xfile::replace_file(path, span, 0640, durable));
        auto read = xfile::read_regular_file(path, 64);
        ASSERT_TRUE(read);
        EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
        // 0640 is read and write for the owner and read for the group. The mode is set by fchmod,
        // which the process's umask does not touch, so an exact comparison holds.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    const auto folder = m_dir / "folder";
    fs::create_directory(folder);
    file("folder/inside", "kept");
    // This fails only at the rename, when the temporary file is already written and has to be
    // removed again. The call for the missing folder fails earlier, as no temporary file can be
    // made there.
    EXPECT_FALSE(xfile::replace_file(folder, span, 0644, false));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(xfile::replace_file(m_dir / "missing" / "file", span, 0644, false));
    // The iterator does not descend, so "folder/inside" is not counted; a temporary file left
    // behind would make the count 3.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir))
        ++entries;
    EXPECT_EQ(entries, 2u) << "only the file and the folder";
}

TEST_F(RegularFiles, ReadingGoesByWhatTheFileHolds_NotBySizeAtOpening)
{
    const auto path = file("growing", "abc");
    auto opened = xfile::RegularFile::open(path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->size(), 3u);
    // The unnamed stream writes out and closes at the end of the statement, so the file holds 3 +
    // 10 = 13 bytes before the read.
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(10, 'd');
    // Larger than the grown file, so that the read is ended by the end of the file and not by a
    // full buffer.
    std::array<std::uint8_t, 32> buffer{};
    auto got = opened->read(buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 13u);
}

} // namespace regular_file_test
