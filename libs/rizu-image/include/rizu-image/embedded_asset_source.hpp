#pragma once

// Assets served from sets of files compiled into the program. The sets'
// owners (the icon libraries) bring their definition.

#include <vector>

#include "rizu-image/image_assets.hpp"

namespace embedded_assets {
class EmbeddedSet;
}

namespace rizu_image {

// The sets are searched in the order given; a path none holds is no asset.
class EmbeddedAssetSource final : public AssetSource {
public:
    explicit EmbeddedAssetSource(std::vector<embedded_assets::EmbeddedSet> sets);
    ~EmbeddedAssetSource() override;
    xstd::Result<std::optional<std::vector<std::uint8_t>>> load(std::string_view path) override;

private:
    std::vector<embedded_assets::EmbeddedSet> m_sets;
};

// Makes the image cache serve `sets`, fetching nothing from the network.
void serve_embedded_assets(rizu::App& app, std::vector<embedded_assets::EmbeddedSet> sets);

} // namespace rizu_image
