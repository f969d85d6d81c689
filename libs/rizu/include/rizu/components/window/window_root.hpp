#pragma once

// The root view of a window: the window's content view, the overlays that
// components open above it (popups, menus), and the Tab and Shift-Tab
// listeners that move focus through the frame's tab stops.

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <rizu/element.hpp>
#include <rizu/entity_map.hpp>
#include <rizu/focus.hpp>

namespace rizu {

class App;
class Window;
template <typename T>
class Context;

class WindowRoot {
public:
    struct Overlay {
        UniqueElementId id;
        AnyView view;
    };

    explicit WindowRoot(AnyView content) : m_content(std::move(content)) {}

    AnyElement render(Window& window, Context<WindowRoot>& cx);

    const AnyView& content() const { return m_content; }
    const std::vector<Overlay>& overlays() const { return m_overlays; }
    void add_overlay(UniqueElementId id, AnyView view) { m_overlays.push_back({std::move(id), std::move(view)}); }
    // Removes every overlay opened by the element `id`, keeping the others in order.
    void remove_overlays(const UniqueElementId& id);
    std::optional<FocusHandle>& focus_handle() { return m_focus; }

private:
    AnyView m_content;
    std::vector<Overlay> m_overlays;
    std::optional<FocusHandle> m_focus;
};

// The typed root view when `view` is a window root; otherwise `view` back.
std::variant<Entity<WindowRoot>, AnyView> downcast_window_root(AnyView view);

// The window's root view as a window root; aborts with "root should be
// window root" when the window has no root view or one of another type.
Entity<WindowRoot> window_root(const Window& window);

} // namespace rizu
