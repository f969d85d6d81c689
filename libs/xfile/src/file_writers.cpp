/*
 * Copies files, and writes bytes under an extension chosen from their content. Raw bytes and
 * decoded Base64 share one coroutine, which picks the kind, builds the final name and then hands
 * the write to the runtime's blocking pool. Failures travel back as error results through the
 * awaited task.
 */
#include "xfile/file_writers.hpp"

#include <fstream>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "detect_mime.hpp"
#include "xstd/text.hpp"
#include "xstd/encoding.hpp"

namespace xfile {

namespace {

// Enough for every signature the detector looks at in these formats.
constexpr std::size_t detection_window = 36870;

// The extension has no dot and views a string literal, so it stays valid after the bytes are moved
// away.
struct Kind {
    WrittenFileType type;
    std::string_view extension;
};

// Binary kinds are tested before text because a PDF can consist wholly of valid UTF-8 and would
// otherwise become "txt".
xstd::Result<Kind> kind_of(std::span<const std::uint8_t> bytes)
{
    // The minimum keeps the span in range: 100 bytes are passed whole, 50000 are cut to 36870. The
    // text test below still reads everything, so an invalid byte past the window is noticed.
    auto head = bytes.first(std::min(bytes.size(), detection_window));
    auto mime = detail::detect_mime(head);
    if (mime == "application/pdf")
        return Kind{WrittenFileType::Pdf, "pdf"};
    if (mime == "image/jpeg")
        return Kind{WrittenFileType::Jpg, "jpg"};
    if (mime == "audio/x-wav" || mime == "audio/wav" || mime == "audio/vnd.wave")
        return Kind{WrittenFileType::Wav, "wav"};
    if (mime == "image/png")
        return Kind{WrittenFileType::Png, "png"};
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (xstd::from_utf8_lossy(text) == text)
        return Kind{WrittenFileType::Txt, "txt"};
    return xstd::errf("Unsupported file format: {}", detail::detect_extension(head));
}

xstd::Result<void> write_all(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return xstd::errf("cannot create {}: {}", path.string(), std::error_code(errno, std::generic_category()).message());
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so an error such as a full disk may show only now; the stream is
    // therefore checked after it.
    out.close();
    if (!out)
        return xstd::errf("cannot write {}", path.string());
    return {};
}

// Builds the blocking call outside any co_await expression: g++ 12 mishandles
// temporaries with captures there.
rizu::Task<xstd::Result<void>> write_on_pool(const xruntime::Runtime& runtime, std::filesystem::path path,
                                             std::vector<std::uint8_t> bytes)
{
    return runtime.spawn_blocking(
        [path = std::move(path), bytes = std::move(bytes)] { return write_all(path, bytes); });
}

// Path and bytes are taken by value so that they live in the coroutine's frame. The runtime is
// only pointed to and must still exist when the write is started.
rizu::Task<xstd::Result<WrittenFile>> write_kind(const xruntime::Runtime* runtime, std::filesystem::path base,
                                                 std::vector<std::uint8_t> bytes)
{
    auto kind = kind_of(bytes);
    if (!kind)
        co_return std::unexpected(std::move(kind).error());
    WrittenFile file;
    file.file_type = kind->type;
    file.path = std::move(base);
    // Appends to the name instead of replacing an extension: "report.v2" becomes "report.v2.pdf",
    // not "report.pdf".
    file.path += fmt::format(".{}", kind->extension);
    auto write = write_on_pool(*runtime, file.path, std::move(bytes));
    auto written = co_await write;
    if (!written)
        co_return std::unexpected(std::move(written).error());
    co_return file;
}

} // namespace

rizu::Task<xstd::Result<void>> copy_file(const xruntime::Runtime& runtime, std::filesystem::path from,
                                         std::filesystem::path to)
{
    return runtime.spawn_blocking([from = std::move(from), to = std::move(to)]() -> xstd::Result<void> {
        std::error_code ec;
        // Without this option an existing destination would be an error.
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            return xstd::errf("cannot copy {} to {}: {}", from.string(), to.string(), ec.message());
        return {};
    });
}

rizu::Task<xstd::Result<WrittenFile>> write_bytes_file(const xruntime::Runtime& runtime,
                                                       std::filesystem::path path_without_extension,
                                                       std::vector<std::uint8_t> bytes)
{
    return write_kind(&runtime, std::move(path_without_extension), std::move(bytes));
}

rizu::Task<xstd::Result<WrittenFile>> write_base64_file(const xruntime::Runtime& runtime,
                                                        std::filesystem::path path_without_extension,
                                                        std::string_view base64)
{
    // This is a plain function, not a coroutine, so decoding finishes before it returns and the
    // text need only live for the call. A decoding error comes back as an already finished task,
    // and no file is touched.
    auto bytes = xstd::base64_decode(base64);
    if (!bytes)
        return rizu::Task<xstd::Result<WrittenFile>>::ready(std::unexpected(std::move(bytes).error()));
    return write_kind(&runtime, std::move(path_without_extension), std::move(*bytes));
}

} // namespace xfile
