#pragma once

// The radix-look select and menu lists: views that own an unstyled select
// or menu content and, at every render, give its box, row container,
// separators and rows the look of the content's size, item look, colour
// variant and colour name. Highlighting, choosing, keys and dismissal stay
// the unstyled contents'. A popper root opens them like the unstyled ones.

#include <vector>

#include "headless/components/menu/menu_content.hpp"
#include "headless/components/select/select_content.hpp"

namespace radix_themes {

// Where the look's entries stand in a list of lists, so a state rendered
// again without being copied anew gets each entry replaced, not repeated.
struct KitEntries {
    std::size_t content = 0;
    std::size_t rows = 0;
    std::size_t separator = 0;
    std::vector<std::array<std::size_t, 3>> items;
};

class SelectContent {
public:
    static rizu::Entity<SelectContent> create(rizu::App& app);
    explicit SelectContent(rizu::Entity<headless::SelectContent> inner, headless::SharedSelectContentState state,
                           headless::SharedPopperContentState popper)
        : m_inner(std::move(inner)), m_state(std::move(state)), m_popper(std::move(popper))
    {
    }

    const headless::SharedSelectContentState& state() const { return m_state; }
    headless::SharedPopperContentState popper_state() const { return m_popper; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<SelectContent>& cx);

private:
    rizu::Entity<headless::SelectContent> m_inner;
    headless::SharedSelectContentState m_state;
    headless::SharedPopperContentState m_popper;
    KitEntries m_entries;
};

class MenuContent {
public:
    static rizu::Entity<MenuContent> create(rizu::App& app);
    explicit MenuContent(rizu::Entity<headless::MenuContent> inner, headless::SharedMenuContentState state,
                         headless::SharedPopperContentState popper)
        : m_inner(std::move(inner)), m_state(std::move(state)), m_popper(std::move(popper))
    {
    }

    const headless::SharedMenuContentState& state() const { return m_state; }
    headless::SharedPopperContentState popper_state() const { return m_popper; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<MenuContent>& cx);

private:
    rizu::Entity<headless::MenuContent> m_inner;
    headless::SharedMenuContentState m_state;
    headless::SharedPopperContentState m_popper;
    KitEntries m_entries;
};

} // namespace radix_themes
