#include "detect_mime.hpp"

#include <magic.h>

#include <mutex>

namespace xfile::detail {

namespace {

// A magic cookie is not thread-safe, and loading its database is slow: one
// cookie for the process, used under a lock.
struct Detector {
    std::mutex mutex;
    magic_t cookie = nullptr;

    explicit Detector(int verdict)
    {
        cookie = magic_open(verdict | MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_ELF);
        if (cookie && magic_load(cookie, nullptr) != 0) {
            magic_close(cookie);
            cookie = nullptr;
        }
    }
    ~Detector()
    {
        if (cookie)
            magic_close(cookie);
    }
};

} // namespace

std::string detect_mime(std::span<const std::uint8_t> bytes)
{
    static Detector detector(MAGIC_MIME_TYPE);
    std::lock_guard lock(detector.mutex);
    const char* verdict = detector.cookie ? magic_buffer(detector.cookie, bytes.data(), bytes.size()) : nullptr;
    return verdict ? verdict : "application/octet-stream";
}

std::string detect_extension(std::span<const std::uint8_t> bytes)
{
    static Detector detector(MAGIC_EXTENSION);
    std::lock_guard lock(detector.mutex);
    const char* verdict = detector.cookie ? magic_buffer(detector.cookie, bytes.data(), bytes.size()) : nullptr;
    // "jpeg/jpg/jpe/jfif": the first is the usual one; "???" when unknown.
    std::string_view list = verdict ? verdict : "???";
    std::string_view first = list.substr(0, list.find('/'));
    if (first.empty() || first == "???")
        return "bin";
    return std::string(first);
}

} // namespace xfile::detail
