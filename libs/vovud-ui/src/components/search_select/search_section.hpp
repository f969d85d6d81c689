#pragma once

// The search field above the rows of a search select or search menu, and
// the section around it. The field tracks the list's focus handle, so it
// has the keyboard focus as soon as the popper root focuses the list.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <rizu/element.hpp>
#include <rizu/focus.hpp>
#include <rizu/shared_string.hpp>

namespace vovud_ui {

// Hands on each edit's whole text once. The field also reports its text
// when it first appears; that report (still the empty text the list opened
// with) is not an edit.
class QueryEdits {
public:
    bool is_edit(const std::string& text)
    {
        if (text == m_last)
            return false;
        m_last = text;
        return true;
    }

private:
    std::string m_last;
};

using OnQuery = std::function<void(rizu::SharedString query, rizu::App&)>;

// Padding 4 or 8 by list size and 12 at the sides, top corners on radius
// step 3, a 1-pixel bottom border in the theme's border colour.
rizu::AnyElement search_section(rizu::App& app, std::uint8_t size, std::optional<rizu::SharedString> placeholder,
                                rizu::FocusHandle focus, std::shared_ptr<QueryEdits> edits, OnQuery on_query);

// The style function that keeps a list's panel at least 12 rem wide.
rizu::StyleRefinement min_width_12_rems_style(rizu::StyleRefinement style);

} // namespace vovud_ui
