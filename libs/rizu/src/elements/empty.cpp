/*
 * Lays out as a childless node with display none, so it takes up no room in its parent.
 */
#include <rizu/elements/empty.hpp>

#include <rizu/window.hpp>

namespace rizu::components::empty {

std::pair<LayoutId, std::monostate> Empty::request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
{
    Style style;
    style.display = Display::None;
    return {window.request_layout(style, {}), {}};
}

} // namespace rizu::components::empty
