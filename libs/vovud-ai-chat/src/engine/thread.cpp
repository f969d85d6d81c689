/*
 * Turns a user's text, links and attachments into one ai::Content, and applies changes to threads.
 * compute_user_content starts fetch_page for the links and copy_attachment for the files on the
 * runtime, then joins their results into parts. set_message_content touches entities in memory and
 * writes nothing to the store; the two update functions do the reverse and hand a row write to
 * xdb::write_row under a key made from the thread id.
 */
#include "vovud-ai-chat/engine/thread.hpp"

#include <fmt/format.h>

#include "../providers/files.hpp"
#include "http-client/http_body.hpp"
#include "services.hpp"
#include "vovud-ai-chat/store/ordered_writes.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xfile/checks.hpp"
#include "xfile/regular_file.hpp"
#include "xlog/log.hpp"
#include "xstd/uuid.hpp"

namespace vovud_ai_chat::xerod::thread {

namespace fs = std::filesystem;
namespace files = xai::files;

namespace {

constexpr std::string_view thread_log = "vovud_ai_chat::xerod::thread::compute_user_content";
// Pages go into the request whole: a larger one is left out.
constexpr std::size_t max_page_bytes = 5 * 1024 * 1024;

// A page's body as text; an error status makes the page an error, not
// content. A body that breaks off keeps what arrived.
rizu::Task<xstd::Result<ai::Link>> fetch_page(std::shared_ptr<http_client::HttpClient> client, rizu::SharedString url)
{
    XLOG_DEBUG(thread_log, "url={}", url);
    auto awaited_1 = client->get(url.view(), http_client::HttpBody(), true);
    auto response = co_await awaited_1;
    if (!response)
        co_return std::unexpected(std::move(response.error()).context(fmt::format("Unable to fetch {}", url)));
    if (response->status >= 400)
        co_return xstd::errf("Unable to fetch {}: HTTP status {}", url, response->status);
    std::string body;
    std::array<std::uint8_t, 8192> buffer{};
    for (;;) {
        auto awaited_2 = response->body.read(buffer);
        auto n = co_await awaited_2;
        if (!n || *n == 0)
            break;
        // The subtraction cannot wrap, since body grows only after this check and so stays within
        // the limit. With 5,240,000 of the 5,242,880 bytes read, a chunk of 2,880 still fits and
        // one of 2,881 fails the whole page.
        if (*n > max_page_bytes - body.size())
            co_return xstd::errf("Unable to fetch {}: the page is larger than {} bytes", url, max_page_bytes);
        body.append(reinterpret_cast<const char*>(buffer.data()), *n);
    }
    // A page that is not text is still a success: its link goes into the message with an empty
    // body, unlike an HTTP error, which drops the link.
    if (!xfile::is_text_file(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size())))
        body.clear();
    co_return ai::Link{url, rizu::SharedString(body)};
}

// Does blocking file work, so compute_user_content runs it through spawn_blocking. The copy gets a
// random name, which keeps two attachments called "notes.txt" apart in files_dir; the original
// name travels in the returned ai::File instead.
xstd::Result<ai::File> copy_attachment(const xmodels::AttachedFile& attachment, const fs::path& files_dir)
{
    const fs::path source(std::string(attachment.path.view()));
    const fs::path copy = files_dir / xstd::random_uuid_v4();
    std::error_code ec;
    fs::create_directories(files_dir, ec);
    // The file was judged when attached; it may have been replaced or grown since.
    if (auto copied = xfile::copy_regular_file(source, copy, xmodels::max_attachment_bytes); !copied)
        return xstd::errf("Unable to copy {}: {}", source.string(), copied.error().message());
    std::optional<rizu::SharedString> name;
    // A path that ends in a slash has no file name; the name then stays unset.
    if (source.has_filename())
        name = rizu::SharedString(source.filename().string());
    return ai::File{rizu::SharedString(copy.string()), std::move(name), attachment.file_type};
}

} // namespace

