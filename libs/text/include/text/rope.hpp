#pragma once

// An immutable-chunk text buffer. Copies share every chunk, so copying a
// rope, editing the copy and dropping it costs only the chunks the edit
// touched; that is how an edit is tried before it is accepted. Chunks end on
// character boundaries, so each chunk is valid UTF-8 on its own when the
// text is.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text {

class Rope {
public:
    Rope() = default;
    explicit Rope(std::string_view text);

    // queries
    std::size_t len() const { return m_len; }
    bool empty() const { return m_len == 0; }
    // The chunks in order, as string views.
    std::vector<std::string_view> chunks() const;
    // The bytes of [start, end), clamped to the text.
    std::string slice(std::size_t start, std::size_t end) const;
    std::string to_string() const;

    // editing (offsets are byte offsets on character boundaries, clamped)
    void remove(std::size_t start, std::size_t end);
    void insert(std::size_t offset, std::string_view text);
    void replace(std::size_t start, std::size_t end, std::string_view text);

    // The chunk size edits aim for; chunks grow to at most twice it.
    static constexpr std::size_t chunk_target = 1024;

private:
    using Chunk = std::shared_ptr<const std::string>;
    // Appends `text` as chunks of about the target size.
    static void append_chunks(std::vector<Chunk>& out, std::string_view text);

    std::vector<Chunk> m_chunks;
    std::size_t m_len = 0;
};

} // namespace text
