#pragma once

// The kit's popper root: wraps the trigger of an overlay (a select list, a
// menu, a dialog, a drawer) and opens its content on a press, as the
// unstyled popper root does. The three builders differ only in how the
// content is placed; each takes the caller's source location as the root's
// element id. The content type T gives `SharedPopperContentState
// popper_state() const`.
//
//     vovud_ui::PopperRoot<vovud_ui::DialogContent>::center()
//         .child(std::move(Button().label("Delete")).into_any_element())
//         .content([](Window& window, App& app) -> std::optional<Entity<DialogContent>> { … })
//         .into_any_element();

#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <utility>

#include <absl/container/inlined_vector.h>

#include <rizu/div.hpp>

#include "headless/components/popper/popper_root.hpp"

namespace vovud_ui {

// The seed every kit root starts its anchor from: no centre gap, 0 px wide,
// zero bounds, the right edge, both corners top-left.
headless::PopperAnchor popper_seed(headless::PopperAnchorType type);

template <typename T>
class PopperRoot {
public:
    using ContentBuilder = typename headless::PopperRoot<T>::ContentBuilder;

    // creation
    static PopperRoot drawer(std::source_location at = std::source_location::current())
    {
        return PopperRoot(headless::PopperAnchorType::Drawer, at);
    }
    static PopperRoot center(std::source_location at = std::source_location::current())
    {
        return PopperRoot(headless::PopperAnchorType::Center, at);
    }
    static PopperRoot component(std::source_location at = std::source_location::current())
    {
        return PopperRoot(headless::PopperAnchorType::Component, at);
    }

    // the trigger, the content and the anchor
    PopperRoot&& child(rizu::AnyElement element) &&
    {
        m_children.push_back(std::move(element));
        return std::move(*this);
    }
    PopperRoot&& content(ContentBuilder builder) &&
    {
        m_content = std::make_shared<ContentBuilder>(std::move(builder));
        return std::move(*this);
    }
    headless::PopperAnchor& anchor() { return m_seed; }
    // Replaces the id, for roots made in a loop at one place.
    PopperRoot&& id(rizu::ElementId id) &&
    {
        m_id = std::move(id);
        return std::move(*this);
    }

    // A root without content opens nothing.
    rizu::AnyElement into_any_element() &&
    {
        if (!m_content)
            m_content = std::make_shared<ContentBuilder>([](rizu::Window&, rizu::App&) { return std::nullopt; });
        return headless::PopperRoot<T>(std::move(m_id), trigger(), std::move(m_content))
            .anchor(m_seed)
            .into_any_element();
    }

private:
    PopperRoot(headless::PopperAnchorType type, std::source_location at)
        : m_id(rizu::ElementId::code_location(at)), m_seed(popper_seed(type))
    {
    }
    // One child is the trigger itself; several share a box.
    rizu::AnyElement trigger()
    {
        if (m_children.size() == 1)
            return std::move(m_children.front());
        rizu::Div box;
        for (rizu::AnyElement& child : m_children)
            (void)std::move(box).child(std::move(child));
        return std::move(box).into_any_element();
    }

    rizu::ElementId m_id;
    headless::PopperAnchor m_seed;
    absl::InlinedVector<rizu::AnyElement, 1> m_children;
    std::shared_ptr<ContentBuilder> m_content;
};

} // namespace vovud_ui
