#pragma once

// The view a tooltip builder returns: an entity holding the tooltip's
// content, drawn in a box passed through the application's one tooltip
// style (the `TooltipStyle` global, which the kits fill), so every tooltip
// of the program looks the same. Without that global the box takes
// `tooltip_base_style` alone.

#include <functional>
#include <memory>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/shared_string.hpp>

namespace headless {

struct TooltipStyle {
    std::shared_ptr<std::function<rizu::Div(rizu::Div, rizu::Window&, rizu::App&)>> style;
};

class Tooltip {
public:
    using Content = std::shared_ptr<std::function<std::vector<rizu::AnyElement>(rizu::Window&, rizu::App&)>>;

    static rizu::Entity<Tooltip> create(rizu::App& app);
    // A tooltip of one line of text.
    static rizu::Entity<Tooltip> text(rizu::SharedString text, rizu::App& app);

    Content content;

    rizu::AnyElement render(rizu::Window& window, rizu::Context<Tooltip>& cx);
};

// The geometry every tooltip box shares: white, a centred row, 0.75 rem
// away from what it is placed against, two soft shadows, small padding,
// 0.875 rem text on one line.
rizu::Div tooltip_base_style(rizu::Div box);

} // namespace headless
