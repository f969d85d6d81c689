/*
 * Adds an update toast to the toaster's stack: its text names the version, its timeout is cleared,
 * and a click on it calls the restart hook.
 */
#include "vovud-ui/xtoaster/app.hpp"

#include <fmt/format.h>
#include <xlog/log.hpp>

#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>

namespace vovud_ui::xtoaster {

void toast_app_update(std::string_view version, const rizu::Entity<Toaster>& toaster, rizu::App& app,
                      RestartHook restart)
{
    XLOG_DEBUG("vovud_ui::xtoaster::app", "toast_app_update");
    toaster.update(app, [&](Toaster& stack, rizu::Context<Toaster>& cx) {
        rizu::Entity<Toast> toast = Toast::create(cx.app);
        toast.update(cx.app, [&](Toast& t, rizu::Context<Toast>&) {
            t.set_text(rizu::SharedString(fmt::format("Click to update to v{}", version)));
            t.persistent();
            t.root_builder([restart = std::move(restart)](rizu::Div root) {
                root.interactivity().element_id = rizu::ElementId("Toast");
                // The hook is copied into the click handler, not moved, so the builder keeps its
                // own and can style the root again.
                return std::move(root).on_click(
                    [restart](const rizu::ClickEvent&, rizu::Window&, rizu::App& a) { restart(a); });
            });
        });
        stack.add(toast, cx);
    });
}

} // namespace vovud_ui::xtoaster
