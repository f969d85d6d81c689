#pragma once

// Serves the embedded radix, tabler and lucide icons to a test window.

#include "kit_fixture.hpp"
#include "lucide-icons/lucide_icon.hpp"
#include "tabler-icons/tabler_icon.hpp"

namespace vovud_ui_test {

using namespace radix_themes_test;

class KitIconAssets final : public rizu_image::AssetSource {
public:
    xstd::Result<std::optional<std::vector<std::uint8_t>>> load(std::string_view path) override
    {
        for (const embedded_assets::EmbeddedSet& set :
             {radix_icons::radix_icon_files(), tabler_icons::tabler_icon_files(),
              lucide_icons::lucide_icon_files()})
            if (auto found = set.find(path))
                return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(found->begin(), found->end()));
        return std::optional<std::vector<std::uint8_t>>{};
    }
};

inline void serve_kit_icons(KitWindow& w)
{
    w.app->update([](App& cx) {
        cx.set_global(rizu_image::ImageAssets(std::make_shared<http_client::NoopHttpClient>(),
                                              std::make_shared<KitIconAssets>()));
    });
    w.draw();
}

} // namespace vovud_ui_test
