#include "xfile/file_in_folder.hpp"

namespace xfile {

namespace {

bool is_below(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return p != path.end();
}

} // namespace

xstd::Result<std::filesystem::path> file_in_folder(const std::filesystem::path& path,
                                                  const std::filesystem::path& folder)
{
    // The system would read the name only up to a NUL, so a name with one is
    // not the file it seems.
    if (path.native().find('\0') != std::string::npos)
        return xstd::err("not an attachment");
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(path, ec);
    if (ec)
        return xstd::err(ec.message());
    const std::filesystem::path root = std::filesystem::canonical(folder, ec);
    if (ec || !is_below(file, root))
        return xstd::err("not an attachment");
    if (!std::filesystem::is_regular_file(file, ec))
        return xstd::err("not a regular file");
    return file;
}

} // namespace xfile
