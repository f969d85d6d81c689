#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "rizu/platform_credentials.hpp"
#include "xstd/error.hpp"

namespace xkeychain::detail {

using CredentialMap = std::map<std::string, rizu::Credential>;

// A missing file is an empty map; an unreadable or malformed one is an error.
xstd::Result<CredentialMap> load(const std::filesystem::path& path);
// The compact JSON text of the map.
std::string serialize(const CredentialMap& map);
// Writes a temporary file with mode 0600 beside `path`, then renames it over.
xstd::Result<void> save(const std::filesystem::path& path, const CredentialMap& map);

} // namespace xkeychain::detail
