#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace xstd {

// Lists the variants of an enumeration in declaration order. Specialise it with
// `static constexpr std::array<E, N> variants`.
template <typename E>
struct EnumVariants;

// Iterates the variants of E from both ends: a front index and a count taken
// from the back. Once the two meet it reports the end, and keeps reporting it.
template <typename E>
class EnumIter {
public:
    static constexpr std::size_t count = EnumVariants<E>::variants.size();

    constexpr std::optional<E> next()
    {
        if (m_front + m_back_taken >= count) {
            m_front = count;
            return std::nullopt;
        }
        return EnumVariants<E>::variants[m_front++];
    }

    constexpr std::optional<E> next_back()
    {
        if (m_front + m_back_taken >= count) {
            m_back_taken = count;
            return std::nullopt;
        }
        ++m_back_taken;
        return EnumVariants<E>::variants[count - m_back_taken];
    }

    constexpr std::size_t remaining() const
    {
        return m_front + m_back_taken >= count ? 0 : count - m_front - m_back_taken;
    }
    constexpr std::size_t front_index() const { return m_front; }

    // Range-for support over what remains.
    struct Sentinel {};
    class Iterator {
    public:
        constexpr explicit Iterator(EnumIter* iter) : m_iter(iter), m_current(iter->next()) {}
        constexpr E operator*() const { return *m_current; }
        constexpr Iterator& operator++()
        {
            m_current = m_iter->next();
            return *this;
        }
        constexpr bool operator==(Sentinel) const { return !m_current; }

    private:
        EnumIter* m_iter;
        std::optional<E> m_current;
    };
    constexpr Iterator begin() { return Iterator(this); }
    constexpr Sentinel end() const { return {}; }

private:
    std::size_t m_front = 0;
    std::size_t m_back_taken = 0;
};

template <typename E>
constexpr EnumIter<E> enum_iter()
{
    return {};
}

} // namespace xstd
