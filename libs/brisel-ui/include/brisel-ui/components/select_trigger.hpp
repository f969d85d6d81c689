#pragma once

// The brisel-look select trigger: an unstyled button showing the caller's
// label, cut with an ellipsis when too long, followed by a chevron. It takes
// the brisel button's base and focus looks and no hover or pressed look of its
// own. A popper root wraps it to open the list.

#include <vector>

#include "headless/components/button/button.hpp"

namespace brisel_ui {

class SelectTrigger {
public:
    explicit SelectTrigger(rizu::ElementId id) : m_inner(std::move(id)) {}

    headless::Button& inner() { return m_inner; }
    headless::ButtonAppearance& appearance() { return m_inner.appearance(); }
    SelectTrigger&& label(rizu::AnyElement element) &&
    {
        m_label.push_back(std::move(element));
        return std::move(*this);
    }

    rizu::AnyElement into_any_element() &&;

private:
    headless::Button m_inner;
    std::vector<rizu::AnyElement> m_label;
};

} // namespace brisel_ui
