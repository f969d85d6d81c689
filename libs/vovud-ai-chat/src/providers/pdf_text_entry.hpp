#pragma once

// Poppler (and NSS, OpenJPEG and lcms behind it) is linked only by a module
// of its own, opened when the first PDF is attached: the entry point both
// sides agree on.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vovud_ai_chat::xai::files {

// The text of every page, pages joined by "\n"; false for a document that
// cannot be read or is locked.
using PdfTextEntry = bool (*)(const std::uint8_t* bytes, std::size_t size, std::string& text);

} // namespace vovud_ai_chat::xai::files

#define VOVUD_PDF_TEXT_ENTRY "vovud_pdf_text"
