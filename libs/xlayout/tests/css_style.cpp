/*
 * Turns CSS declaration text into an engine style for tests run by GoogleTest. parse_css cuts the
 * text at semicolons, cuts each declaration at its first colon and picks a branch by property
 * name; small converters then read the value. Lists of values go through split, and lengths build
 * on dimension. Unknown properties and unknown alignment or overflow keywords report a non-fatal
 * failure and parsing goes on, while display, position, flex-direction and flex-wrap fall back
 * quietly to a default. No state is kept between calls.
 */
#include "css_style.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace xlayout::testing {

namespace {

// Strips spaces, tabs and newlines at both ends and returns a string of its own, so the result
// does not depend on the text behind the view.
std::string trim(std::string_view s)
{
    std::size_t a = s.find_first_not_of(" \t\n");
    // Blank or empty text has no first character to keep; without this return, substr would get
    // npos as its start and throw.
    if (a == std::string_view::npos)
        return {};
    std::size_t b = s.find_last_not_of(" \t\n");
    // Both positions are inclusive, hence the + 1: for " a b " they are 1 and 3, which keeps three
    // characters.
    return std::string(s.substr(a, b - a + 1));
}

// Cuts at separators outside parentheses, so the spaces in "minmax(0, 1fr)" do not break it apart.
// Parts come back trimmed and in order.
std::vector<std::string> split(std::string_view s, char sep)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    int depth = 0;
    // Runs one step past the last character so that the final part, which no separator follows, is
    // stored as well.
    for (std::size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] == '(')
            ++depth;
        if (i < s.size() && s[i] == ')')
            --depth;
        if (i == s.size() || (s[i] == sep && depth == 0)) {
            std::string part = trim(s.substr(start, i - start));
            // Empty parts are dropped, so a trailing semicolon or a run of spaces adds nothing:
            // "1px  2px" at spaces gives two parts.
            if (!part.empty())
                out.push_back(part);
            start = i + 1;
        }
    }
    return out;
}

// strtof stops where the number ends, so the unit is ignored: "12px" gives 12 points. A percentage
// is kept as a fraction, "25%" as 0.25. Text without a leading number reads as 0.
Dimension dimension(const std::string& v)
{
    if (v == "auto")
        return Dimension::automatic();
    float f = std::strtof(v.c_str(), nullptr);
    if (v.ends_with("%"))
        return Dimension::percent(f / 100.0f);
    return Dimension::points(f);
}

// Reuses dimension for the number; a percent value arrives here already as a fraction and must not
// be divided again.
LengthPercentage length(const std::string& v)
{
    Dimension d = dimension(v);
    return d.kind == Dimension::Kind::Percent ? LengthPercentage::percent(d.value)
                                              : LengthPercentage::points(d.value);
}

// Expands the CSS shorthand to four values in the order top, right, bottom, left, then reorders
// them for Rect, whose order is left, right, top, bottom. "1px 2px 3px" becomes 1 2 3 2, so left
// and right are 2, top is 1 and bottom is 3.
template <typename T, typename F>
Rect<T> edges(const std::string& v, F convert)
{
    std::vector<std::string> p = split(v, ' ');
    while (p.size() < 4) {
        // top right bottom left, CSS shorthand expansion
        if (p.size() == 1)
            p = {p[0], p[0], p[0], p[0]};
        else if (p.size() == 2)
            p = {p[0], p[1], p[0], p[1]};
        else if (p.size() == 3)
            p = {p[0], p[1], p[2], p[1]};
    }
    return {convert(p[3]), convert(p[1]), convert(p[0]), convert(p[2])};
}

// Serves both align-items and align-self. The value returned after a failure only lets parsing go
// on, since the test has failed by then.
AlignItems align_items(const std::string& v)
{
    if (v == "start") return AlignItems::Start;
    if (v == "end") return AlignItems::End;
    if (v == "flex-start") return AlignItems::FlexStart;
    if (v == "flex-end") return AlignItems::FlexEnd;
    if (v == "center") return AlignItems::Center;
    if (v == "baseline") return AlignItems::Baseline;
    if (v == "stretch") return AlignItems::Stretch;
    ADD_FAILURE() << "align value " << v;
    return AlignItems::Stretch;
}

