/*
 * Turns the answer of a file dialog into the attachment list of the message being written. The
 * dialog's task is awaited in a coroutine, which has a background worker read the start of each
 * file, sorts the files into kept, unsupported and too large, and then replaces the list in one
 * update on the app. A cancelled dialog, too many files or a failed read leaves the list as it
 * was. The type is judged by content, never by the file's extension.
 */
#include "vovud-ai-chat/chat_window/composer/attachment_section.hpp"

#include <variant>

#include <fmt/format.h>

#include "vovud-ai-chat/chat_window/shared/detach_logging_errors.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"
#include "xfile/checks.hpp"
#include "xfile/regular_file.hpp"
#include "xlog/log.hpp"
#include "xstd/utf8.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input::attachment_section {

namespace attachment_detail {

constexpr std::string_view compute_target = "vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input::"
                                            "attachment_section::xcomponents::xcompute_file_path_vec_entity";

// The bytes stay empty for a file that is not regular or is too large, so those two cases must be
// checked before the bytes are judged.
struct Head {
    std::vector<std::uint8_t> bytes;
    // The file goes on past what was read.
    bool truncated = false;
    // A FIFO, a device or a folder is never read.
    bool regular = true;
    std::uint64_t size = 0;
};

xstd::Result<Head> read_head(const std::filesystem::path& path)
{
    auto file = XSTD_TRY(xfile::RegularFile::open(path));
    Head head;
    head.regular = file.is_regular();
    head.size = file.size();
    // Returns before any read. A file of exactly the limit is still accepted.
    if (!head.regular || head.size > xmodels::max_attachment_bytes)
        return head;
    // One byte more than needed is asked for, to learn whether the file goes on. With a limit of
    // 1024, a read of 1025 means truncated and the extra byte is dropped again; a read of exactly
    // 1024 is the whole file.
    head.bytes.resize(sniff_bytes + 1);
    const std::size_t filled = XSTD_TRY(file.read(head.bytes));
    head.truncated = filled > sniff_bytes;
    head.bytes.resize(std::min(filled, sniff_bytes));
    return head;
}

// A file that could not be read, and why.
struct Unreadable {
    std::filesystem::path path;
    xstd::Error error;
};

// Runs on a worker: a file on a slow or hung mount must not stop the window.
// The first file that cannot be read ends the reading.
rizu::Task<std::variant<std::vector<Head>, Unreadable>> read_heads(std::vector<std::filesystem::path> paths)
{
    std::vector<Head> heads;
    for (const auto& path : paths) {
        auto head = read_head(path);
        if (!head)
            co_return Unreadable{path, std::move(head.error())};
        // One head for each path in the same order; the caller pairs them by index.
        heads.push_back(std::move(*head));
    }
    co_return heads;
}

// "Unable to read "mem": Input/output error": the file's name and the
// system's reason, without the path the log keeps.
std::string unreadable_toast(const Unreadable& file)
{
    const std::string name = file.path.filename().string();
    std::string_view reason = file.error.message();
    const std::string path = file.path.string();
    for (std::string_view lead : {"cannot open ", "cannot read "}) {
        // For "cannot open /a/mem: Input/output error" the lead, the path and the two characters
        // ": " are cut, leaving "Input/output error". A message of another form is shown whole.
        if (reason.starts_with(lead) && reason.substr(lead.size()).starts_with(path + ": ")) {
            reason.remove_prefix(lead.size() + path.size() + 2);
            break;
        }
    }
    return fmt::format("Unable to read \"{}\": {}", xstd::is_utf8(name) ? name : std::string("the file"), reason);
}

// A long text file cut after 1024 bytes may end inside a character; the
// cut character is not a fault of the file.
std::span<const std::uint8_t> without_cut_character(std::span<const std::uint8_t> bytes)
{
    std::size_t back = 0;
    // Steps back over continuation bytes, at most three because a UTF-8 character has at most four
    // bytes.
    while (back < 3 && back < bytes.size() && (bytes[bytes.size() - 1 - back] & 0xC0) == 0x80)
        ++back;
    // For "a" followed by E2 82, one step back finds the lead byte E2 and only "a" is left. A
    // complete multibyte character at the end is dropped as well, which only shortens the sample
    // being judged; a sample ending in ASCII is returned whole.
    if (back < bytes.size() && bytes[bytes.size() - 1 - back] >= 0xC0)
        return bytes.first(bytes.size() - 1 - back);
    return bytes;
}

} // namespace attachment_detail

std::optional<ai::FileType> sniff_file_type(std::span<const std::uint8_t> head)
{
    // An accepted image without the PNG signature is taken as a JPEG.
    if (xfile::is_image_file(head))
        return head.size() >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G'
                   ? ai::FileType::Png
                   : ai::FileType::Jpg;
    if (xfile::is_pdf_file(head))
        return ai::FileType::Pdf;
    if (xfile::is_text_file(head))
        return ai::FileType::Txt;
    return std::nullopt;
}

