#pragma once

// Feeds text to the tree-sitter parser chunk by chunk, as a rope would: asked
// for an offset, it gives the rest of the chunk holding it, and an empty piece
// at or past the end. Chunks end on character boundaries.

#include <cstdint>
#include <string_view>

#include <tree_sitter/api.h>

namespace syntax {

class TextProvider {
public:
    static constexpr std::size_t chunk_size = 4096;

    explicit TextProvider(std::string_view text) : m_text(text) {}

    TSInput input();
    // The piece served for `offset`.
    std::string_view chunk_at(std::size_t offset) const;

private:
    static const char* read(void* payload, std::uint32_t byte, TSPoint position, std::uint32_t* bytes_read);

    std::string_view m_text;
};

} // namespace syntax
