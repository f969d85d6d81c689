#pragma once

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
// threads.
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

    bool operator==(const SharedString& o) const { return view() == o.view(); }
    bool operator==(std::string_view o) const { return view() == o; }
    bool operator==(const char* o) const { return view() == std::string_view(o); }
    std::strong_ordering operator<=>(const SharedString& o) const { return view() <=> o.view(); }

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
    };

    void assign_owned(std::string_view text)
    {
        if (text.empty())
            return;
        void* mem = ::operator new(sizeof(Block) + text.size() + 1);
        m_block = new (mem) Block{1};
        char* chars = reinterpret_cast<char*>(m_block + 1);
        std::memcpy(chars, text.data(), text.size());
        chars[text.size()] = '\0';
        m_data = chars;
        m_size = text.size();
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