// Serves justify-content as well as align-content, which take the same keywords here.
AlignContent align_content(const std::string& v)
{
    if (v == "start") return AlignContent::Start;
    if (v == "end") return AlignContent::End;
    if (v == "flex-start") return AlignContent::FlexStart;
    if (v == "flex-end") return AlignContent::FlexEnd;
    if (v == "center") return AlignContent::Center;
    if (v == "stretch") return AlignContent::Stretch;
    if (v == "space-between") return AlignContent::SpaceBetween;
    if (v == "space-evenly") return AlignContent::SpaceEvenly;
    if (v == "space-around") return AlignContent::SpaceAround;
    ADD_FAILURE() << "content alignment " << v;
    return AlignContent::Start;
}

Overflow overflow(const std::string& v)
{
    if (v == "visible") return Overflow::Visible;
    if (v == "clip") return Overflow::Clip;
    if (v == "hidden") return Overflow::Hidden;
    if (v == "scroll") return Overflow::Scroll;
    ADD_FAILURE() << "overflow " << v;
    return Overflow::Visible;
}

// "repeat(3, minmax(0, 1fr))" or "repeat(3, minmax(min-content, 1fr))"
GridTemplate grid_template(const std::string& v)
{
    GridTemplate t;
    // atoi reads from just after the first parenthesis and stops at the comma, so "repeat(3,
    // minmax(0, 1fr))" gives 3.
    t.count = static_cast<std::uint16_t>(std::atoi(v.c_str() + v.find('(') + 1));
    // Only the lower bound of the tracks is told apart; the upper bound in the text is not read.
    t.min = v.find("min-content") != std::string::npos ? GridTrackMin::MinContent : GridTrackMin::Zero;
    return t;
}

GridPlacement placement(const std::string& v)
{
    if (v == "auto")
        return GridPlacement::automatic();
    // Skips the four letters of "span"; atoi then passes over the blank, so "span 2" gives 2.
    if (v.starts_with("span"))
        return GridPlacement::span(static_cast<std::uint16_t>(std::atoi(v.c_str() + 4)));
    // Line numbers are signed, because CSS counts negative ones from the end of the grid.
    return GridPlacement::line(static_cast<std::int16_t>(std::atoi(v.c_str())));
}

Line<GridPlacement> grid_line(const std::string& v)
{
    std::vector<std::string> p = split(v, '/');
    Line<GridPlacement> l{placement(p[0]), GridPlacement::automatic()};
    if (p.size() > 1)
        l.end = placement(p[1]);
    return l;
}

} // namespace

