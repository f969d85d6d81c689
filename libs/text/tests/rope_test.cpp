/*
 * Applies the same edits to a rope and to a plain string and compares the two, then checks that a
 * copy is independent and that chunks respect UTF-8 characters.
 */
#include <gtest/gtest.h>

#include <string>

#include <xstd/text.hpp>

#include "text/rope.hpp"

namespace text {
namespace {

// Every edit is checked against the same edit on a plain string.
TEST(Rope, EditsMatchAPlainStringAcrossChunkBoundaries)
{
    std::string model;
    // Ten 10-byte, ninety 11-byte and five hundred 12-byte lines make 7090 bytes; the two-byte é
    // lets a raw offset fall inside a character.
    for (int i = 0; i < 600; ++i)
        model += "line " + std::to_string(i) + " é\n";
    Rope rope(model);
    ASSERT_GT(rope.chunks().size(), 3u);
    struct Edit {
        std::size_t start, end;
        std::string text;
    };
    const Edit edits[] = {{0, 0, "head "}, {1023, 1030, ""}, {2000, 4000, "middle"}, {model.size(), model.size(), "tail"},
                          {5, 5, std::string(5000, 'x')}};
    for (const Edit& e : edits) {
        // Offsets were fixed before the first edit, so "tail" still asks for 7090 after the text
        // has shrunk; the clamp turns that into an append.
        const std::size_t start = xstd::floor_char_boundary(model, std::min(e.start, model.size()));
        const std::size_t end = xstd::floor_char_boundary(model, std::min(e.end, model.size()));
        model.replace(start, end - start, e.text);
        rope.replace(start, end, e.text);
        ASSERT_EQ(rope.to_string(), model);
        ASSERT_EQ(rope.len(), model.size());
    }
    for (std::string_view chunk : rope.chunks())
        EXPECT_LE(chunk.size(), 2 * Rope::chunk_target);
    EXPECT_EQ(rope.slice(3, 9), model.substr(3, 6));
}

TEST(Rope, CopiesAreIndependent)
{
    Rope a("shared text");
    Rope b = a;
    b.insert(7, "and new ");
    EXPECT_EQ(a.to_string(), "shared text");
    EXPECT_EQ(b.to_string(), "shared and new text");
    Rope empty;
    empty.insert(0, "x");
    EXPECT_EQ(empty.to_string(), "x");
}

TEST(Rope, ChunksEndOnCharacterBoundaries)
{
    std::string wide;
    for (int i = 0; i < 3000; ++i)
        wide += "語";
    Rope rope(wide);
    // Each character takes three UTF-8 bytes but one UTF-16 unit, so byte offset 9000 maps to
    // 3000.
    EXPECT_EQ(xstd::utf8_to_utf16_offset(rope, wide.size()), 3000u);
    for (std::string_view chunk : rope.chunks())
        EXPECT_NE(static_cast<unsigned char>(chunk.front()) & 0xC0, 0x80) << "a chunk starts a character";
}

} // namespace
} // namespace text
