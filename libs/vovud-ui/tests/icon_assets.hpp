#pragma once

// Serves the embedded icon sets the kit draws with (and the model icons), so icons show in
// test windows as they do in the program.

#include <memory>

#include "ai-icons/ai_icon.hpp"
#include "http-client/http_client.hpp"
#include "lucide-icons/lucide_icon.hpp"
#include "radix-icons/radix_icon.hpp"
#include "rizu-image/image_assets.hpp"
#include "tabler-icons/tabler_icon.hpp"

namespace vovud_ui_test {

class KitIconAssets final : public rizu_image::AssetSource {
public:
    xstd::Result<std::optional<std::vector<std::uint8_t>>> load(std::string_view path) override
    {
        for (const auto& set : {radix_icons::radix_icon_files(), lucide_icons::lucide_icon_files(),
                                tabler_icons::tabler_icon_files(), ai_icons::ai_icon_files()})
            if (auto found = set.find(path))
                return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(found->begin(), found->end()));
        return std::optional<std::vector<std::uint8_t>>{};
    }
};

inline void serve_kit_icons(rizu::App& app)
{
    app.set_global(rizu_image::ImageAssets(std::make_shared<http_client::NoopHttpClient>(),
                                           std::make_shared<KitIconAssets>()));
}

} // namespace vovud_ui_test
