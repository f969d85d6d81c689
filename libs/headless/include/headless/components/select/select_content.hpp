#pragma once

// The unstyled list of a select: rows with one current choice, opened by a
// popper root. It owns the highlighted row, its keyboard actions in the key
// context "SelectContent" ("up", "down", "escape" by default), pointer
// highlighting and dismissal; every look comes from a kit's style lists. A
// pick runs the row's callback and closes the list; keyboard moves never
// change `selected_ix` (only the caller does). A list of items alone (no
// separators or custom rows) builds only the rows in view once it knows
// their height.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/components/scroll/scroll_handle.hpp>
#include <rizu/subscriber_set.hpp>

#include "palette/radix_theme.hpp"

#include "headless/components/select/list_content.hpp"

namespace headless {

struct SelectItem : ListItemBase {
    using ListItemBase::ListItemBase;
    // Label children, built every frame.
    std::vector<ElementBuilder> label;
    rizu::StyleFns chosen_style;
    rizu::StyleFns indicator_style;
    // The check mark shown in the indicator box of the chosen row.
    ElementBuilder indicator;
};

using SelectRow = ListRow<SelectItem>;
struct SelectContentState;
using SelectHeader = std::shared_ptr<
    std::function<rizu::AnyElement(const std::shared_ptr<SelectContentState>&, rizu::Window&, rizu::App&)>>;

struct SelectContentState {
    std::optional<std::size_t> focused_ix;
    std::optional<std::size_t> selected_ix;
    std::vector<SelectRow> items;
    rizu::StyleFns content_styles;
    rizu::StyleFns list_styles;
    rizu::StyleFns separator_styles;
    rizu::ScrollHandle scroll_handle;
    // A row to bring into view at the next frame: the keyboard's highlight,
    // or the chosen row when the list first shows.
    std::optional<std::size_t> reveal_ix;
    bool shown = false;
    // The widest the rows have been since the list opened: rows narrowed by
    // a search keep the box's width, so it stays where it opened.
    float widest_row = 0;
    // Known once a frame laid out rows of one height: from then on only the
    // rows in view are built, so a long list costs what a short one does.
    // Rows of several heights are all built, as rows other than items are.
    std::optional<RowGeometry> row_geometry;
    bool uneven_rows = false;
    SelectHeader header;
    // Brings the rows up to date before a key moves in them or picks one:
    // a header may hold back what was typed until the next frame.
    std::shared_ptr<std::function<void(rizu::App&)>> settle;
    // Handed to the rows and the kit.
    std::uint8_t size = 1;
    std::uint8_t item_look = 1;
    palette::ColorVariant color_variant = palette::ColorVariant::Muted;
    std::uint8_t color_name = no_color_name;
    bool high_contrast = false;
};

using SharedSelectContentState = std::shared_ptr<SelectContentState>;

// Adds a kit's styles to the copy of the state one frame draws; the shared
// state keeps only the caller's.
using SelectLook = std::function<void(SelectContentState& frame, rizu::App&)>;

class SelectContent {
public:
    // Its trigger opens on Down and Up too.
    static constexpr bool opens_on_arrows = true;

    static rizu::Entity<SelectContent> create(rizu::App& app, SelectLook look = {});
    // A content over a state and popper shared with other contents (one per
    // look), each closing with the same renderer.
    static rizu::Entity<SelectContent> create(rizu::App& app, SharedSelectContentState state,
                                              SharedPopperContentState popper, SelectLook look);

    const SharedSelectContentState& state() const { return m_state; }
    SharedPopperContentState popper_state() const { return m_popper; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<SelectContent>& cx);

    // The keyboard moves, also reachable as actions.
    void move_highlight(ListMove move, rizu::Context<SelectContent>& cx);
    void cancel(rizu::Context<SelectContent>& cx);

private:
    friend struct list_content_impl::Ops<SelectContent>;
    SharedSelectContentState m_state;
    SharedPopperContentState m_popper;
    SelectLook m_look;
    rizu::Subscription m_subscription;
};

} // namespace headless
