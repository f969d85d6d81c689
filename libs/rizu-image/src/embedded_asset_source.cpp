/*
 * Answers asset loads from a list of embedded sets, and installs that source in the application's
 * global ImageAssets together with a NoopHttpClient.
 */
#include "rizu-image/embedded_asset_source.hpp"

#include <memory>

#include <embedded-assets/embedded_set.hpp>

#include <http-client/http_client.hpp>
#include <rizu/app.hpp>

namespace rizu_image {

EmbeddedAssetSource::EmbeddedAssetSource(std::vector<embedded_assets::EmbeddedSet> sets) : m_sets(std::move(sets)) {}

EmbeddedAssetSource::~EmbeddedAssetSource() = default;

xstd::Result<std::optional<std::vector<std::uint8_t>>> EmbeddedAssetSource::load(std::string_view path)
{
    // Sets are asked in order, so the earlier one wins when two hold the same path.
    for (const auto& set : m_sets)
        if (auto found = set.find(path))
            return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(found->begin(), found->end()));
    // A path in none of the sets is an empty optional, not an error.
    return std::optional<std::vector<std::uint8_t>>{};
}

void serve_embedded_assets(rizu::App& app, std::vector<embedded_assets::EmbeddedSet> sets)
{
    app.set_global(ImageAssets(std::make_shared<http_client::NoopHttpClient>(),
                               std::make_shared<EmbeddedAssetSource>(std::move(sets))));
}

} // namespace rizu_image
