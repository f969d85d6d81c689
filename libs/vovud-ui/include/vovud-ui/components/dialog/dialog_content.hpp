#pragma once

// The kit's modal dialog: a view opened by a popper root (usually
// `PopperRoot<DialogContent>::center`). Both looks give it the same shape;
// its colours and section styles follow the look in force. The caller fills `props` (width, children) in the content builder
// and closes the dialog through the popper state's renderer. Every render
// hands the look a fresh copy of the props, so the look's own style entry
// never lands in the caller's list.

#include <memory>

#include <rizu/app.hpp>

#include "headless/components/dialog/dialog_content.hpp"

namespace radix_themes {
class DialogContent;
}
namespace brisel_ui {
class DialogContent;
}
namespace rizu {
class Div;
}

namespace vovud_ui {

class DialogContent {
public:
    static constexpr const char* type_name = "vovud_ui::components::dialog::dialog_content::dialog_content::DialogContent";

    // Default props (size 2, 0 px wide), a new popper state.
    static rizu::Entity<DialogContent> create(rizu::App& app);

    headless::DialogOptions& props() { return *m_props; }
    headless::SharedPopperContentState popper_state() const { return m_state; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DialogContent>& cx);

    DialogContent(std::shared_ptr<headless::DialogOptions> props, headless::SharedPopperContentState state,
                  rizu::Entity<radix_themes::DialogContent> radix, rizu::Entity<brisel_ui::DialogContent> brisel)
        : m_props(std::move(props)), m_state(std::move(state)), m_radix(std::move(radix)), m_brisel(std::move(brisel))
    {
    }

private:
    std::shared_ptr<headless::DialogOptions> m_props;
    headless::SharedPopperContentState m_state;
    // One per design system.
    rizu::Entity<radix_themes::DialogContent> m_radix;
    rizu::Entity<brisel_ui::DialogContent> m_brisel;
};

// The title and the body text of a dialog, in the look in force.
rizu::Div dialog_top_section(rizu::Div div, rizu::App& app);
rizu::Div dialog_section(rizu::Div div, rizu::App& app);

} // namespace vovud_ui
