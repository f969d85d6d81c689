/*
 * Feeds ready-made file dialog answers to the attachment picker and checks which files end up in
 * the list and which notices are given. A test writes real files into a temporary directory and
 * passes their paths to pick(), which runs the computation on the foreground executor until the
 * dispatcher parks. names(), toasts() and count_of_last() then read the outcome from the window
 * state. That state lives as long as the test, so later picks build on what earlier ones left.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "fifo_release.hpp"
#include "rizu-test/test_platform.hpp"
#include "store_fixture.hpp"
#include "vovud-ai-chat/chat_window/composer/attachment_section.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat {
namespace {

namespace fs = std::filesystem;
namespace attachments = ai_chat_window::xcomponents::xconversation_input::attachment_section;
using rizu::App;
using xmodels::AIChatWindowState;

// One app and one window state per test, with no window opened: the entities are read directly.
class Attachments : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app->update([&](App& app) {
            m_state = app.new_entity<AIChatWindowState>([&] { return AIChatWindowState::create(app); });
        });
    }

    fs::path file(const std::string& name, const std::string& bytes)
    {
        auto path = m_dir.path() / name;
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is used; binary mode keeps them unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Runs the computation on a dialog that answered `answer`.
    xstd::Result<void> pick(rizu::PathsPromptResult answer)
    {
        // Stays empty if the computation never finishes, which tells a hang from an error result.
        std::optional<xstd::Result<void>> out;
        m_app->update([&](App& app) {
            auto task = attachments::xcompute_file_path_vec_entity(
                app.to_async(), rizu::Task<rizu::PathsPromptResult>::ready(std::move(answer)), *m_state);
            // The detached coroutine writes into this call's local `out`, so it has to finish
            // before pick() returns.
            app.foreground_executor().spawn(finish(std::move(task), out)).detach();
        });
        m_platform->test_dispatcher()->run_until_parked();
        EXPECT_TRUE(out.has_value());
        // An empty `out` has already failed the expectation above; the default result only avoids
        // reading an empty optional.
        return out ? std::move(*out) : xstd::Result<void>{};
    }
    // A function with parameters, not a capturing lambda: the coroutine frame holds the task
    // itself, while a lambda's captures would die with the lambda.
    static rizu::Task<void> finish(rizu::Task<xstd::Result<void>> task, std::optional<xstd::Result<void>>& out)
    {
        out = co_await task;
    }

    std::vector<std::string> names()
    {
        return m_app->update([&](App& app) {
            std::vector<std::string> out;
            for (const auto& f : m_state->read(app).transient_conversation.read(app).file_path_vec_entity.read(app))
                out.push_back(fs::path(f.read(app).path.str()).filename().string());
            return out;
        });
    }
    std::vector<std::string> toasts()
    {
        return m_app->update([&](App& app) { return xtoaster::toast_texts(m_state->read(app).toaster, app); });
    }
    // How often the newest toast's notice was given.
    std::size_t count_of_last()
    {
        return m_app->update([&](App& app) {
            const auto& list = app.read(m_state->read(app).toaster.read(app).toasts()).toasts;
            return list.empty() ? 0 : app.read(list.back()).count();
        });
    }

    testing::TempDir m_dir;
    // Declaration order matters: App::create takes the platform, and m_state, declared last, is
    // destroyed before the app.
    std::shared_ptr<rizu_test::TestPlatform> m_platform = std::make_shared<rizu_test::TestPlatform>();
    std::shared_ptr<App> m_app = App::create(m_platform);
    std::optional<rizu::Entity<AIChatWindowState>> m_state;
};

// The explicit length keeps the NUL bytes inside the literal; built from the bare literal, the
// string would end at the first one, after 8 of the 16 bytes.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\0');
const std::string jpeg_bytes = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(64, '\0');
const std::string pdf_bytes = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";

TEST_F(Attachments, ContentDecidesTheType_NamesDoNot)
{
    auto png = file("picture.txt", png_bytes);
    auto text = file("notes.png", "plain text");
    auto empty = file("empty", "");
    ASSERT_TRUE(pick(std::vector<fs::path>{png, text, empty}));
    EXPECT_EQ(names(), (std::vector<std::string>{"picture.txt", "notes.png", "empty"}));
    EXPECT_TRUE(toasts().empty());
    m_app->update([&](App& app) {
        const auto& list = m_state->read(app).transient_conversation.read(app).file_path_vec_entity.read(app);
        EXPECT_EQ(list[0].read(app).file_type, ai::FileType::Png);
        EXPECT_EQ(list[1].read(app).file_type, ai::FileType::Txt);
    });

    struct Case {
        std::string bytes;
        std::optional<ai::FileType> type;
    };
    // Bytes that match no known signature count as text if they are valid UTF-8. So the empty
    // input and the four control bytes, NUL included, are Txt, while the 0xFF in "bad", a byte
    // UTF-8 never uses, leaves no type at all.
    const Case cases[] = {
        {png_bytes, ai::FileType::Png},
        {jpeg_bytes, ai::FileType::Jpg},
        {pdf_bytes, ai::FileType::Pdf},
        {"héllo", ai::FileType::Txt},
        {"", ai::FileType::Txt},
        {"bad \xFF utf-8", std::nullopt},
        {std::string("\0\x01\x02\x03", 4), ai::FileType::Txt},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(attachments::sniff_file_type(bytes), c.type) << c.bytes;
    }
}

TEST_F(Attachments, UnsupportedFilesAreToastedOnceEach_TheRestReplaceTheList)
{
    auto first = file("first.pdf", pdf_bytes);
    ASSERT_TRUE(pick(std::vector<fs::path>{first}));
    EXPECT_EQ(names(), (std::vector<std::string>{"first.pdf"}));

    auto a = file("a.jpg", jpeg_bytes);
    // The leading 0xFF is neither valid UTF-8 nor the start of a supported signature here.
    auto bad = file("bad.bin", "\xFF\xFE\x00binary");
    auto b = file("b.txt", "b");
    ASSERT_TRUE(pick(std::vector<fs::path>{a, bad, b}));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.txt"}));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Please select supported files (jpg, png, pdf, plain text)"}));

    // Only unsupported files: the list ends empty, the same notice counted
    // once per file on its toast.
    ASSERT_TRUE(pick(std::vector<fs::path>{bad, bad}));
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(toasts().size(), 1u);
    // One from the pick before plus two from this one: the same path chosen twice is counted
    // twice.
    EXPECT_EQ(count_of_last(), 3u);
}

TEST_F(Attachments, RefusalsLeaveTheListAsItWas)
{
    auto a = file("a.txt", "a");
    ASSERT_TRUE(pick(std::vector<fs::path>{a}));

    // Four files.
    ASSERT_TRUE(pick(std::vector<fs::path>{a, a, a, a}));
    // The limit counts entries, not distinct files, and going over it is no error: the pick
    // succeeds and only the toast tells.
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Please select 3 files only"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt"}));
    // Exactly three are fine.
    ASSERT_TRUE(pick(std::vector<fs::path>{a, a, a}));
    EXPECT_EQ(names().size(), 3u);

    // Cancelled or a failed dialog: nothing changes, nothing is said.
    ASSERT_TRUE(pick(std::optional<std::vector<fs::path>>()));
    // Cancelling is an empty optional in a successful answer, while a failed dialog is an error
    // handed on to the caller. The one toast left is that of the four files.
    EXPECT_FALSE(pick(xstd::err("the file dialog failed with exit code 2")));
    EXPECT_EQ(toasts().size(), 1u);

    // A file that cannot be read: a toast says which and why (the log keeps
    // the path), and the list stays as it was.
    auto loop = m_dir.path() / "loop.txt";
    fs::create_symlink(loop, loop);
    struct Case {
        fs::path path;
        std::string toast;
    };
    // The first two fail on opening. /proc/self/mem opens, but reading at offset 0 fails because
    // that address is not mapped, which covers an error that comes only with the read.
    const Case cases[] = {
        {m_dir.path() / "missing.txt", "Unable to read \"missing.txt\": No such file or directory"},
        {loop, "Unable to read \"loop.txt\": Too many levels of symbolic links"},
        {"/proc/self/mem", "Unable to read \"mem\": Input/output error"},
    };
    for (const auto& c : cases) {
        // The readable file comes first, yet it does not replace the list: one unreadable file
        // drops the whole pick.
        auto unreadable = pick(std::vector<fs::path>{a, c.path});
        ASSERT_FALSE(unreadable) << c.path;
        EXPECT_NE(unreadable.error().message().find(c.path.string()), std::string::npos);
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(names().size(), 3u);
    }
}

TEST_F(Attachments, ALongUtf8FileCutInsideACharacterIsStillText)
{
    // 1023 ASCII bytes then a two-byte character across the 1024-byte cut.
    auto long_text = file("long.txt", std::string(1023, 'a') + "é and more");
    // The first 1024 bytes end in 0xC3, the first half of "é"; a strict UTF-8 check of that prefix
    // alone would reject the file.
    ASSERT_TRUE(pick(std::vector<fs::path>{long_text}));
    EXPECT_EQ(names(), (std::vector<std::string>{"long.txt"}));
    EXPECT_TRUE(toasts().empty());
}

TEST_F(Attachments, AFifoIsRefusedWithoutWaitingForAWriter)
{
    auto fifo = m_dir.path() / "pipe.txt";
    // A plain open of a FIFO for reading blocks until some process opens it for writing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto text = file("a.txt", "a");
    testing::FifoRelease release(fifo, std::chrono::seconds(20));
    ASSERT_TRUE(pick(std::vector<fs::path>{fifo, text}));
    EXPECT_FALSE(release.stop()) << "opening the FIFO waited for a writer";
    // The FIFO counts as an unsupported file, not as a read error, so the rest of the pick is
    // still taken.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt"}));
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Please select supported files (jpg, png, pdf, plain text)"}));
}

TEST_F(Attachments, AFileOverTheLimitIsRefusedWithAToast_NothingIsCopied)
{
    // Sparse: the sizes cost no disk.
    auto huge = file("huge.txt", "text");
    // Growing a file fills it with NUL bytes, which still pass as text, so only the size can be
    // the reason for a refusal.
    fs::resize_file(huge, 2ull * 1024 * 1024 * 1024);
    auto over = file("over.txt", "text");
    // One byte past the limit is refused; a file of exactly the limit is accepted.
    fs::resize_file(over, xmodels::max_attachment_bytes + 1);
    auto at_limit = file("limit.txt", "text");
    fs::resize_file(at_limit, xmodels::max_attachment_bytes);
    ASSERT_TRUE(pick(std::vector<fs::path>{huge, over, at_limit}));
    EXPECT_EQ(names(), (std::vector<std::string>{"limit.txt"}));
    EXPECT_EQ(toasts(), (std::vector<std::string>{std::string(attachments::too_large_toast)}));
    EXPECT_EQ(count_of_last(), 2u) << "one toast, counted twice";
    EXPECT_EQ(attachments::too_large_toast, "Please select files up to 32 MB");
    // Counted after the pick, so a copy placed anywhere under this directory would raise the
    // number.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(m_dir.path()))
        ++entries;
    EXPECT_EQ(entries, 3u) << "only the chosen files";
}

TEST_F(Attachments, RemovingAChipTakesItsIndex_AStaleIndexDoesNothing)
{
    auto a = file("a.txt", "a");
    auto b = file("b.txt", "b");
    auto c = file("c.txt", "c");
    ASSERT_TRUE(pick(std::vector<fs::path>{a, b, c}));
    std::vector<std::size_t> removed;
    auto list = m_app->update(
        [&](App& app) { return m_state->read(app).transient_conversation.read(app).file_path_vec_entity; });
    auto subscription = m_app->update([&](App& app) {
        return app.subscribe<xmodels::VecEntityRemoved>(
            list.entity, [&](const auto&, const xmodels::VecEntityRemoved& e, App&) { removed.push_back(e.index); });
    });
    // Indices shift after a removal: with a.txt gone, index 1 means c.txt, not b.txt.
    m_app->update([&](App& app) { attachments::remove_attachment(app, list, 0); });
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt", "c.txt"}));
    m_app->update([&](App& app) { attachments::remove_attachment(app, list, 1); });
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt"}));
    // A chip drawn when the list had three entries.
    m_app->update([&](App& app) { attachments::remove_attachment(app, list, 2); });
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt"}));
    // Three calls but two events: the index past the end removes nothing and reports nothing.
    EXPECT_EQ(removed, (std::vector<std::size_t>{0, 1}));

    EXPECT_EQ(attachments::chip_label("/tmp/x/report.pdf"), "report.pdf");
    // A trailing slash leaves no file name, and a name that is not valid UTF-8 gives an empty
    // label too.
    EXPECT_EQ(attachments::chip_label("/tmp/x/"), "");
    EXPECT_EQ(attachments::chip_label("/tmp/bad\xFFname"), "");
}

} // namespace
} // namespace vovud_ai_chat
