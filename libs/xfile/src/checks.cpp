#include "xfile/checks.hpp"

#include "detect_mime.hpp"
#include "xlog/log.hpp"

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

namespace {

bool valid_utf8(std::span<const std::uint8_t> s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        std::uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        std::uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            n = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n > s.size())
            return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static constexpr std::uint32_t min_for_length[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < min_for_length[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += n;
    }
    return true;
}

} // namespace

bool is_text_file(std::span<const std::uint8_t> bytes)
{
    bool is_text = valid_utf8(bytes);
    XLOG_DEBUG("xfile::text::is_text_file", "is_text={}", is_text);
    return is_text;
}

} // namespace xfile
