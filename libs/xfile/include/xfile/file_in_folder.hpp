#pragma once

#include <filesystem>

#include "xstd/error.hpp"

namespace xfile {

// The canonical path of `path` when it names a regular file inside `folder`
// (at any depth), else an error. Both sides are made canonical first, so
// "..", links and doubled slashes cannot leave the folder. Reads the file
// system (names only, never the content); any thread may call. A path
// holding a NUL is refused: the system would read only its start.
xstd::Result<std::filesystem::path> file_in_folder(const std::filesystem::path& path,
                                                  const std::filesystem::path& folder);

} // namespace xfile
