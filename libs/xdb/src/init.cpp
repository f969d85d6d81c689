/*
 * Opens the database at a given path and returns a connection pool for it. A missing file is first
 * created through a short-lived connection, because the pool's default mode opens existing files
 * without creating them. A failure while creating comes back as an error; a path that is not valid
 * UTF-8 or a pool that cannot connect panics.
 */
#include "xdb/init.hpp"

#include <string>
#include <system_error>

#include "xlog/log.hpp"
#include "xstd/panic.hpp"
#include "xstd/text.hpp"

namespace xdb {

xstd::Result<Pool> init(const std::filesystem::path& db_path)
{
    XLOG_DEBUG("xdb::init", "xdb::init");
    const std::string& path = db_path.native();
    if (xstd::from_utf8_lossy(path) != path)
        xstd::panic("db path should be converted to str");

    std::error_code ec;
    // An error while checking counts as missing, so creation is tried.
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
