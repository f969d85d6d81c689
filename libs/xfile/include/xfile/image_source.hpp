#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "rizu/image.hpp"
#include "xstd/error.hpp"

namespace xfile {

// The image source of an address: a "file://" address is read and held as an
// image (PNG, JPEG, GIF, WebP, TIFF or BMP, told by content); any other text is
// the framework's source for that text, loaded later. "%20" in a file address
// stands for a space. Reads the file on the calling thread; only a regular
// file is read, so a device or a pipe named by an address never blocks.
xstd::Result<rizu::ImageSource> read_image_source(std::string_view address);

// The path a "file://" address names ("%20" read as a space), or none for
// any other address.
std::optional<std::string> file_address_path(std::string_view address);

// A PNG of 29 bytes (signature and a zero-sized header, nothing more) that
// stands in where an image cannot be shown.
rizu::ImageSource empty_image_source();

// The raster format named by the content's signature, for error texts such as
// "Pnm"; an error when no known signature matches.
xstd::Result<std::string_view> guess_image_format(std::span<const std::uint8_t> bytes);

} // namespace xfile
