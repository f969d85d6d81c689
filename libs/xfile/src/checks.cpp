/*
 * Classifies bytes in memory, by detected MIME type for PDF and images and by a UTF-8 round trip
 * for text, logging each verdict at debug level.
 */
#include "xfile/checks.hpp"

#include "detect_mime.hpp"
#include "xlog/log.hpp"
#include "xstd/text.hpp"

namespace xfile {

bool is_pdf_file(std::span<const std::uint8_t> bytes)
{
    auto format = detail::detect_mime(bytes);
    XLOG_DEBUG("xfile::pdf::is_pdf_file", "file_format={}", format);
    return format == "application/pdf";
}

bool is_image_file(std::span<const std::uint8_t> bytes)
{
    auto format = detail::detect_mime(bytes);
    XLOG_DEBUG("xfile::image::is_image_file", "file_format={}", format);
    return format == "image/png" || format == "image/jpeg";
}


bool is_text_file(std::span<const std::uint8_t> bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Lossy conversion replaces invalid sequences, so only text that was already valid comes back
    // equal.
    bool is_text = xstd::from_utf8_lossy(text) == text;
    XLOG_DEBUG("xfile::text::is_text_file", "is_text={}", is_text);
    return is_text;
}

} // namespace xfile
