#include "detect_mime.hpp"

#include <magic.h>

#include <mutex>

#include <xlog/log.hpp>
#include <xstd/shared_library.hpp>

namespace xfile::detail {

namespace {

// libmagic is opened with the first detection: most runs never detect a type.
struct MagicCalls {
    decltype(&::magic_open) open = nullptr;
    decltype(&::magic_load) load = nullptr;
    decltype(&::magic_close) close = nullptr;
    decltype(&::magic_buffer) buffer = nullptr;
};

xstd::Result<MagicCalls> load_magic()
{
    auto library = XSTD_TRY(xstd::SharedLibrary::open({"libmagic.so.1", "libmagic.so"}));
    return MagicCalls{
        XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, magic_open)),
        XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, magic_load)),
        XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, magic_close)),
        XSTD_TRY(XSTD_LIBRARY_FUNCTION(library, magic_buffer)),
    };
}

// A magic cookie is not thread-safe, and loading its database is slow: one
// cookie for the process, used under a lock.
struct Detector {
    std::mutex mutex;
    MagicCalls magic;
    magic_t cookie = nullptr;

    explicit Detector(int verdict)
    {
        auto loaded = load_magic();
        if (!loaded) {
            // Every type then reads as unknown.
            XLOG_ERROR("xfile::detect_mime", "{}", loaded.error().to_string());
            return;
        }
        magic = *loaded;
        cookie = magic.open(verdict | MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_ELF);
        if (cookie && magic.load(cookie, nullptr) != 0) {
            magic.close(cookie);
            cookie = nullptr;
        }
    }
    ~Detector()
    {
        if (cookie)
            magic.close(cookie);
    }
};

} // namespace

std::string detect_mime(std::span<const std::uint8_t> bytes)
{
    static Detector detector(MAGIC_MIME_TYPE);
    std::lock_guard lock(detector.mutex);
    const char* verdict = detector.cookie ? detector.magic.buffer(detector.cookie, bytes.data(), bytes.size()) : nullptr;
    return verdict ? verdict : "application/octet-stream";
}

std::string detect_extension(std::span<const std::uint8_t> bytes)
{
    static Detector detector(MAGIC_EXTENSION);
    std::lock_guard lock(detector.mutex);
    const char* verdict = detector.cookie ? detector.magic.buffer(detector.cookie, bytes.data(), bytes.size()) : nullptr;
    // "jpeg/jpg/jpe/jfif": the first is the usual one; "???" when unknown.
    std::string_view list = verdict ? verdict : "???";
    std::string_view first = list.substr(0, list.find('/'));
    if (first.empty() || first == "???")
        return "bin";
    return std::string(first);
}

} // namespace xfile::detail
