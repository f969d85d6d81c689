// The module behind pdf_text_entry.hpp.

#include "providers/pdf_text_entry.hpp"

#include <memory>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

// Appends the document's text to `text` as UTF-8 and never clears it. False leaves `text`
// untouched; a readable document without text gives true and can leave `text` empty.
extern "C" __attribute__((visibility("default"))) bool vovud_pdf_text(const std::uint8_t* bytes, std::size_t size,
                                                                      std::string& text)
{
    // The C name carries no parameter types, so only this check ties the signature to
    // PdfTextEntry.
    static_assert(std::is_same_v<decltype(&vovud_pdf_text), vovud_ai_chat::xai::files::PdfTextEntry>);
    std::unique_ptr<poppler::document> doc(
        poppler::document::load_from_raw_data(reinterpret_cast<const char*>(bytes), static_cast<int>(size)));
    if (!doc || doc->is_locked())
        return false;
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> page(doc->create_page(i));
        if (!page)
            continue;
        auto bytes_of_page = page->text().to_utf8();
        // Tests the text, not the page number: pages "A", "", "B" give "A\n\nB", and an empty
        // first page adds no leading newline.
        if (!text.empty())
            text += '\n';
        text.append(bytes_of_page.begin(), bytes_of_page.end());
    }
    return true;
}
