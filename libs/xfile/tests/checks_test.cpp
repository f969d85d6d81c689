/*
 * Puts each row of a content table through the PDF, image and text checks alike. The three answers
 * are independent of each other, so one content can be both PDF and text.
 */
#include <gtest/gtest.h>

#include "xfile/checks.hpp"

#include <string_view>
#include <vector>

namespace checks_test {

namespace {

std::vector<std::uint8_t> bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

const std::vector<std::uint8_t> png_header = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R',
                                              0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0, 0x90, 0x77, 0x53, 0xDE};
const std::vector<std::uint8_t> jpeg_header = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};

} // namespace

TEST(Checks, ClassifyContentByItsBytes)
{
    // The last four rows are not valid UTF-8, each in its own way: a byte that never occurs in it,
    // a lead byte without its continuation, "/" (0x2F) stretched to two bytes, and U+D800, which
    // is reserved for UTF-16 surrogates.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> content;
        bool pdf, image, text;
    } cases[] = {
        {"pdf", bytes("%PDF-1.7\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n"), true, false, true},
        {"png", png_header, false, true, false},
        {"jpeg", jpeg_header, false, true, false},
        {"gif", bytes("GIF89a\x01\x00\x01\x00\x00\x00\x00;"), false, false, true},
        {"empty", {}, false, false, true},
        {"utf-8 text", bytes("h\xC3\xA9llo \xF0\x9F\x98\x80"), false, false, true},
        {"0xFF", {'a', 0xFF, 'b'}, false, false, false},
        {"cut sequence", {'a', 0xC3}, false, false, false},
        {"overlong slash", {0xC0, 0xAF}, false, false, false},
        {"surrogate", {0xED, 0xA0, 0x80}, false, false, false},
    };
    // The row's name goes into each message, since the line of a failure is the same for every
    // row.
    for (const auto& c : cases) {
        EXPECT_EQ(xfile::is_pdf_file(c.content), c.pdf) << c.name;
        EXPECT_EQ(xfile::is_image_file(c.content), c.image) << c.name;
        EXPECT_EQ(xfile::is_text_file(c.content), c.text) << c.name;
    }
}

} // namespace checks_test
