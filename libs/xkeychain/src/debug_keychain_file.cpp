/*
 * Keeps a map of credentials in a JSON file, one object member per url, holding a user name and an
 * array of secret bytes. load checks each entry strictly and returns either the full map or an
 * error; serialize gives text in the form load accepts, and save puts it in place through a
 * temporary file and a rename. The file is read and written whole, so a change means load, edit,
 * save. No lock is taken here: callers must keep other writers out between those steps.
 */
#include "debug_keychain_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "xstd/json/parse.hpp"

namespace xkeychain::detail {

namespace {

xstd::Result<rizu::Credential> credential_of(const xstd::json::Value& value)
{
    // The size is checked before elements 0 and 1 are read.
    if (!value.is_array() || value.as_array().size() != 2)
        return xstd::err("an entry is not a two-element array");
    const auto& user = value.as_array()[0];
    const auto& bytes = value.as_array()[1];
    if (!user.is_string() || !bytes.is_array())
        return xstd::err("an entry is not [user name, [bytes]]");
    rizu::Credential credential;
    credential.user_name = user.as_string();
    for (const auto& b : bytes.as_array()) {
        // 255 is the largest value that fits; unchecked, 256 would be stored as 0.
        if (b.kind() != xstd::json::Value::Kind::UInt || b.as_uint() > 255)
            return xstd::err("a secret byte is not a number from 0 to 255");
        credential.secret.push_back(static_cast<std::uint8_t>(b.as_uint()));
    }
    return credential;
}

// Reads errno at the time of the call, so it must run before another library call can change it.
std::string errno_text()
{
    return std::strerror(errno);
}

} // namespace

xstd::Result<CredentialMap> load(const std::filesystem::path& path)
{
    std::error_code ec;
    (void)std::filesystem::status(path, ec);
    // A path that does not exist is the normal state before the first save; a file that exists but
    // cannot be opened fails at the stream instead.
    if (ec == std::errc::no_such_file_or_directory)
        return CredentialMap{};
    if (ec)
        return xstd::errf("cannot open the keychain file {}: {}", path.string(), ec.message());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return xstd::errf("cannot open the keychain file {}: {}", path.string(), errno_text());
    std::stringstream text;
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
        if (!map.emplace(url, std::move(*credential)).second)
            return xstd::errf("the keychain file {} is corrupt: {} is given twice", path.string(), url);
    }
    return map;
}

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

xstd::Result<void> save(const std::filesystem::path& path, const CredentialMap& map)
{
    const std::string text = serialize(map);
    std::string temp = path.string() + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return xstd::errf("cannot write the keychain file {}: {}", path.string(), errno_text());
    // For use while fd is open: it closes fd and removes the temporary file, after taking the
    // errno text that those calls could overwrite.
    auto fail = [&](std::string_view what) {
        auto message = fmt::format("cannot write the keychain file {}: {}: {}", path.string(), what, errno_text());
        ::close(fd);
        ::unlink(temp.c_str());
        return xstd::err(std::move(message));
    };
    // Set on the open descriptor, before any secret is written and before the file takes its final
    // name.
    if (::fchmod(fd, 0600) != 0)
        return fail("chmod");
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            // Interrupted before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return fail("write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return fail("fsync");
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return xstd::errf("cannot write the keychain file {}: close: {}", path.string(), errno_text());
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // Taken before unlink, which may set errno anew.
        auto message = fmt::format("cannot write the keychain file {}: rename: {}", path.string(), errno_text());
        ::unlink(temp.c_str());
        return xstd::err(std::move(message));
    }
    return {};
}

} // namespace xkeychain::detail
