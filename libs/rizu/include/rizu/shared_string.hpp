#pragma once

#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "xstd/text.hpp"

namespace rizu {

// Immutable UTF-8 text, either a view of static storage or a reference-counted
// heap block. Copies share the block; the count is atomic so strings may cross
// threads. `append` grows a string in place where its block has room: the
// bytes a copy holds never change, so a streaming reply costs its chunk, not
// its length. data() is therefore not always followed by a NUL.
class SharedString {
public:
    // creation
    constexpr SharedString() = default;
    // Static text is never copied or freed.
    static constexpr SharedString from_static(std::string_view text)
    {
        return SharedString(text, StaticTag{});
    }
    SharedString(std::string_view text) { assign_owned(text); }
    SharedString(const std::string& text) : SharedString(std::string_view(text)) {}
    SharedString(const char* text) : SharedString(std::string_view(text)) {}

    SharedString(const SharedString& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_block(other.m_block)
    {
        if (m_block)
            m_block->count.fetch_add(1, std::memory_order_relaxed);
    }
    SharedString(SharedString&& other) noexcept
        : m_data(std::exchange(other.m_data, "")), m_size(std::exchange(other.m_size, 0)),
          m_block(std::exchange(other.m_block, nullptr))
    {
    }
    SharedString& operator=(SharedString other) noexcept
    {
        swap(other);
        return *this;
    }
    constexpr ~SharedString()
    {
        if consteval {
        } else {
            release();
        }
    }

    // queries
    std::string_view view() const { return {m_data, m_size}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool is_static() const { return m_block == nullptr; }

    // For diagnostic output: the first 96 characters (long payloads) or the
    // first 5 (API keys), followed by "..." when cut.
    std::string truncate_96() const { return xstd::truncate_chars(view(), 96); }
    std::string truncate_5() const { return xstd::truncate_chars(view(), 5); }

    bool operator==(const SharedString& o) const
    {
        return m_size == o.m_size && (m_data == o.m_data || view() == o.view());
    }
    bool operator==(std::string_view o) const { return view() == o; }
    bool operator==(const char* o) const { return view() == std::string_view(o); }
    std::strong_ordering operator<=>(const SharedString& o) const { return view() <=> o.view(); }

    // Appends `more` in place when this string ends where its block's text
    // ends and the block has room; otherwise the text moves to a new block
    // with room to grow. Copies made before keep their own length and text.
    SharedString& append(std::string_view more)
    {
        if (more.empty())
            return *this;
        const std::size_t size = m_size + more.size();
        if (m_block && size < m_block->capacity) {
            std::size_t end = m_size;
            // Claims the room after this string; fails when a copy of the
            // same text has grown into it already.
            if (m_block->end.compare_exchange_strong(end, size, std::memory_order_acq_rel)) {
                char* chars = reinterpret_cast<char*>(m_block + 1);
                std::memcpy(chars + m_size, more.data(), more.size());
                chars[size] = '\0';
                m_size = size;
                return *this;
            }
        }
        SharedString grown;
        char* chars = grown.allocate(size, std::max<std::size_t>(size + size / 2, 64) + 1);
        std::memcpy(chars, m_data, m_size);
        std::memcpy(chars + m_size, more.data(), more.size());
        swap(grown);
        return *this;
    }

    void swap(SharedString& o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_block, o.m_block);
    }

    template <typename H>
    friend H AbslHashValue(H h, const SharedString& s)
    {
        return H::combine(std::move(h), s.view());
    }

private:
    struct StaticTag {};
    constexpr SharedString(std::string_view text, StaticTag) : m_data(text.data()), m_size(text.size()) {}

    struct Block {
        std::atomic<std::size_t> count;
        // Bytes after the header, the terminating NUL included.
        std::size_t capacity;
        // The length of the longest string in the block: only a string of
        // exactly this length may append in place.
        std::atomic<std::size_t> end;
    };

    // A block of `capacity` bytes holding `size` bytes yet to be written
    // (and their NUL); this string must hold no block.
    char* allocate(std::size_t size, std::size_t capacity)
    {
        void* mem = ::operator new(sizeof(Block) + capacity);
        m_block = new (mem) Block{1, capacity, size};
        char* chars = reinterpret_cast<char*>(m_block + 1);
        chars[size] = '\0';
        m_data = chars;
        m_size = size;
        return chars;
    }

    void assign_owned(std::string_view text)
    {
        if (text.empty())
            return;
        std::memcpy(allocate(text.size(), text.size() + 1), text.data(), text.size());
    }
    void release() noexcept
    {
        if (m_block && m_block->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            m_block->~Block();
            ::operator delete(m_block);
        }
        m_block = nullptr;
    }

    const char* m_data = "";
    std::size_t m_size = 0;
    Block* m_block = nullptr;
};

} // namespace rizu

template <>
struct std::hash<rizu::SharedString> {
    std::size_t operator()(const rizu::SharedString& s) const noexcept
    {
        return std::hash<std::string_view>{}(s.view());
    }
};

template <>
struct fmt::formatter<rizu::SharedString> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const rizu::SharedString& s, Ctx& ctx) const
    {
        return fmt::formatter<std::string_view>::format(s.view(), ctx);
    }
};
