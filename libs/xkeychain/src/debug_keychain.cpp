// The development form of the keychain: a JSON file. Compiled apart from the
// rest of the library, so that only a program that makes one links it.

#include "debug_keychain_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "xkeychain/keychain.hpp"
#include "xlog/log.hpp"
#include "xstd/json/parse.hpp"

namespace xkeychain::detail {

namespace {

// Turns one JSON value into a credential: ["Bearer",[1,2,255]] gives the user name Bearer and
// three secret bytes. The first mismatch ends it with an error, so no partly read credential is
// returned.
xstd::Result<rizu::Credential> credential_of(const xstd::json::Value& value)
{
    if (!value.is_array() || value.as_array().size() != 2)
        return xstd::err("an entry is not a two-element array");
    const auto& user = value.as_array()[0];
    const auto& bytes = value.as_array()[1];
    if (!user.is_string() || !bytes.is_array())
        return xstd::err("an entry is not [user name, [bytes]]");
    rizu::Credential credential;
    credential.user_name = user.as_string();
    for (const auto& b : bytes.as_array()) {
        // The kind is tested first, so as_uint is called only on a UInt value. The range test has
        // to come before the narrowing below, since the cast would turn 256 into 0.
        if (b.kind() != xstd::json::Value::Kind::UInt || b.as_uint() > 255)
            return xstd::err("a secret byte is not a number from 0 to 255");
        credential.secret.push_back(static_cast<std::uint8_t>(b.as_uint()));
    }
    return credential;
}

std::string errno_text()
{
    return std::strerror(errno);
}

} // namespace

xstd::Result<CredentialMap> load(const std::filesystem::path& path)
{
    std::error_code ec;
    (void)std::filesystem::status(path, ec);
    // Only a missing file counts as an empty map. Other status errors are reported, or the next
    // save would replace a file that could not be looked at.
    if (ec == std::errc::no_such_file_or_directory)
        return CredentialMap{};
    if (ec)
        return xstd::errf("cannot open the keychain file {}: {}", path.string(), ec.message());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return xstd::errf("cannot open the keychain file {}: {}", path.string(), errno_text());
    std::stringstream text;
    // A file of zero length does not become an empty map: it reaches the parser as an empty
    // string.
    text << in.rdbuf();
    if (in.bad())
        return xstd::errf("cannot read the keychain file {}", path.string());

    auto parsed = xstd::json::parse(text.str());
    if (!parsed)
        return xstd::err(std::move(parsed).error().context(fmt::format("the keychain file {} is corrupt", path.string())));
    if (!parsed->is_object())
        return xstd::errf("the keychain file {} is corrupt: not a JSON object", path.string());
    CredentialMap map;
    for (const auto& [url, value] : parsed->as_object()) {
        auto credential = credential_of(value);
        if (!credential)
            return xstd::errf("the keychain file {} is corrupt: {}", path.string(), credential.error().message());
        // emplace does not replace, so a repeated url shows as false and is refused, rather than
        // one of its two credentials being dropped silently.
        if (!map.emplace(url, std::move(*credential)).second)
            return xstd::errf("the keychain file {} is corrupt: {} is given twice", path.string(), url);
    }
    return map;
}

// std::map iterates in key order, so equal maps give equal text. A single entry comes out as
// {"k#svc":["Bearer",[1,2,255]]}.
std::string serialize(const CredentialMap& map)
{
    auto object = xstd::json::Value::object();
    for (const auto& [url, credential] : map) {
        auto bytes = xstd::json::Value::array();
        for (auto b : credential.secret)
            bytes.push_back(xstd::json::Value(static_cast<std::uint64_t>(b)));
        auto entry = xstd::json::Value::array();
        entry.push_back(credential.user_name);
        entry.push_back(std::move(bytes));
        object.insert(url, std::move(entry));
    }
    return object.dump();
}

// The old file stays whole until the rename at the end; a failure on the way removes the temporary
// file and returns an error.
xstd::Result<void> save(const std::filesystem::path& path, const CredentialMap& map)
{
    const std::string text = serialize(map);
    // Placed beside the target so that the rename stays within one file system. mkstemp fills in
    // the X characters in place, which is why temp is a mutable string.
    std::string temp = path.string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return xstd::errf("cannot write the keychain file {}: {}", path.string(), errno_text());
    auto fail = [&](std::string_view what) {
        // Formatted first, since close and unlink may change errno.
        auto message = fmt::format("cannot write the keychain file {}: {}: {}", path.string(), what, errno_text());
        ::close(fd);
        ::unlink(temp.c_str());
        return xstd::err(std::move(message));
    };
    if (::fchmod(fd, 0600) != 0)
        return fail("chmod");
    std::size_t written = 0;
    // write may take fewer bytes than asked: if a first call takes 60 of 100, the next starts at
    // offset 60 with 40 to go. A call interrupted by a signal is simply repeated.
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("write");
        }
        written += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the final name does not come to stand for data that has
    // not reached the disk.
    if (::fsync(fd) != 0)
        return fail("fsync");
    // After this call fd is no longer ours, so the steps below cannot use fail, which closes it.
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return xstd::errf("cannot write the keychain file {}: close: {}", path.string(), errno_text());
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        auto message = fmt::format("cannot write the keychain file {}: rename: {}", path.string(), errno_text());
        ::unlink(temp.c_str());
        return xstd::err(std::move(message));
    }
    return {};
}

} // namespace xkeychain::detail