// Declarations apply in the order written and later ones overwrite, so
// "padding:5px;padding-top:1px" leaves 1 at the top and 5 on the other sides. The scrollbar width
// comes from the caller, as no property sets it.
Style parse_css(std::string_view declarations, float scrollbar_width)
{
    Style s;
    s.scrollbar_width = scrollbar_width;
    for (const std::string& decl : split(declarations, ';')) {
        std::size_t colon = decl.find(':');
        std::string prop = trim(std::string_view(decl).substr(0, colon));
        std::string v = trim(std::string_view(decl).substr(colon + 1));
        if (prop == "display") {
            s.display = v == "flex" ? Display::Flex : v == "grid" ? Display::Grid : v == "none" ? Display::None
                                                                                                  : Display::Block;
        } else if (prop == "position") {
            s.position = v == "absolute" ? Position::Absolute : Position::Relative;
        } else if (prop == "overflow") {
            s.overflow = {overflow(v), overflow(v)};
        } else if (prop == "left") {
            s.inset.left = dimension(v);
        } else if (prop == "right") {
            s.inset.right = dimension(v);
        } else if (prop == "top") {
            s.inset.top = dimension(v);
        } else if (prop == "bottom") {
            s.inset.bottom = dimension(v);
        } else if (prop == "width") {
            s.size.width = dimension(v);
        } else if (prop == "height") {
            s.size.height = dimension(v);
        } else if (prop == "min-width") {
            s.min_size.width = dimension(v);
        } else if (prop == "min-height") {
            s.min_size.height = dimension(v);
        } else if (prop == "max-width") {
            s.max_size.width = dimension(v);
        } else if (prop == "max-height") {
            s.max_size.height = dimension(v);
        } else if (prop == "aspect-ratio") {
            s.aspect_ratio = std::strtof(v.c_str(), nullptr);
        } else if (prop == "margin") {
            s.margin = edges<Dimension>(v, dimension);
        } else if (prop == "margin-left") {
            s.margin.left = dimension(v);
        } else if (prop == "margin-right") {
            s.margin.right = dimension(v);
        } else if (prop == "margin-top") {
            s.margin.top = dimension(v);
        } else if (prop == "margin-bottom") {
            s.margin.bottom = dimension(v);
        } else if (prop == "padding") {
            s.padding = edges<LengthPercentage>(v, length);
        } else if (prop == "padding-top") {
            s.padding.top = length(v);
        } else if (prop == "border-width") {
            s.border = edges<LengthPercentage>(v, length);
        } else if (prop == "align-items") {
            s.align_items = align_items(v);
        } else if (prop == "align-self") {
            s.align_self = align_items(v);
        } else if (prop == "align-content") {
            s.align_content = align_content(v);
        } else if (prop == "justify-content") {
            s.justify_content = align_content(v);
        } else if (prop == "gap") {
            // CSS puts the row gap first, and that is the vertical distance: "10px 20px" gives
            // height 10 and width 20. A single value serves both.
            std::vector<std::string> p = split(v, ' ');
            s.gap.height = length(p[0]);
            s.gap.width = length(p.size() > 1 ? p[1] : p[0]);
        } else if (prop == "row-gap") {
            s.gap.height = length(v);
        } else if (prop == "column-gap") {
            s.gap.width = length(v);
        } else if (prop == "flex-direction") {
            s.flex_direction = v == "column"       ? FlexDirection::Column
                : v == "row-reverse"               ? FlexDirection::RowReverse
                : v == "column-reverse"            ? FlexDirection::ColumnReverse
                                                   : FlexDirection::Row;
        } else if (prop == "flex-wrap") {
            s.flex_wrap = v == "wrap" ? FlexWrap::Wrap : v == "wrap-reverse" ? FlexWrap::WrapReverse : FlexWrap::NoWrap;
        } else if (prop == "flex") {
            std::vector<std::string> p = split(v, ' ');
            // Needs the three-part form, such as "1 1 0%"; at() throws when a part is missing
            // instead of reading past the end.
            s.flex_grow = std::strtof(p.at(0).c_str(), nullptr);
            s.flex_shrink = std::strtof(p.at(1).c_str(), nullptr);
            s.flex_basis = dimension(p.at(2));
        } else if (prop == "flex-basis") {
            s.flex_basis = dimension(v);
        } else if (prop == "flex-grow") {
            s.flex_grow = std::strtof(v.c_str(), nullptr);
        } else if (prop == "flex-shrink") {
            s.flex_shrink = std::strtof(v.c_str(), nullptr);
        } else if (prop == "grid-template-columns") {
            s.grid_template_columns = grid_template(v);
        } else if (prop == "grid-template-rows") {
            s.grid_template_rows = grid_template(v);
        } else if (prop == "grid-row") {
            s.grid_row = grid_line(v);
        } else if (prop == "grid-column") {
            s.grid_column = grid_line(v);
        } else {
            ADD_FAILURE() << "unknown property " << prop;
        }
    }
    return s;
}

} // namespace xlayout::testing
