#pragma once

// Text styles: the resolved `TextStyle` that shaping and drawing use, and the
// optional-field `TextStyleRefinement` that elements push while their subtree
// is drawn. A window's current text style is the default refined by every
// pushed refinement, bottom first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rizu/color.hpp"
#include "rizu/geometry.hpp"
#include "rizu/length.hpp"
#include "rizu/shared_string.hpp"

namespace rizu {

// OpenType feature settings, shared by reference count: copies share the list.
class FontFeatures {
public:
    using Entry = std::pair<SharedString, std::uint32_t>;

    // The shared empty list.
    FontFeatures();
    explicit FontFeatures(std::vector<Entry> entries);

    const std::vector<Entry>& entries() const { return *m_entries; }
    bool shares_with(const FontFeatures& other) const { return m_entries == other.m_entries; }
    long use_count() const { return m_entries.use_count(); }
    bool operator==(const FontFeatures& other) const { return *m_entries == *other.m_entries; }

private:
    std::shared_ptr<const std::vector<Entry>> m_entries;
};

// Fallback family names, shared by reference count.
class FontFallbacks {
public:
    FontFallbacks() : FontFallbacks(std::vector<SharedString>{}) {}
    explicit FontFallbacks(std::vector<SharedString> families)
        : m_families(std::make_shared<const std::vector<SharedString>>(std::move(families)))
    {
    }

    const std::vector<SharedString>& families() const { return *m_families; }
    bool shares_with(const FontFallbacks& other) const { return m_families == other.m_families; }
    bool operator==(const FontFallbacks& other) const { return *m_families == *other.m_families; }

private:
    std::shared_ptr<const std::vector<SharedString>> m_families;
};

struct FontWeight {
    float value = 400;

    static constexpr FontWeight thin() { return {100}; }
    static constexpr FontWeight light() { return {300}; }
    static constexpr FontWeight normal() { return {400}; }
    static constexpr FontWeight medium() { return {500}; }
    static constexpr FontWeight semibold() { return {600}; }
    static constexpr FontWeight bold() { return {700}; }
    static constexpr FontWeight black() { return {900}; }
    bool operator==(const FontWeight&) const = default;
};

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };
enum class WhiteSpace : std::uint8_t { Normal, Nowrap };
enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class OverflowWrap : std::uint8_t { WrapNormal, WrapAnywhere, WrapBreakWord };

struct UnderlineStyle {
    Pixels thickness{};
    // Unset: the text colour.
    std::optional<Hsla> color;
    bool wavy = false;
    bool operator==(const UnderlineStyle&) const = default;
};

struct StrikethroughStyle {
    Pixels thickness{};
    std::optional<Hsla> color;
    bool operator==(const StrikethroughStyle&) const = default;
};

// Truncation of overflowing text, with the text put in place of the cut part.
struct TextOverflow {
    enum class Kind : std::uint8_t { Truncate, TruncateStart };
    Kind kind = Kind::Truncate;
    SharedString ellipsis;

    static TextOverflow truncate(SharedString e) { return {Kind::Truncate, std::move(e)}; }
    static TextOverflow truncate_start(SharedString e) { return {Kind::TruncateStart, std::move(e)}; }
    bool operator==(const TextOverflow&) const = default;
};

// Every field optional; laid over a text style or another refinement.
struct TextStyleRefinement {
    std::optional<Hsla> color;
    std::optional<SharedString> font_family;
    std::optional<FontFeatures> font_features;
    std::optional<FontFallbacks> font_fallbacks;
    std::optional<AbsoluteLength> font_size;
    // A fraction is a multiple of the font size.
    std::optional<DefiniteLength> line_height;
    std::optional<FontWeight> font_weight;
    std::optional<FontStyle> font_style;
    std::optional<Hsla> background_color;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
    std::optional<WhiteSpace> white_space;
    std::optional<TextAlign> text_align;
    std::optional<TextOverflow> text_overflow;
    std::optional<std::size_t> line_clamp;
    std::optional<OverflowWrap> overflow_wrap;

    // Every field `other` sets replaces this one's; lists are shared.
    void refine(const TextStyleRefinement& other);
    bool is_empty() const;
    bool is_set() const { return !is_empty(); }
    // The refinement when it sets anything: only then is it pushed on the
    // window's text-style stack.
    static std::optional<TextStyleRefinement> non_empty(const TextStyleRefinement& refinement)
    {
        if (refinement.is_empty())
            return std::nullopt;
        return refinement;
    }
    bool operator==(const TextStyleRefinement&) const = default;
};

struct TextStyle {
    Hsla color = Hsla::black();
    SharedString font_family = SharedString::from_static(".SystemUIFont");
    FontFeatures font_features;
    std::optional<FontFallbacks> font_fallbacks;
    AbsoluteLength font_size = Rems(1);
    DefiniteLength line_height = DefiniteLength::fraction(1.618034f);
    FontWeight font_weight = FontWeight::normal();
    FontStyle font_style = FontStyle::Normal;
    std::optional<Hsla> background_color;
    std::optional<UnderlineStyle> underline;
    std::optional<StrikethroughStyle> strikethrough;
    WhiteSpace white_space = WhiteSpace::Normal;
    TextAlign text_align = TextAlign::Left;
    std::optional<TextOverflow> text_overflow;
    std::optional<std::size_t> line_clamp;
    std::optional<OverflowWrap> overflow_wrap;

    // Replaces every field the refinement sets; it cannot clear a field.
    void refine(const TextStyleRefinement& refinement);
    // The line height in whole pixels, halves rounded away from zero.
    Pixels resolved_line_height(Pixels rem_size) const;
    Pixels font_size_pixels(Pixels rem_size) const { return font_size.to_pixels(rem_size); }
    bool operator==(const TextStyle&) const = default;
};

// The default style refined by each entry, first to last.
TextStyle resolve_text_style(const std::vector<TextStyleRefinement>& stack);

// "TextStyleRefinement { color: Some(..), .. }": the set fields only.
std::string debug_form(const TextStyleRefinement& refinement);
std::string debug_form(const FontFeatures& features);
std::string debug_form(const FontFallbacks& fallbacks);
std::string debug_form(const UnderlineStyle& underline);
std::string debug_form(const StrikethroughStyle& strikethrough);
std::string debug_form(const TextOverflow& overflow);
std::string_view debug_form(FontStyle v);
std::string_view debug_form(WhiteSpace v);
std::string_view debug_form(TextAlign v);
std::string_view debug_form(OverflowWrap v);

} // namespace rizu
