#include "xdb/init.hpp"

#include <string>
#include <system_error>

#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace xdb {

namespace {

bool is_utf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF.
        static constexpr std::uint32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for_length[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += n;
    }
    return true;
}

} // namespace

xstd::Result<Pool> init(const std::filesystem::path& db_path)
{
    XLOG_DEBUG("xdb::init", "xdb::init");
    const std::string& path = db_path.native();
    if (!is_utf8(path))
        xstd::panic("db path should be converted to str");

    std::error_code ec;
    bool exists = std::filesystem::exists(db_path, ec) && !ec;
    if (exists) {
        XLOG_DEBUG("xdb::init", "db is already present: db_path={}", path);
    } else {
        XLOG_DEBUG("xdb::init", "db is being created: db_path={}", path);
        ConnectOptions create;
        create.filename = path;
        create.mode = OpenMode::ReadWriteCreate;
        auto created = Connection::open(create);
        if (!created)
            return xstd::errf("error: {}", created.error());
        XLOG_DEBUG("xdb::init", "db is created successfully");
    }

    // The path is taken as it stands: no query or scheme is read out of it.
    ConnectOptions options;
    options.filename = path;
    auto pool = Pool::connect(std::move(options));
    if (!pool)
        xstd::panic("db should be connected before the app can start");
    return std::move(*pool);
}

} // namespace xdb
