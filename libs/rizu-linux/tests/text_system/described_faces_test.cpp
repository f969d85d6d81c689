/*
 * Compares fonts handed over as bare bytes with fonts that bring a description of their families,
 * weight and style. One text system is built from each kind and both get the same requests; a
 * fingerprint of metrics and shaped glyphs then tells whether they chose the same face, which does
 * not depend on how either system numbers its fonts. A second test describes a face whose bytes
 * are not a font, and follows the choice to another face of the family, or to an error where the
 * family has no other.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "embedded-fonts/font_data.hpp"
#include "rizu-linux/text_system.hpp"

namespace rizu_linux {
namespace described_faces_test {

using rizu::FontId;
using rizu::FontStyle;

std::shared_ptr<LinuxTextSystem> system_with(std::vector<rizu::FontData> fonts)
{
    auto created = LinuxTextSystem::create();
    EXPECT_TRUE(created.has_value());
    auto added = (*created)->add_fonts(std::move(fonts));
    EXPECT_TRUE(added.has_value()) << (added ? "" : added.error().to_string());
    return *created;
}

// What tells faces of one family apart: the metrics and the advances of a
// line, and the glyphs it shapes to.
std::string fingerprint(LinuxTextSystem& system, const rizu::Font& font)
{
    auto id = system.font_id(font);
    // Two systems that both find nothing get equal fingerprints, so a comparison alone does not
    // prove that a face was found.
    if (!id)
        return "no face";
    const auto m = system.font_metrics(*id);
    std::string out = fmt::format("{} {} {} {} {} |", m.units_per_em, m.ascent, m.descent, m.cap_height,
                                  m.bounding_box.size.width);
    const std::string_view text = "Hamburgefonstiv 0->1";
    // The run's length is in bytes and spans the whole text, so a single font shapes all that it
    // can.
    rizu::LineLayoutRun run{text.size(), *id, 16, 20};
    for (const auto& shaped : system.layout_line(text, std::span(&run, 1)).runs)
        for (const auto& glyph : shaped.glyphs)
            out += fmt::format(" {}:{}", glyph.id, glyph.advance);
    return out;
}

rizu::Font request(std::string_view family, float weight, FontStyle style)
{
    rizu::Font font = rizu::font(rizu::SharedString(family));
    font.weight = {weight};
    font.style = style;
    return font;
}

TEST(DescribedFaces, EmbeddedFacesAreChosenAsTheirOwnBytesWouldBe)
{
    std::vector<rizu::FontData> read, described;
    for (const auto& font : embedded_fonts::all()) {
        read.push_back(rizu::FontData::borrowed(font.bytes));
        described.push_back(embedded_fonts::font_data(font));
    }
    auto eager = system_with(std::move(read));
    auto lazy = system_with(std::move(described));

    // Every family name of every face, at weights between and on the faces'
    // own, in each style: the same face wins either way.
    std::vector<std::string> families;
    // Faces of one family repeat its name; the search keeps one entry for each, so no family is
    // compared twice.
    for (const auto& font : embedded_fonts::all())
        for (auto family : font.families)
            if (std::find(families.begin(), families.end(), family) == families.end())
                families.emplace_back(family);
    EXPECT_THAT(families, ::testing::IsSupersetOf({"IBM Plex Sans", "IBM Plex Serif", "Lilex", "Lilex Thin"}));
    for (const auto& family : families)
        for (float weight = 100; weight <= 900; weight += 50)
            for (FontStyle style : {FontStyle::Normal, FontStyle::Italic, FontStyle::Oblique}) {
                // Steps of 50 give 17 weights, and with three styles 51 requests a family. A
                // weight such as 450 lies midway between 400 and 500, where a tie has to be
                // settled alike in both systems.
                const auto font = request(family, weight, style);
                EXPECT_EQ(fingerprint(*lazy, font), fingerprint(*eager, font))
                    << family << " " << weight << " " << static_cast<int>(style);
            }
    EXPECT_EQ(lazy->all_font_names(), eager->all_font_names());
}

TEST(DescribedFaces, AFaceWhoseBytesDoNotOpenIsPassedOver)
{
    const auto* regular = embedded_fonts::find("ibm-plex-sans/IBMPlexSans-Regular.ttf");
    ASSERT_NE(regular, nullptr);
    // Static storage keeps the bytes in place for as long as the system may borrow them.
    static const std::uint8_t garbage[] = {0, 1, 0, 0, 0xde, 0xad, 0xbe, 0xef};
    // Claims to be the exact match for a bold request, and the only face of
    // a family of its own; its bytes are never read until it is chosen.
    auto broken = rizu::FontData::borrowed(garbage, {{"IBM Plex Sans", "Broken Family"}, 700, FontStyle::Normal});
    auto system = system_with({std::move(broken), embedded_fonts::font_data(*regular)});

    auto bold = system->font_id(request("IBM Plex Sans", 700, FontStyle::Normal));
    ASSERT_TRUE(bold.has_value());
    auto normal = system->font_id(request("IBM Plex Sans", 400, FontStyle::Normal));
    ASSERT_TRUE(normal.has_value());
    // Both weights end at the regular face, the one face of this family here that opens, so their
    // fingerprints must agree.
    EXPECT_EQ(fingerprint(*system, request("IBM Plex Sans", 700, FontStyle::Normal)),
              fingerprint(*system, request("IBM Plex Sans", 400, FontStyle::Normal)))
        << "the regular face serves in place of the broken one";
    // An id that belonged to no opened face would not report the regular face's 1000 units.
    EXPECT_EQ(system->font_metrics(*bold).units_per_em, 1000u);

    // The name is known from the description, yet the request fails as it would for an unknown
    // family, because no face under it opens.
    auto only_broken = system->font_id(request("Broken Family", 400, FontStyle::Normal));
    ASSERT_FALSE(only_broken.has_value());
    EXPECT_THAT(only_broken.error().to_string(), ::testing::StartsWith("Failed to select font"));
}

} // namespace described_faces_test
} // namespace rizu_linux
