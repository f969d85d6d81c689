/*
 * Builds both modes' gray scales from hex literals on the first call, whichever mode it asks for,
 * and returns references to those function-local statics.
 */
#include "xscale/scales.hpp"

namespace xscale {

const ScalePair& neutral_scales(ThemeMode mode)
{
    // Alpha steps are black at the opacity that gives the solid step over white: for step 12, 255
    // - 0xdf = 32 = 0x20.
    static const ScalePair light{
        rizu::ColorScale::from_hex({"#fcfcfcff", "#f9f9f9ff", "#f0f0f0ff", "#e8e8e8ff", "#e0e0e0ff", "#d9d9d9ff",
                                    "#cececeff", "#bbbbbbff", "#8d8d8dff", "#838383ff", "#646464ff", "#202020ff"}),
        rizu::ColorScale::from_hex({"#00000003", "#00000006", "#0000000f", "#00000017", "#0000001f", "#00000026",
                                    "#00000031", "#00000044", "#00000072", "#0000007c", "#0000009b", "#000000df"}),
    };
    // White over #111111 here; step 1 equals that background, hence alpha zero.
    static const ScalePair dark{
        rizu::ColorScale::from_hex({"#111111ff", "#191919ff", "#222222ff", "#2a2a2aff", "#313131ff", "#3a3a3aff",
                                    "#484848ff", "#606060ff", "#6e6e6eff", "#7b7b7bff", "#b4b4b4ff", "#eeeeeeff"}),
        rizu::ColorScale::from_hex({"#00000000", "#ffffff09", "#ffffff12", "#ffffff1b", "#ffffff22", "#ffffff2c",
                                    "#ffffff3b", "#ffffff55", "#ffffff64", "#ffffff72", "#ffffffaf", "#ffffffed"}),
    };
    return is_dark(mode) ? dark : light;
}

} // namespace xscale
