#pragma once

// A value that is absent until first set and must be present whenever it is
// read: reading it empty is a programming error and stops the program.

#include <optional>
#include <utility>

#include "xstd/panic.hpp"

namespace xstd {

template <typename T>
class DefaultOption {
public:
    bool has_value() const { return m_value.has_value(); }
    T& get()
    {
        if (!m_value)
            panic("Defaultable option value must be present");
        return *m_value;
    }
    const T& get() const
    {
        if (!m_value)
            panic("Defaultable option value must be present");
        return *m_value;
    }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    void set(T value) { m_value = std::move(value); }

private:
    std::optional<T> m_value;
};

} // namespace xstd