// The parts keep a fixed order: text, pages in link order, files in attachment order. The two
// kinds fail differently: a page that cannot be fetched is logged and left out, while an
// attachment that cannot be copied fails the whole call. If there are links but none can be
// fetched, the result is still a list of parts, holding the text alone.
rizu::Task<xstd::Result<ai::Content>> compute_user_content(rizu::SharedString text,
                                                           std::vector<xmodels::AttachedFile> attachments,
                                                           std::vector<rizu::SharedString> links,
                                                           std::shared_ptr<http_client::HttpClient> client,
                                                           std::shared_ptr<xruntime::Runtime> runtime,
                                                           fs::path files_dir)
{
    XLOG_DEBUG(thread_log, "compute_user_content");
    if (attachments.empty() && links.empty())
        co_return ai::Content(text);
    std::vector<ai::Part> parts;
    parts.emplace_back(ai::TextPart{text});

    // The fetches are all spawned before the first is awaited, so they can overlap; awaiting them
    // in list order keeps the parts in link order whichever page finishes first.
    std::vector<rizu::Task<xstd::Result<ai::Link>>> pages;
    for (const auto& link : links) {
        if (client)
            pages.push_back(runtime->spawn(fetch_page(client, link)));
        else
            XLOG_ERROR(thread_log, "no HTTP client to fetch {}", link);
    }
    for (auto& page : pages) {
        auto link = co_await page;
        if (link)
            parts.emplace_back(std::move(*link));
        else
            XLOG_ERROR(thread_log, "{}", link.error().to_string());
    }

    for (const auto& attachment : attachments) {
        // The closure holds its own copies of the attachment and the folder, as it runs outside
        // this coroutine. Files are copied one at a time.
        auto awaited_3 = runtime->spawn_blocking(
            [attachment, files_dir] { return copy_attachment(attachment, files_dir); });
        auto file = co_await awaited_3;
        if (!file)
            co_return std::unexpected(std::move(file.error()));
        parts.emplace_back(std::move(*file));
    }
    co_return ai::Content(std::move(parts));
}

// An empty content clears the message's content. An id that is not in the thread's list changes no
// message, though the thread's observers are notified all the same.
void set_message_content(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread, std::int64_t message_id,
                         const std::optional<ai::Content>& content)
{
    thread.update(app, [&](xmodels::Thread& t, rizu::Context<xmodels::Thread>& cx) {
        for (const auto& handle : t.message_vec_entity.read(app)) {
            if (handle.read(app).id != message_id)
                continue;
            handle.update(app, [&](xmodels::Message& m, rizu::Context<xmodels::Message>& mcx) {
                m.content = content;
                mcx.notify();
            });
        }
        cx.notify();
    });
}

void update_thread(rizu::App& app, const xmodels::Thread& snapshot, std::source_location at)
{
    // The row is taken from the snapshot here and copied into the closure, so later edits to the
    // thread do not alter this write. Thread 42 writes under the key "threads:42", the same key
    // update_thread_provider_id_model_id uses.
    xdb::thread::ThreadRow row{snapshot.id, snapshot.conversation_id, snapshot.settings()};
    XLOG_DEBUG("vovud_ai_chat::xerod::thread::update_thread", "update_thread, thread_id={}", snapshot.id);
    xdb::write_row(app, fmt::format("threads:{}", snapshot.id),
              [row](::xdb::Connection& c) { return xdb::thread::update_thread(c, row); }, at);
}

void update_thread_provider_id_model_id(rizu::App& app, std::int64_t thread_id, rizu::SharedString provider_id,
                                        rizu::SharedString model_id, std::source_location at)
{
    // The same columns as a settings write: one queue keeps them in order.
    xdb::write_row(app, fmt::format("threads:{}", thread_id),
              [=](::xdb::Connection& c) {
                  return xdb::thread::update_thread_provider_id_model_id(c, thread_id, provider_id, model_id);
              },
              at);
}

} // namespace vovud_ai_chat::xerod::thread
