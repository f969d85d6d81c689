#include "rizu/text_system/font.hpp"

#include <bit>

#include "xstd/fx_hash.hpp"

namespace rizu {

namespace {

const std::vector<FontFeatures::Tag>& empty_tags()
{
    static const std::vector<FontFeatures::Tag> tags;
    return tags;
}

} // namespace

FontFeatures::FontFeatures(std::vector<Tag> tags)
    : m_tags(std::make_shared<const std::vector<Tag>>(std::move(tags)))
{
}

std::span<const FontFeatures::Tag> FontFeatures::tag_value_list() const
{
    return m_tags ? std::span<const Tag>(*m_tags) : std::span<const Tag>(empty_tags());
}

bool FontFeatures::operator==(const FontFeatures& other) const
{
    auto a = tag_value_list();
    auto b = other.tag_value_list();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

FontFallbacks::FontFallbacks(std::vector<SharedString> families)
    : m_families(std::make_shared<const std::vector<SharedString>>(std::move(families)))
{
}

std::span<const SharedString> FontFallbacks::fallback_list() const
{
    return m_families ? std::span<const SharedString>(*m_families) : std::span<const SharedString>();
}

bool FontFallbacks::operator==(const FontFallbacks& other) const
{
    auto a = fallback_list();
    auto b = other.fallback_list();
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

Font font(SharedString family)
{
    return Font{.family = std::move(family)};
}

std::size_t hash_value(const Font& font)
{
    xstd::FxHasher h;
    h.write_str(font.family.view());
    for (const auto& [tag, value] : font.features.tag_value_list()) {
        h.write_str(tag);
        h.write_u32(value);
    }
    h.write_u8(font.fallbacks.has_value());
    if (font.fallbacks) {
        for (const auto& family : font.fallbacks->fallback_list())
            h.write_str(family.view());
    }
    h.write_u32(std::bit_cast<std::uint32_t>(font.weight.value));
    h.write_u8(static_cast<std::uint8_t>(font.style));
    return h.finish();
}

} // namespace rizu

fmt::format_context::iterator fmt::formatter<rizu::FontStyle>::format(rizu::FontStyle s,
                                                                      fmt::format_context& ctx) const
{
    std::string_view name = "Normal";
    if (s == rizu::FontStyle::Italic)
        name = "Italic";
    else if (s == rizu::FontStyle::Oblique)
        name = "Oblique";
    return fmt::formatter<std::string_view>::format(name, ctx);
}

fmt::format_context::iterator fmt::formatter<rizu::Font>::format(const rizu::Font& f,
                                                                 fmt::format_context& ctx) const
{
    auto out = fmt::format_to(ctx.out(), "Font {{ family: \"{}\", features: FontFeatures([", f.family);
    bool first = true;
    for (const auto& [tag, value] : f.features.tag_value_list()) {
        out = fmt::format_to(out, "{}(\"{}\", {})", first ? "" : ", ", tag, value);
        first = false;
    }
    out = fmt::format_to(out, "]), fallbacks: ");
    if (f.fallbacks) {
        out = fmt::format_to(out, "Some(FontFallbacks([");
        first = true;
        for (const auto& family : f.fallbacks->fallback_list()) {
            out = fmt::format_to(out, "{}\"{}\"", first ? "" : ", ", family);
            first = false;
        }
        out = fmt::format_to(out, "]))");
    } else {
        out = fmt::format_to(out, "None");
    }
    // Floats print with a fractional part, as debug forms elsewhere do ("400.0").
    std::string weight = fmt::format("{}", f.weight.value);
    if (weight.find_first_of(".eni") == std::string::npos)
        weight += ".0";
    return fmt::format_to(out, ", weight: FontWeight({}), style: {} }}", weight, f.style);
}
