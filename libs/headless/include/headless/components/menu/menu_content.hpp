#pragma once

// The unstyled list of a menu: commands opened by a popper root, with the
// keyboard actions of the key context "MenuContent" ("up", "down",
// "escape" by default), pointer highlighting and dismissal. Unlike a select
// it has no current choice, and every item is a tab stop with index 0.
// Keyboard focus follows the highlight onto the rows, so enter or space
// acts on the highlighted row as a click would; a menu with a header (a
// search field) leaves the keyboard in the header instead, and enter there
// picks the highlighted row.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/div.hpp>
#include <rizu/subscriber_set.hpp>

#include "palette/radix_theme.hpp"

#include "headless/components/select/list_content.hpp"

namespace headless {

struct MenuItem;
// The row's last child, built from the item.
using MenuItemChild = std::shared_ptr<std::function<rizu::AnyElement(const MenuItem&, rizu::Window&, rizu::App&)>>;
// Builds the whole row from the item and the box carrying the listeners
// the content added.
using MenuItemRender =
    std::shared_ptr<std::function<rizu::AnyElement(const MenuItem&, rizu::Div, rizu::Window&, rizu::App&)>>;

struct MenuItem : ListItemBase {
    using ListItemBase::ListItemBase;
    MenuItemChild child;
    MenuItemRender render;
};

using MenuRow = ListRow<MenuItem>;
struct MenuContentState;
using MenuHeader = std::shared_ptr<
    std::function<rizu::AnyElement(const std::shared_ptr<MenuContentState>&, rizu::Window&, rizu::App&)>>;

struct MenuContentState {
    std::optional<std::size_t> focused_ix;
    std::vector<MenuRow> items;
    rizu::StyleFns content_styles;
    rizu::StyleFns list_styles;
    rizu::StyleFns separator_styles;
    // The scroll area's handle, through which the highlight is kept in view.
    rizu::ScrollHandle scroll_handle;
    // A row to bring into view at the next frame: the keyboard's highlight.
    std::optional<std::size_t> reveal_ix;
    bool shown = false;
    // The widest the rows have been since the list opened: rows narrowed by
    // a search keep the box's width, so it stays where it opened.
    float widest_row = 0;
    MenuHeader header;
    std::uint8_t size = 1;
    std::uint8_t item_look = 1;
    palette::ColorVariant color_variant = palette::ColorVariant::Muted;
    std::uint8_t color_name = no_color_name;
    bool high_contrast = false;
};

using SharedMenuContentState = std::shared_ptr<MenuContentState>;

// Adds a kit's styles to the copy of the state one frame draws; the shared
// state keeps only the caller's.
using MenuLook = std::function<void(MenuContentState& frame, rizu::App&)>;

class MenuContent {
public:
    static rizu::Entity<MenuContent> create(rizu::App& app, MenuLook look = {});
    // A content over a state and popper shared with other contents (one per
    // look), each closing with the same renderer.
    static rizu::Entity<MenuContent> create(rizu::App& app, SharedMenuContentState state,
                                            SharedPopperContentState popper, MenuLook look);

    const SharedMenuContentState& state() const { return m_state; }
    SharedPopperContentState popper_state() const { return m_popper; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<MenuContent>& cx);

    void move_highlight(ListMove move, rizu::Context<MenuContent>& cx);
    void cancel(rizu::Context<MenuContent>& cx);
    // Moves keyboard focus to the highlighted row while the focus is on the
    // menu (its box or a row) and the menu has no header.
    void focus_highlighted(rizu::Window& window, rizu::App& app);

private:
    friend struct list_content_impl::Ops<MenuContent>;
    SharedMenuContentState m_state;
    SharedPopperContentState m_popper;
    MenuLook m_look;
    rizu::Subscription m_subscription;
    // One focus handle per row index, made as rows are drawn.
    std::shared_ptr<std::vector<rizu::FocusHandle>> m_row_focus = std::make_shared<std::vector<rizu::FocusHandle>>();
};

} // namespace headless
