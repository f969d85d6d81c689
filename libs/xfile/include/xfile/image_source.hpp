#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "rizu/image.hpp"
#include "xstd/error.hpp"

namespace xfile {

// The largest image file read: 32 MiB.
inline constexpr std::uint64_t max_image_file_bytes = std::uint64_t{32} << 20;

// The image source of an address: a "file://" address is read as
// `read_image_file` reads it, at most `max_image_file_bytes`; any other text
// is the framework's source for that text, loaded later. Reads the file on the calling thread, and
// anywhere on disk: callers that take addresses from outside check the
// folder first.
xstd::Result<rizu::ImageSource> read_image_source(std::string_view address);

// The encoded image in the file at `path` (PNG, JPEG, GIF, WebP, TIFF or BMP,
// told by content). Only a regular file of at most `max_bytes` is read, and
// its first bytes must name an accepted format before the rest is read, so a
// device, a pipe, a huge file or a file of another kind costs one small read
// at most. Reads on the calling thread.
xstd::Result<std::shared_ptr<const rizu::Image>> read_image_file(const std::filesystem::path& path,
                                                                 std::uint64_t max_bytes);

// The path a "file://" address names, every "%XX" decoded (a "%" without two
// hex digits stays as it is), or none for any other address. The path may
// hold a NUL or "..": check it with `file_in_folder` before use.
std::optional<std::string> file_address_path(std::string_view address);

// A PNG of 29 bytes (signature and a zero-sized header, nothing more) that
// stands in where an image cannot be shown.
rizu::ImageSource empty_image_source();

// The raster format named by the content's signature, for error texts such as
// "Pnm"; an error when no known signature matches.
xstd::Result<std::string_view> guess_image_format(std::span<const std::uint8_t> bytes);

} // namespace xfile
