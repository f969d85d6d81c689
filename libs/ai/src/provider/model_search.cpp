/*
 * Finds provider models by fuzzy text and locates the chosen model in a list, reading each entity
 * through the app.
 */
#include "ai/provider/model_search.hpp"

#include "xstd/fuzzy_matcher.hpp"

namespace ai::provider {

std::vector<rizu::Entity<ProviderModel>> search_provider_models(rizu::App& app,
                                                                const rizu::Entity<ProviderModelList>& list,
                                                                std::string_view search)
{
    const auto& entries = list.read(app).entries;
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    // One text is pushed per entry, in the same order, because a hit's index is later used to look
    // up its entity; skipping an entry here would shift every later match. Joining provider and
    // model name lets a search match on either.
    for (const auto& entry : entries) {
        const auto& model = entry.read(app);
        texts.push_back(std::string(model.provider.fields().name.view()) + " " + std::string(model.model.name().view()));
    }
    std::vector<rizu::Entity<ProviderModel>> out;
    // The result keeps the order in which the hits come back, not that of the list.
    for (const auto& hit : xstd::fuzzy_search(texts, search, [](const std::string& text) { return text; }))
        out.push_back(entries[hit.index]);
    return out;
}

std::optional<std::size_t> selected_model_index(rizu::App& app, const std::vector<rizu::Entity<ProviderModel>>& models,
                                                const std::optional<SharedString>& provider_id,
                                                const std::optional<SharedString>& model_id)
{
    if (!provider_id || !model_id)
        return std::nullopt;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const auto& entry = models[i].read(app);
        // Both ids must match, so a model id offered by two providers still selects the right row.
        // The first match wins.
        if (entry.provider.id() == *provider_id && entry.model.id() == *model_id)
            return i;
    }
    return std::nullopt;
}

} // namespace ai::provider
