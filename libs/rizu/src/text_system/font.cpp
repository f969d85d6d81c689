/*
 * Builds a font from a family name, hashes fonts and formats them for debug output. The hash and
 * the printed form both walk the family, features, fallbacks, weight and style in that order, so
 * either depends on the order of the feature and fallback lists.
 */
#include "rizu/text_system/font.hpp"

#include <bit>

#include "xstd/fx_hash.hpp"

namespace rizu {

Font font(SharedString family)
{
    // Members not named here keep their default initializers.
    return Font{.family = std::move(family)};
}

std::size_t hash_value(const Font& font)
{
    xstd::FxHasher h;
    h.write_str(font.family.view());
    for (const auto& [tag, value] : font.features.entries()) {
        h.write_str(tag.view());
        h.write_u32(value);
    }
    // Writing the presence flag first feeds the hasher different input for no fallbacks and for an
    // empty fallback list.
    h.write_u8(font.fallbacks.has_value());
    if (font.fallbacks) {
        for (const auto& family : font.fallbacks->families())
            h.write_str(family.view());
    }
    h.write_u32(std::bit_cast<std::uint32_t>(font.weight.value));
    h.write_u8(static_cast<std::uint8_t>(font.style));
    return h.finish();
}

} // namespace rizu

fmt::format_context::iterator fmt::formatter<rizu::Font>::format(const rizu::Font& f,
                                                                 fmt::format_context& ctx) const
{
    auto out = fmt::format_to(ctx.out(), "Font {{ family: \"{}\", features: FontFeatures([", f.family);
    bool first = true;
    for (const auto& [tag, value] : f.features.entries()) {
        out = fmt::format_to(out, "{}(\"{}\", {})", first ? "" : ", ", tag, value);
        first = false;
    }
    out = fmt::format_to(out, "]), fallbacks: ");
    if (f.fallbacks) {
        out = fmt::format_to(out, "Some(FontFallbacks([");
        first = true;
        for (const auto& family : f.fallbacks->families()) {
            out = fmt::format_to(out, "{}\"{}\"", first ? "" : ", ", family);
            first = false;
        }
        out = fmt::format_to(out, "]))");
    } else {
        out = fmt::format_to(out, "None");
    }
    // Floats print with a fractional part, as debug forms elsewhere do ("400.0").
    std::string weight = fmt::format("{}", f.weight.value);
    // An exponent, "nan" or "inf" contains one of these letters and is left as it is; a bare "400"
    // gets the suffix.
    if (weight.find_first_of(".eni") == std::string::npos)
        weight += ".0";
    return fmt::format_to(out, ", weight: FontWeight({}), style: {} }}", weight, rizu::debug_form(f.style));
}
