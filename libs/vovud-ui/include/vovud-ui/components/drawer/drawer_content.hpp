#pragma once

// The kit's side panel: a view opened by a popper root (usually
// `PopperRoot<DrawerContent>::drawer`) that slides in from a window edge. The
// look in force draws it; the caller fills `props` (header, body, placement,
// size) in the content builder and closes it through the popper state's
// renderer. Every render hands the look a fresh copy of the props, so a
// look's own style entry never lands in the caller's list, and a look switch
// shows the other look at the next frame.

#include <cstdint>
#include <memory>

#include <rizu/app.hpp>

#include "headless/components/drawer/drawer_content.hpp"

namespace radix_themes {
class DrawerContent;
}
namespace brisel_ui {
class DrawerContent;
}
namespace rizu {
class Div;
}

namespace vovud_ui {

class DrawerContent {
public:
    static constexpr const char* type_name = "vovud_ui::components::drawer::drawer_content::drawer_content::DrawerContent";

    // Default props (right edge, size 2), a new popper state.
    static rizu::Entity<DrawerContent> create(rizu::App& app);

    headless::DrawerOptions& props() { return *m_props; }
    headless::SharedPopperContentState popper_state() const { return m_state; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DrawerContent>& cx);

    DrawerContent(std::shared_ptr<headless::DrawerOptions> props, headless::SharedPopperContentState state,
                  rizu::Entity<radix_themes::DrawerContent> radix, rizu::Entity<brisel_ui::DrawerContent> brisel)
        : m_props(std::move(props)), m_state(std::move(state)), m_radix(std::move(radix)), m_brisel(std::move(brisel))
    {
    }

private:
    std::shared_ptr<headless::DrawerOptions> m_props;
    headless::SharedPopperContentState m_state;
    rizu::Entity<radix_themes::DrawerContent> m_radix;
    rizu::Entity<brisel_ui::DrawerContent> m_brisel;
};

// The sections laid out in a drawer, by the drawer's size (0 to 4), in the
// look in force.
rizu::Div drawer_top_section_style(rizu::Div div, std::uint8_t size, rizu::App& app);
rizu::Div drawer_content_section_style(rizu::Div div, std::uint8_t size, rizu::App& app);
rizu::Div drawer_form_entry_style(rizu::Div div, std::uint8_t size, rizu::App& app);
rizu::Div drawer_actions_section_style(rizu::Div div, std::uint8_t size, rizu::App& app);
// The label above a form field.
rizu::Div form_label_style(rizu::Div div, rizu::App& app);

} // namespace vovud_ui
