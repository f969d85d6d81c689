/*
 * Sets up an App for the component library: default renderers as globals, then the key bindings.
 * component_key_bindings only builds the list and touches no App; init is what binds it, after the
 * globals are in place.
 */
#include "headless/xinit.hpp"

#include <rizu/app.hpp>
#include <xlog/log.hpp>
#include <rizu/div.hpp>

#include "headless/actions.hpp"
#include "headless/components/popper/popper_elements.hpp"
#include "headless/components/resizer/resizer_components.hpp"

namespace headless {

// The last argument is the key context a binding is limited to. It lets "up", "down" and "escape"
// appear several times with different actions, one for each kind of content, without clashing.
std::vector<rizu::KeyBinding> component_key_bindings()
{
    std::vector<rizu::KeyBinding> b;
    b.push_back(rizu::KeyBinding::make("ctrl-c", rich_text::Copy{}, "RichText"));
    b.push_back(rizu::KeyBinding::make("ctrl-shift-c", rich_text::CopyRichText{}, "RichText"));
    b.push_back(rizu::KeyBinding::make("up", select::SelectPrevious{}, "SelectContent"));
    b.push_back(rizu::KeyBinding::make("down", select::SelectNext{}, "SelectContent"));
    b.push_back(rizu::KeyBinding::make("escape", select::Cancel{}, "SelectContent"));
    b.push_back(rizu::KeyBinding::make("up", menu::SelectPrevious{}, "MenuContent"));
    b.push_back(rizu::KeyBinding::make("down", menu::SelectNext{}, "MenuContent"));
    b.push_back(rizu::KeyBinding::make("escape", menu::Cancel{}, "MenuContent"));
    b.push_back(rizu::KeyBinding::make("escape", dialog_content::Cancel{}, "DialogContent"));
    b.push_back(rizu::KeyBinding::make("escape", drawer_content::Cancel{}, "DrawerContent"));
    return b;
}

void install_component_globals(rizu::App& app)
{
    // The default handle is the line it is given, painted black.
    app.set_global(ResizerComponents{std::make_shared<HandleRenderer>(
        [](rizu::Div line, rizu::Window&, rizu::App&) { return std::move(line).bg(rizu::Hsla::black()).into_any_element(); })});
    // The default backdrop hands its box back unchanged, so it adds no look of its own.
    app.set_global(PopperElements{std::make_shared<PopperElements::Backdrop>(
        [](rizu::Div box, rizu::Window&, rizu::App&) { return box; })});
    XLOG_INFO("headless::xinit", "headless is initialized");
}

void init(rizu::App& app)
{
    install_component_globals(app);
    app.bind_keys(component_key_bindings());
}

} // namespace headless
