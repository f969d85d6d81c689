/*
 * Layers text styles and prints them. A partial refinement is laid over another refinement or over
 * a full TextStyle, field by field, and resolve_text_style folds a whole stack of refinements onto
 * a default style. The full style can then turn its line height into whole pixels for a given rem
 * size. The debug_form overloads build readable text from the same types, with larger forms
 * calling the smaller ones for their parts.
 */
#include "rizu/text_style.hpp"

#include <cmath>

#include "style/debug_struct.hpp"
#include "style/optional_fields.hpp"

namespace rizu {

using style::DebugStruct;
using style::quoted;
using style::some;
using style::take;
using style::take_value;

// Default-constructed values all point at one empty list, built on first use, so making one costs
// no allocation and m_entries is not null.
FontFeatures::FontFeatures()
{
    static const auto empty = std::make_shared<const std::vector<Entry>>();
    m_entries = empty;
}

// The list is moved into a const vector behind a shared pointer, so it can be shared between
// holders without being changed through any of them.
FontFeatures::FontFeatures(std::vector<Entry> entries)
    : m_entries(std::make_shared<const std::vector<Entry>>(std::move(entries)))
{
}

// Handles the same sixteen fields as is_empty, TextStyle::refine and the refinement's debug_form.
// A new field has to be added to all four, since nothing here fails when one is left out.
void TextStyleRefinement::refine(const TextStyleRefinement& other)
{
    take(color, other.color);
    take(font_family, other.font_family);
    take(font_features, other.font_features);
    take(font_fallbacks, other.font_fallbacks);
    take(font_size, other.font_size);
    take(line_height, other.line_height);
    take(font_weight, other.font_weight);
    take(font_style, other.font_style);
    take(background_color, other.background_color);
    take(underline, other.underline);
    take(strikethrough, other.strikethrough);
    take(white_space, other.white_space);
    take(text_align, other.text_align);
    take(text_overflow, other.text_overflow);
    take(line_clamp, other.line_clamp);
    take(overflow_wrap, other.overflow_wrap);
}

// Tests whether fields are set, not what they hold: a line_clamp set to 0 still makes the
// refinement non-empty.
bool TextStyleRefinement::is_empty() const
{
    return !color && !font_family && !font_features && !font_fallbacks && !font_size && !line_height
        && !font_weight && !font_style && !background_color && !underline && !strikethrough
        && !white_space && !text_align && !text_overflow && !line_clamp && !overflow_wrap;
}

// Uses take_value where the full style holds a plain value, such as color, and take where the
// style's own field may itself be unset, such as underline.
void TextStyle::refine(const TextStyleRefinement& r)
{
    take_value(color, r.color);
    take_value(font_family, r.font_family);
    take_value(font_features, r.font_features);
    take(font_fallbacks, r.font_fallbacks);
    take_value(font_size, r.font_size);
    take_value(line_height, r.line_height);
    take_value(font_weight, r.font_weight);
    take_value(font_style, r.font_style);
    take(background_color, r.background_color);
    take(underline, r.underline);
    take(strikethrough, r.strikethrough);
    take_value(white_space, r.white_space);
    take_value(text_align, r.text_align);
    take(text_overflow, r.text_overflow);
    take(line_clamp, r.line_clamp);
    take(overflow_wrap, r.overflow_wrap);
}

// A fractional line height scales the font size, so the font size is converted to pixels first; an
// absolute one ignores the font size. The result is rounded to a whole pixel, halves going up for
// positive heights: a 15 px font at 1.5 gives 22.5, hence 23.
Pixels TextStyle::resolved_line_height(Pixels rem_size) const
{
    float font_px = font_size.to_pixels(rem_size).value;
    float height = line_height.is_fraction() ? line_height.fraction_value() * font_px
                                             : line_height.absolute().to_pixels(rem_size).value;
    return Pixels(std::round(height));
}

// Refinements are applied from first to last, so the order of the stack matters where two set the
// same field. An empty stack gives the default style.
TextStyle resolve_text_style(const std::vector<TextStyleRefinement>& stack)
{
    TextStyle style;
    for (const auto& refinement : stack)
        style.refine(refinement);
    return style;
}

// Each feature tag becomes a field name and its number the value, in the order the entries are
// stored.
std::string debug_form(const FontFeatures& features)
{
    DebugStruct d("FontFeatures");
    for (const auto& [tag, value] : features.entries())
        d.field(tag.view(), std::to_string(value));
    return d.finish();
}

std::string debug_form(const FontFallbacks& fallbacks)
{
    std::string out = "FontFallbacks([";
    // Keeps the separator between names only: no families gives "FontFallbacks([])".
    bool first = true;
    for (const auto& family : fallbacks.families()) {
        if (!first)
            out += ", ";
        out += quoted(family.view());
        first = false;
    }
    return out + "])";
}

namespace {

std::string optional_color(const std::optional<Hsla>& c) { return c ? some(to_string(*c)) : "None"; }

} // namespace

std::string debug_form(const UnderlineStyle& u)
{
    return DebugStruct("UnderlineStyle")
        .field("thickness", pixels_debug(u.thickness))
        .field("color", optional_color(u.color))
        .field("wavy", u.wavy ? "true" : "false")
        .finish();
}

std::string debug_form(const StrikethroughStyle& s)
{
    return DebugStruct("StrikethroughStyle")
        .field("thickness", pixels_debug(s.thickness))
        .field("color", optional_color(s.color))
        .finish();
}

// Truncate is the only kind tested for; a different kind prints as TruncateStart.
std::string debug_form(const TextOverflow& o)
{
    return fmt::format("{}({})", o.kind == TextOverflow::Kind::Truncate ? "Truncate" : "TruncateStart",
                       quoted(o.ellipsis.view()));
}

std::string_view debug_form(FontStyle v)
{
    // Indexed by the enumerator's number, so the names must stand in the enum's order, starting
    // from 0. There is no bounds check: a new enumerator needs its name here too.
    static constexpr std::string_view names[] = {"Normal", "Italic", "Oblique"};
    return names[static_cast<int>(v)];
}

std::string_view debug_form(WhiteSpace v) { return v == WhiteSpace::Normal ? "Normal" : "Nowrap"; }

std::string_view debug_form(TextAlign v)
{
    static constexpr std::string_view names[] = {"Left", "Center", "Right"};
    return names[static_cast<int>(v)];
}

std::string_view debug_form(OverflowWrap v)
{
    // Same rule as for FontStyle: one name per enumerator, in numeric order.
    static constexpr std::string_view names[] = {"WrapNormal", "WrapAnywhere", "WrapBreakWord"};
    return names[static_cast<int>(v)];
}

std::string debug_form(const TextStyleRefinement& r)
{
    DebugStruct d("TextStyleRefinement");
    // Hands the optional itself to set_field together with a printer for the value inside it, so
    // that the printers below deal with plain values only.
    auto field = [&](std::string_view name, const auto& value, auto&& print) { d.set_field(name, value, print); };
    // Some debug_form overloads return a string_view and others a string; converting here lets one
    // printer serve both.
    auto str = [](const auto& v) { return std::string(debug_form(v)); };
    field("color", r.color, [](Hsla c) { return to_string(c); });
    field("font_family", r.font_family, [](const SharedString& s) { return quoted(s.view()); });
    field("font_features", r.font_features, str);
    field("font_fallbacks", r.font_fallbacks, str);
    field("font_size", r.font_size, [](AbsoluteLength l) { return to_string(l); });
    field("line_height", r.line_height, [](DefiniteLength l) { return to_string(l); });
    field("font_weight", r.font_weight, [](FontWeight w) { return fmt::format("FontWeight({})", w.value); });
    field("font_style", r.font_style, str);
    field("background_color", r.background_color, [](Hsla c) { return to_string(c); });
    field("underline", r.underline, str);
    field("strikethrough", r.strikethrough, str);
    field("white_space", r.white_space, str);
    field("text_align", r.text_align, str);
    field("text_overflow", r.text_overflow, str);
    field("line_clamp", r.line_clamp, [](std::size_t n) { return std::to_string(n); });
    field("overflow_wrap", r.overflow_wrap, str);
    return d.finish();
}

} // namespace rizu