rizu::Task<xstd::Result<void>> xcompute_file_path_vec_entity(rizu::AsyncApp cx,
                                                             rizu::Task<rizu::PathsPromptResult> prompt,
                                                             rizu::Entity<xmodels::AIChatWindowState> state)
{
    using namespace attachment_detail;
    auto answer = co_await prompt;
    if (!answer)
        co_return std::unexpected(std::move(answer.error()));
    // The app may have gone while the dialog was open, so it is checked again after the wait.
    if (!cx.upgrade())
        co_return xstd::err("app was released");
    // No error and no paths means the dialog was dismissed, which counts as success.
    if (!*answer)
        co_return xstd::Result<void>{};
    const auto& paths = **answer;
    // Too large a selection is refused as a whole; it is not cut down to the first files.
    if (paths.size() > max_files) {
        XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
            xtoaster::show_toast("Please select 3 files only", state.read(app).toaster, app);
        }));
        co_return xstd::Result<void>{};
    }
    // The worker gets its own copy of the paths. The reference used here points into the answer,
    // which lives in this coroutine's frame across the wait.
    auto reading = cx.background_executor().spawn(read_heads(paths));
    auto read = co_await reading;
    if (auto* unreadable = std::get_if<Unreadable>(&read)) {
        // Said in a toast, and the list stays as it was; the log keeps the path.
        XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
            xtoaster::show_toast(unreadable_toast(*unreadable), state.read(app).toaster, app);
        }));
        co_return std::unexpected(std::move(unreadable->error));
    }
    auto* heads = std::get_if<std::vector<Head>>(&read);
    if (!cx.upgrade())
        co_return xstd::err("app was released");
    std::vector<xmodels::AttachedFile> kept;
    std::size_t refused = 0;
    std::size_t too_large = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& path = paths[i];
        const auto& head = (*heads)[i];
        if (!head.regular) {
            ++refused;
            continue;
        }
        if (head.size > xmodels::max_attachment_bytes) {
            ++too_large;
            continue;
        }
        std::span<const std::uint8_t> bytes(head.bytes);
        const bool image = xfile::is_image_file(bytes);
        const bool pdf = xfile::is_pdf_file(bytes);
        // Only a truncated sample is trimmed; a file read to its end is judged as it stands.
        const bool text = xfile::is_text_file(head.truncated ? without_cut_character(bytes) : bytes);
        XLOG_DEBUG(compute_target, "is_image_file={}, is_pdf_file={}, is_plain_text_file={}", image, pdf, text);
        std::optional<ai::FileType> type;
        // Image and PDF win over text when more than one check passes.
        if (image || pdf)
            type = sniff_file_type(bytes);
        else if (text)
            type = ai::FileType::Txt;
        if (!type) {
            ++refused;
            continue;
        }
        kept.push_back({rizu::SharedString(path.string()), *type});
    }
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        const auto& window = state.read(app);
        for (std::size_t i = 0; i < refused; ++i)
            xtoaster::show_toast("Please select supported files (jpg, png, pdf, plain text)", window.toaster, app);
        for (std::size_t i = 0; i < too_large; ++i)
            xtoaster::show_toast(too_large_toast, window.toaster, app);
        // The choice replaces the earlier list, so if every file was refused the list ends up
        // empty. Observers are notified once, after the last push.
        const auto list = window.transient_conversation.read(app).file_path_vec_entity;
        list.clear(app);
        for (auto& file : kept)
            list.push(app, std::move(file));
        list.notify(app);
    }));
    co_return xstd::Result<void>{};
}

void open_attachment_dialog(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                            std::source_location at)
{
    // The dialog names the action and the program (its window title here).
    auto prompt = app.platform().prompt_for_paths(rizu::PathPromptOptions{
        .files = true, .directories = false, .multiple = true, .prompt = std::string(attach_dialog_title)});
    // The task is detached, so this returns while the dialog is still open; errors are logged
    // under the caller's location.
    detach_logging_errors(
        app, app.foreground_executor().spawn(xcompute_file_path_vec_entity(app.to_async(), std::move(prompt), state), at),
        at);
}

void remove_attachment(rizu::App& app, const xmodels::VecEntity<xmodels::AttachedFile>& list, std::size_t index)
{
    // Observers are told only when something was really removed.
    if (list.remove(app, index))
        list.notify(app);
}

std::string chip_label(std::string_view path)
{
    std::string name = std::filesystem::path(path).filename().string();
    // A name that is not valid UTF-8 gives an empty label, which the caller must be ready for.
    if (!xstd::is_utf8(name))
        return {};
    return name;
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input::attachment_section
