/*
 * Checks that the codec modules are loaded on demand and that a failed load says what went wrong.
 * The second test looks for library names in the process's own memory map, which ties it to Linux,
 * and compares a snapshot from program start with the map after each module is asked for.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "codec_module.hpp"

namespace {

TEST(CodecModule, MissingModuleIsAClearError)
{
    auto missing = rizu_image::codecs::load_module({"/nonexistent/rizu-image-codecs.so"});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().to_string().find("/nonexistent/rizu-image-codecs.so"), std::string::npos)
        << missing.error().to_string();

    // A library without the table is refused too.
    auto foreign = rizu_image::codecs::load_module({"libm.so.6"});
    ASSERT_FALSE(foreign);
    // The error names the missing symbol, which tells a wrong library apart from a path that does
    // not exist.
    EXPECT_NE(foreign.error().to_string().find("rizu_image_codec_table"), std::string::npos);
}

// Matches part of a line, so a name without its version suffix is enough. A map that cannot be
// opened counts as not mapped.
bool mapped_now(const char* name)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    char line[4096];
    bool found = false;
    while (maps && std::fgets(line, sizeof line, maps))
        found = found || std::strstr(line, name);
    if (maps)
        std::fclose(maps);
    return found;
}

// Taken before any test runs: what the program mapped at start.
struct MappedAtStart {
    bool rsvg = mapped_now("librsvg");
    bool exr = mapped_now("libOpenEXR");
    bool tiff = mapped_now("libtiff");
    bool webp = mapped_now("libwebp");
    bool module = mapped_now("rizu-image-codecs") || mapped_now("rizu-image-svg");
};
const MappedAtStart mapped_at_start;

TEST(CodecModule, HeavyDecodersAreNotMappedBeforeTheirFirstImage)
{
    // This test program links the library like any other program does.
    EXPECT_FALSE(mapped_at_start.module);
    EXPECT_FALSE(mapped_at_start.rsvg) << "librsvg is loaded at start";
    EXPECT_FALSE(mapped_at_start.exr) << "OpenEXR is loaded at start";
    EXPECT_FALSE(mapped_at_start.tiff) << "libtiff is loaded at start";
    EXPECT_FALSE(mapped_at_start.webp) << "libwebp is loaded at start";
    using rizu_image::codecs::Module;
    // The order matters: OpenEXR can be shown to be absent only while the raster module has not
    // been asked for in this process.
    ASSERT_TRUE(rizu_image::codecs::module(Module::Svg)) << rizu_image::codecs::module(Module::Svg).error().to_string();
    EXPECT_TRUE(mapped_now("librsvg"));
    EXPECT_FALSE(mapped_now("libOpenEXR")) << "an icon loads the raster decoders too";
    ASSERT_TRUE(rizu_image::codecs::module(Module::Raster));
    EXPECT_TRUE(mapped_now("libOpenEXR"));
}

} // namespace
