#pragma once

// The brisel-look toast, drawer and dialog: views wrapping the unstyled ones
// that lay the look's box style under the shared options' own style
// functions at every render; and the look's tooltip box. The dialog keeps
// the first look's shape and takes its colours from the colour theme.

#include <memory>

#include <rizu/div.hpp>

#include "headless/components/dialog/dialog_content.hpp"
#include "headless/components/drawer/drawer_content.hpp"
#include "headless/components/toaster/toast.hpp"

namespace brisel_ui {

class Toast {
public:
    static rizu::Entity<Toast> create(headless::SharedToastState state, rizu::App& app);
    Toast(headless::SharedToastState state, rizu::Entity<headless::Toast> inner)
        : m_state(std::move(state)), m_inner(std::move(inner))
    {
    }

    const headless::SharedToastState& toast_state() const { return m_state; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<Toast>& cx);

private:
    headless::SharedToastState m_state;
    rizu::Entity<headless::Toast> m_inner;
    std::size_t m_styled_length = 0;
};

class DrawerContent {
public:
    static rizu::Entity<DrawerContent> create(std::shared_ptr<headless::DrawerOptions> options,
                                              headless::SharedPopperContentState state, rizu::App& app);
    DrawerContent(std::shared_ptr<headless::DrawerOptions> options, headless::SharedPopperContentState state,
                  rizu::Entity<headless::DrawerContent> inner)
        : m_options(std::move(options)), m_state(std::move(state)), m_inner(std::move(inner))
    {
    }

    headless::SharedPopperContentState popper_state() const { return m_state; }
    const std::shared_ptr<headless::DrawerOptions>& options() const { return m_options; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DrawerContent>& cx);

private:
    std::shared_ptr<headless::DrawerOptions> m_options;
    headless::SharedPopperContentState m_state;
    rizu::Entity<headless::DrawerContent> m_inner;
    std::size_t m_styled_length = 0;
};

class DialogContent {
public:
    static rizu::Entity<DialogContent> create(std::shared_ptr<headless::DialogOptions> options,
                                              headless::SharedPopperContentState state, rizu::App& app);
    DialogContent(std::shared_ptr<headless::DialogOptions> options, headless::SharedPopperContentState state,
                  rizu::Entity<headless::DialogContent> inner)
        : m_options(std::move(options)), m_state(std::move(state)), m_inner(std::move(inner))
    {
    }

    headless::SharedPopperContentState popper_state() const { return m_state; }
    const std::shared_ptr<headless::DialogOptions>& options() const { return m_options; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DialogContent>& cx);

private:
    std::shared_ptr<headless::DialogOptions> m_options;
    headless::SharedPopperContentState m_state;
    rizu::Entity<headless::DialogContent> m_inner;
    std::size_t m_styled_length = 0;
};

// The shared tooltip geometry on Muted solid 12 with Muted solid 1 text.
rizu::Div tooltip_box(rizu::Div box, rizu::Window& window, rizu::App& app);

} // namespace brisel_ui
