#pragma once

// Serves the embedded icon sets the kit draws with (and the model icons), so icons show in
// test windows as they do in the program.

#include "ai-icons/ai_icon.hpp"
#include "lucide-icons/lucide_icon.hpp"
#include "radix-icons/radix_icon.hpp"
#include "rizu-image/embedded_asset_source.hpp"
#include "tabler-icons/tabler_icon.hpp"

namespace vovud_ui_test {

inline void serve_kit_icons(rizu::App& app)
{
    rizu_image::serve_embedded_assets(app, {radix_icons::radix_icon_files(), lucide_icons::lucide_icon_files(),
                                            tabler_icons::tabler_icon_files(), ai_icons::ai_icon_files()});
}

} // namespace vovud_ui_test