namespace xkeychain {

namespace {

constexpr std::string_view debug_target = "xkeychain::debug_keychain";

using detail::load;
using detail::save;

// Load, change and save run as one step, so concurrent calls lose nothing.
std::mutex& debug_file_mutex()
{
    // One mutex for the process, shared by every path and every DebugFileCredentials.
    static std::mutex mutex;
    return mutex;
}

// Coroutines taking copies, so that like the OS form they do nothing before
// they are awaited.
rizu::Task<xstd::Result<std::optional<Credential>>> debug_read(std::filesystem::path path, std::string url)
{
    XLOG_DEBUG(debug_target, "read, url={}", url);
    // There is no co_await below, so the coroutine does not suspend with the lock held, and the
    // lock is released on the thread that took it.
    std::lock_guard lock(debug_file_mutex());
    auto map = load(path);
    if (!map)
        co_return std::unexpected(std::move(map).error());
    if (auto it = map->find(url); it != map->end())
        co_return std::optional<Credential>(it->second);
    co_return std::optional<Credential>();
}

rizu::Task<xstd::Result<void>> debug_create_or_update(std::filesystem::path path, std::string url, Credential credential)
{
    XLOG_DEBUG(debug_target, "create_or_update, url={}", url);
    std::lock_guard lock(debug_file_mutex());
    // A failed load returns before save, so a file that cannot be parsed keeps its text.
    auto map = load(path);
    if (!map)
        co_return std::unexpected(std::move(map).error());
    (*map)[url] = std::move(credential);
    co_return save(path, *map);
}

rizu::Task<xstd::Result<void>> debug_delete(std::filesystem::path path, std::string url)
{
    XLOG_DEBUG(debug_target, "delete, url={}", url);
    std::lock_guard lock(debug_file_mutex());
    auto map = load(path);
    if (!map)
        co_return std::unexpected(std::move(map).error());
    // As in the OS store, removing what is not there is an error.
    if (map->erase(url) == 0)
        co_return xstd::errf("no credential for {}", url);
    co_return save(path, *map);
}

// The file as a credential store: the work is done on the awaiting thread.
class DebugFileCredentials final : public rizu::PlatformCredentials {
public:
    explicit DebugFileCredentials(std::filesystem::path path) : m_path(std::move(path)) {}

    rizu::Task<xstd::Result<std::optional<Credential>>> read_credentials(std::string url) override
    {
        return debug_read(m_path, std::move(url));
    }
    rizu::Task<xstd::Result<void>> write_credentials(std::string url, std::string user_name,
                                                     std::vector<std::uint8_t> secret) override
    {
        return debug_create_or_update(m_path, std::move(url), Credential{std::move(user_name), std::move(secret)});
    }
    rizu::Task<xstd::Result<void>> delete_credentials(std::string url) override
    {
        return debug_delete(m_path, std::move(url));
    }

private:
    std::filesystem::path m_path;
};

} // namespace

// The service is not passed to the store: it arrives there only as the part after # in the url
// that Keychain::url builds.
Keychain::Keychain(DebugKeychain debug)
    : m_service(std::move(debug.service)), m_store(std::make_shared<DebugFileCredentials>(std::move(debug.path)))
{
}

} // namespace xkeychain
