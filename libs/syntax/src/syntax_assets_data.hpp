#pragma once

// The files compiled into the library (see CMakeLists.txt).

#include <span>
#include <string_view>

namespace syntax::assets_data {

struct EmbeddedFile {
    std::string_view path;
    std::string_view contents;
};

// The own query files and code-theme packs, sorted by path.
std::span<const EmbeddedFile> own_files();
// Query files published with the grammar packages, by "<grammar>/<kind>.scm".
std::span<const EmbeddedFile> published_queries();

} // namespace syntax::assets_data
