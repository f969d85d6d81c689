/*
 * Adapts a string view to tree-sitter's read callback, which finds the provider again through the
 * payload pointer, so the provider must outlive the parse.
 */
#include "text_provider.hpp"

namespace syntax {

TSInput TextProvider::input()
{
    TSInput input{};
    input.payload = this;
    input.read = &TextProvider::read;
    input.encoding = TSInputEncodingUTF8;
    return input;
}

std::string_view TextProvider::chunk_at(std::size_t offset) const
{
    if (offset >= m_text.size())
        return {};
    // Offset 5000 gives 8192, which then moves past any continuation bytes; the text size caps it
    // below.
    std::size_t end = (offset / chunk_size + 1) * chunk_size;
    while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0) == 0x80)
        ++end;
    if (end > m_text.size())
        end = m_text.size();
    return m_text.substr(offset, end - offset);
}

const char* TextProvider::read(void* payload, std::uint32_t byte, TSPoint, std::uint32_t* bytes_read)
{
    auto chunk = static_cast<const TextProvider*>(payload)->chunk_at(byte);
    *bytes_read = static_cast<std::uint32_t>(chunk.size());
    return chunk.data();
}

} // namespace syntax
