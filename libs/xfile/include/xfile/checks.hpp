#pragma once

#include <cstdint>
#include <span>

// Checks that classify whole file contents held in memory, for attachments and
// web content. They never fail; any thread may call.
namespace xfile {

// True when the content is a PDF document.
bool is_pdf_file(std::span<const std::uint8_t> bytes);

// True when the whole content is valid UTF-8 (empty content is).
bool is_text_file(std::span<const std::uint8_t> bytes);

// True for PNG and JPEG images only; other image formats give false.
bool is_image_file(std::span<const std::uint8_t> bytes);

} // namespace xfile
