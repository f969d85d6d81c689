#pragma once

// A value shared between a few owners on one thread, borrowed for one read or
// one write at a time. A write borrow while any borrow is out, or a read
// borrow while a write is out, stops the program: two views of one caret
// disagreeing mid-update is a bug, not a state to recover from.

#include <memory>
#include <optional>
#include <utility>

#include <xstd/panic.hpp>

namespace text {

template <typename T>
class SharedCell {
    struct Box {
        T value;
        int readers = 0;
        bool writing = false;
    };

public:
    class Ref {
    public:
        explicit Ref(Box& box) : m_box(&box) { ++m_box->readers; }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        ~Ref() { --m_box->readers; }
        const T& operator*() const { return m_box->value; }
        const T* operator->() const { return &m_box->value; }

    private:
        Box* m_box;
    };
    class RefMut {
    public:
        explicit RefMut(Box& box) : m_box(&box) { m_box->writing = true; }
        RefMut(const RefMut&) = delete;
        RefMut& operator=(const RefMut&) = delete;
        ~RefMut() { m_box->writing = false; }
        T& operator*() const { return m_box->value; }
        T* operator->() const { return &m_box->value; }

    private:
        Box* m_box;
    };

    // Refers to the value without keeping it alive.
    class Weak {
    public:
        Weak() = default;
        std::optional<SharedCell> upgrade() const
        {
            if (auto box = m_box.lock())
                return SharedCell(std::move(box));
            return std::nullopt;
        }

    private:
        friend class SharedCell;
        explicit Weak(std::weak_ptr<Box> box) : m_box(std::move(box)) {}
        std::weak_ptr<Box> m_box;
    };

    explicit SharedCell(T value = T{}) : m_box(std::make_shared<Box>(Box{std::move(value)})) {}
    Weak downgrade() const { return Weak(m_box); }

    Ref borrow() const
    {
        if (m_box->writing)
            xstd::panic("already mutably borrowed");
        return Ref(*m_box);
    }
    RefMut borrow_mut() const
    {
        if (m_box->writing || m_box->readers > 0)
            xstd::panic("already borrowed");
        return RefMut(*m_box);
    }
    bool same_as(const SharedCell& other) const { return m_box == other.m_box; }

private:
    explicit SharedCell(std::shared_ptr<Box> box) : m_box(std::move(box)) {}

    std::shared_ptr<Box> m_box;
};

} // namespace text
