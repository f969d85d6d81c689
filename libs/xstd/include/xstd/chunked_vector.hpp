#pragma once

// A sequence kept in blocks that never move: appending allocates a new block
// when the last is full and copies nothing, so growing a list of any length
// costs what is appended, and an element keeps its address until it is
// removed. The first blocks double in size (a short list takes little room),
// then every block holds `max_block` elements. Indexing is O(1). Not
// synchronised: used from one thread at a time.

#include <algorithm>
#include <bit>
#include <compare>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace xstd {

template <typename T>
class ChunkedVector {
    template <bool Const>
    class Iter;

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    // Block k holds first_block << (k - 1) elements (k >= 1), up to max_block.
    static constexpr std::size_t first_shift = 4;
    static constexpr std::size_t max_shift = 9;
    static constexpr std::size_t first_block = std::size_t{1} << first_shift;
    static constexpr std::size_t max_block = std::size_t{1} << max_shift;

    // creation
    ChunkedVector() = default;
    ChunkedVector(std::initializer_list<T> items)
    {
        for (const T& item : items)
            push_back(item);
    }
    explicit ChunkedVector(std::vector<T>&& items)
    {
        for (T& item : items)
            push_back(std::move(item));
    }
    ChunkedVector(const ChunkedVector& other)
    {
        for (const T& item : other)
            push_back(item);
    }
    ChunkedVector(ChunkedVector&& other) noexcept
        : m_blocks(std::move(other.m_blocks)), m_size(std::exchange(other.m_size, 0))
    {
        other.m_blocks.clear();
    }
    ChunkedVector& operator=(const ChunkedVector& other)
    {
        if (this != &other) {
            ChunkedVector copy(other);
            swap(copy);
        }
        return *this;
    }
    ChunkedVector& operator=(ChunkedVector&& other) noexcept
    {
        if (this != &other) {
            ChunkedVector taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    ~ChunkedVector()
    {
        clear();
        for (std::size_t k = 0; k < m_blocks.size(); ++k)
            ::operator delete(m_blocks[k], block_size(k) * sizeof(T), std::align_val_t(alignof(T)));
    }

    // queries
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t i) { return *slot(i); }
    const T& operator[](std::size_t i) const { return *slot(i); }
    T& front() { return *slot(0); }
    const T& front() const { return *slot(0); }
    T& back() { return *slot(m_size - 1); }
    const T& back() const { return *slot(m_size - 1); }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_size}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // mutation
    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        const auto [k, offset] = place(m_size);
        if (k == m_blocks.size())
            m_blocks.push_back(static_cast<T*>(
                ::operator new(block_size(k) * sizeof(T), std::align_val_t(alignof(T)))));
        T* at = std::construct_at(m_blocks[k] + offset, std::forward<Args>(args)...);
        ++m_size;
        return *at;
    }
    void push_back(const T& item) { emplace_back(item); }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    void pop_back() { std::destroy_at(slot(--m_size)); }

    // Shrinking keeps the blocks for later appends; growing appends
    // default-constructed elements.
    void resize(std::size_t size)
    {
        while (m_size > size)
            pop_back();
        while (m_size < size)
            emplace_back();
    }
    void clear() { resize(0); }

    // Moves the elements after `at` down by one: O(elements after it).
    iterator erase(const_iterator at)
    {
        const std::size_t i = at.index();
        for (std::size_t j = i; j + 1 < m_size; ++j)
            (*this)[j] = std::move((*this)[j + 1]);
        pop_back();
        return {this, i};
    }

    void swap(ChunkedVector& other) noexcept
    {
        m_blocks.swap(other.m_blocks);
        std::swap(m_size, other.m_size);
    }

private:
    struct Place {
        std::size_t block;
        std::size_t offset;
    };

    static constexpr std::size_t block_size(std::size_t k)
    {
        return k == 0 ? first_block : first_block << std::min(k - 1, max_shift - first_shift);
    }

    // Blocks 0..n hold [0, first_block), then each block as many as all
    // before it, until blocks reach max_block; from index max_block on, every
    // block starts at a multiple of max_block.
    static constexpr Place place(std::size_t i)
    {
        if (i >= max_block)
            return {(i >> max_shift) + (max_shift - first_shift), i & (max_block - 1)};
        if (i < first_block)
            return {0, i};
        const std::size_t k = static_cast<std::size_t>(std::bit_width(i >> first_shift));
        return {k, i - (first_block << (k - 1))};
    }

    T* slot(std::size_t i) const
    {
        const auto [k, offset] = place(i);
        return m_blocks[k] + offset;
    }

    template <bool Const>
    class Iter {
    public:
        using Owner = std::conditional_t<Const, const ChunkedVector, ChunkedVector>;
        using iterator_category = std::random_access_iterator_tag;
        using iterator_concept = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iter() = default;
        Iter(Owner* owner, std::size_t i) : m_owner(owner), m_i(i) {}
        // A mutable iterator converts to a const one.
        operator Iter<true>() const
            requires(!Const)
        {
            return {m_owner, m_i};
        }

        std::size_t index() const { return m_i; }
        reference operator*() const { return *m_owner->slot(m_i); }
        pointer operator->() const { return m_owner->slot(m_i); }
        reference operator[](difference_type n) const { return *m_owner->slot(m_i + n); }

        Iter& operator++()
        {
            ++m_i;
            return *this;
        }
        Iter operator++(int)
        {
            Iter before = *this;
            ++m_i;
            return before;
        }
        Iter& operator--()
        {
            --m_i;
            return *this;
        }
        Iter operator--(int)
        {
            Iter before = *this;
            --m_i;
            return before;
        }
        Iter& operator+=(difference_type n)
        {
            m_i += n;
            return *this;
        }
        Iter& operator-=(difference_type n)
        {
            m_i -= n;
            return *this;
        }
        friend Iter operator+(Iter it, difference_type n) { return it += n; }
        friend Iter operator+(difference_type n, Iter it) { return it += n; }
        friend Iter operator-(Iter it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iter& a, const Iter& b)
        {
            return static_cast<difference_type>(a.m_i) - static_cast<difference_type>(b.m_i);
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.m_i == b.m_i; }
        friend std::strong_ordering operator<=>(const Iter& a, const Iter& b) { return a.m_i <=> b.m_i; }

    private:
        Owner* m_owner = nullptr;
        std::size_t m_i = 0;
    };

    std::vector<T*> m_blocks;
    std::size_t m_size = 0;
};

} // namespace xstd
