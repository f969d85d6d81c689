#pragma once

// The unstyled body of a drawer that slides in from a window edge: a view
// opened by a popper root over a dimming backdrop, a column whose header
// stays while its body scrolls. It takes focus, answers
// `drawer_content::Cancel` in its key context "DrawerContent" (and
// `text_input::Enter` from a single-line field with its primary press), and
// closes
// through the popper protocol with a 150 ms slide back out. Also the layout
// functions the kits size drawers and their sections with.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/style.hpp>
#include <rizu/subscriber_set.hpp>

#include "headless/components/popper/popper_content.hpp"

namespace headless {

struct DrawerOptions;
using DrawerSectionBuilder =
    std::shared_ptr<std::function<rizu::AnyElement(const DrawerOptions&, rizu::Window&, rizu::App&)>>;

// Shared with the kit component that created the drawer.
struct DrawerOptions {
    rizu::StyleFns style;
    DrawerSectionBuilder header;
    DrawerSectionBuilder body;
    DrawerPlacement drawer_placement = DrawerPlacement::Right;
    // 0 to 4; the kits pass it to `drawer_size_style`.
    std::uint8_t size = 2;
    PrimaryPress primary;
    // The window's viewport, written by the look at every render so the
    // section builders can size their content to it.
    rizu::Size<rizu::Pixels> viewport_size{};
};

class DrawerContent {
public:
    static rizu::Entity<DrawerContent> create(std::shared_ptr<DrawerOptions> options, SharedPopperContentState state,
                                              rizu::App& app);

    SharedPopperContentState popper_state() const { return m_state; }
    const std::shared_ptr<DrawerOptions>& options() const { return m_options; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DrawerContent>& cx);

private:
    std::shared_ptr<DrawerOptions> m_options;
    SharedPopperContentState m_state;
    rizu::Subscription m_subscription;
};

// The kit's space scale: nine steps, step k is entry k − 1.
using SpaceScale = std::array<float, 9>;

// Top and Bottom: height r rem, full width, at most 80 % high; Left and
// Right: width r rem, full height, at most 80 % wide; r by size 0 to 4.
rizu::StyleRefinement drawer_size_style(rizu::StyleRefinement style, std::uint8_t size, DrawerPlacement placement);
rizu::StyleRefinement drawer_top_section_base(rizu::StyleRefinement style, std::uint8_t size, const SpaceScale& space);
rizu::StyleRefinement drawer_content_section_base(rizu::StyleRefinement style, std::uint8_t size,
                                                  const SpaceScale& space);
rizu::StyleRefinement drawer_actions_section_base(rizu::StyleRefinement style, std::uint8_t size,
                                                  const SpaceScale& space);
rizu::StyleRefinement drawer_form_entry_base(rizu::StyleRefinement style, std::uint8_t size, const SpaceScale& space);

} // namespace headless
