#pragma once

// The searchable select list: a kit `SelectContent` (soft highlight, colour
// role Primary, at least 12 rem wide) with a search field above its rows.
// The kit filters nothing: the caller's rows builder refills the rows, once
// with no query when the list first draws, then with the field's whole
// text after edits: once a frame, with the last text, however many keys
// came since the frame before. A popper root creates it at every opening, so the
// query starts empty each time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <rizu/app.hpp>

#include "vovud-ui/components/select/select_content.hpp"

namespace vovud_ui {

class QueryEdits;
class SearchSelectContent;

// Called on the main thread; it may replace the rows of `content.state()`
// (with `push_select_item`) and set the chosen row.
using SearchRowsBuilder = std::shared_ptr<
    std::function<void(const std::optional<rizu::SharedString>& query, SearchSelectContent& content, rizu::App&)>>;

struct SearchSelectState {
    std::optional<rizu::SharedString> placeholder;
    SearchRowsBuilder rows_builder;
    // Set by the first draw.
    bool opened = false;
    // Bit 0: the next draw fills the rows with no query.
    std::uint8_t refresh = 1;
    // The field's text since the last draw, which fills the rows with it.
    std::optional<rizu::SharedString> pending_query;
    // The tallest the rows have been since the list opened, and the length
    // of the list's styles after the entry that keeps it.
    float tallest_rows = 0;
    std::size_t styled_length = 0;
};

class SearchSelectContent {
public:
    // Its trigger opens on Down and Up too.
    static constexpr bool opens_on_arrows = true;

    static rizu::Entity<SearchSelectContent> create(rizu::App& app);

    // Changed in place, right after `create`.
    SearchSelectState& search_state() const { return *m_search; }
    const SearchSelectContent& placeholder(rizu::SharedString text) const;
    const SearchSelectContent& rows_builder(SearchRowsBuilder builder) const;

    // The list's state, shared with its `SelectContent`.
    const headless::SharedSelectContentState& state() const { return m_state; }
    const rizu::Entity<SelectContent>& select() const { return m_select; }
    headless::SharedPopperContentState popper_state() const { return m_popper; }

    rizu::AnyElement render(rizu::Window& window, rizu::Context<SearchSelectContent>& cx);

private:
    SearchSelectContent(headless::SharedSelectContentState state, headless::SharedPopperContentState popper, rizu::Entity<SelectContent> list);

    std::shared_ptr<SearchSelectState> m_search;
    headless::SharedSelectContentState m_state;
    headless::SharedPopperContentState m_popper;
    rizu::Entity<SelectContent> m_select;
    std::shared_ptr<QueryEdits> m_edits;

    // Refills the rows with the text typed since the last draw, if any.
    void apply_pending_query(rizu::App& app);
};

} // namespace vovud_ui
