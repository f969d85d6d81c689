#pragma once

// The radix-look dialog and drawer: views that wrap the unstyled contents
// and, at every render, lay the look's box style under the options' own
// style functions. Backdrop, placement, animations and dismissal stay the
// unstyled contents'. Opened by a popper root like the unstyled contents.

#include <memory>

#include "headless/components/dialog/dialog_content.hpp"
#include "kit-common/kit.hpp"
#include "headless/components/drawer/drawer_content.hpp"

namespace radix_themes {

class DialogContent {
public:
    static rizu::Entity<DialogContent> create(std::shared_ptr<headless::DialogOptions> options,
                                              headless::SharedPopperContentState state, rizu::App& app);

    headless::SharedPopperContentState popper_state() const { return m_state; }
    const std::shared_ptr<headless::DialogOptions>& options() const { return m_options; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DialogContent>& cx);

    DialogContent(std::shared_ptr<headless::DialogOptions> options, headless::SharedPopperContentState state,
                  rizu::Entity<headless::DialogContent> inner)
        : m_options(std::move(options)), m_state(std::move(state)), m_inner(std::move(inner))
    {
    }

private:
    std::shared_ptr<headless::DialogOptions> m_options;
    headless::SharedPopperContentState m_state;
    rizu::Entity<headless::DialogContent> m_inner;
    // The list length right after the look's entry went in: an unchanged
    // list gets its entry replaced, not a second one.
    std::size_t m_styled_length = 0;
};

class DrawerContent {
public:
    static rizu::Entity<DrawerContent> create(std::shared_ptr<headless::DrawerOptions> options,
                                              headless::SharedPopperContentState state, rizu::App& app);

    headless::SharedPopperContentState popper_state() const { return m_state; }
    const std::shared_ptr<headless::DrawerOptions>& options() const { return m_options; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DrawerContent>& cx);

    DrawerContent(std::shared_ptr<headless::DrawerOptions> options, headless::SharedPopperContentState state,
                  rizu::Entity<headless::DrawerContent> inner)
        : m_options(std::move(options)), m_state(std::move(state)), m_inner(std::move(inner))
    {
    }

private:
    std::shared_ptr<headless::DrawerOptions> m_options;
    headless::SharedPopperContentState m_state;
    rizu::Entity<headless::DrawerContent> m_inner;
    std::size_t m_styled_length = 0;
};

using kit_common::set_kit_entry;

} // namespace radix_themes
