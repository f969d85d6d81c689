#include <rizu/components/window/window_root.hpp>

#include <xstd/panic.hpp>

#include <rizu/app.hpp>
#include <rizu/components/focus_tab/focus_tab.hpp>
#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

namespace rizu {

AnyElement WindowRoot::render(Window&, Context<WindowRoot>& cx)
{
    AnyWeakEntity weak = cx.entity().any().downgrade();
    Div root = div().size_full();
    root.interactivity().action_listeners.push_back(
        {type_id_of<focus_tab::Tab>(), focus_tab::handler(weak, TabDirection::Next)});
    root.interactivity().action_listeners.push_back(
        {type_id_of<focus_tab::ShiftTab>(), focus_tab::handler(weak, TabDirection::Previous)});
    if (m_focus)
        std::move(root).track_focus(*m_focus);
    std::move(root).child(m_content);
    for (const Overlay& overlay : m_overlays)
        std::move(root).child(overlay.view);
    return std::move(root).into_any_element();
}

void WindowRoot::remove_overlays(const UniqueElementId& id)
{
    std::erase_if(m_overlays, [&](const Overlay& overlay) { return overlay.id == id; });
}

std::variant<Entity<WindowRoot>, AnyView> downcast_window_root(AnyView view)
{
    if (std::optional<Entity<WindowRoot>> root = view.entity().downcast<WindowRoot>())
        return std::move(*root);
    return view;
}

Entity<WindowRoot> window_root(const Window& window)
{
    const std::optional<AnyEntity>& root = window.root();
    std::optional<Entity<WindowRoot>> typed = root ? root->downcast<WindowRoot>() : std::nullopt;
    if (!typed)
        xstd::panic("root should be window root");
    return std::move(*typed);
}

} // namespace rizu
