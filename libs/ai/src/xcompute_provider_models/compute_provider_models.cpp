/*
 * Builds the list of models to choose from out of the registered providers, and rebuilds it when
 * one of them changes. selectable_models works out the entries, and compute_provider_models swaps
 * them into the shared list entity while emitting events that listeners can follow step by step.
 * observe_provider_models ties a full rebuild to each provider that is in the registry when it is
 * called, so a provider registered afterwards is not covered by the subscriptions it returned.
 */
#include <array>

#include "ai/provider/catalogue.hpp"
#include "ai/provider/provider_model.hpp"
#include "xlog/log.hpp"

namespace ai::provider {

namespace {

constexpr std::string_view compute_provider_models_log = "ai::xcompute_provider_models";

// The placeholders stand for lists not known yet; they can never be picked.
bool is_placeholder(std::string_view id)
{
    static constexpr std::array<std::string_view, 4> ids = {"open-router", "public-ai-co", "ollama", "lm-studio"};
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void set_enabled(ModelInfo& model, bool enabled)
{
    // The generic lambda is compiled for every alternative of the variant, so a new kind of model
    // needs an is_enabled field too.
    std::visit([&](auto& m) { m.is_enabled = enabled; }, static_cast<ModelInfo::variant&>(model));
}

void set_description(ModelInfo& model, SharedString text)
{
    std::visit([&](auto& m) { m.description = std::move(text); }, static_cast<ModelInfo::variant&>(model));
}

} // namespace

std::vector<ProviderModel> selectable_models(const std::vector<std::reference_wrapper<const Provider>>& providers)
{
    std::vector<ProviderModel> out;
    for (const Provider& provider : providers) {
        auto models = provider.models();
        XLOG_DEBUG(compute_provider_models_log, "provider.name={}, models.len={}", provider.fields().name.view(), models.size());
        // LM Studio and Ollama count as usable without a key; any other kind needs one.
        bool usable = provider.api_key().has_value() || provider.kind() == ProviderKind::LMStudio ||
                      provider.kind() == ProviderKind::Ollama;
        for (auto& model : models) {
            if (usable) {
                // Overwrites whatever flag the provider had set. A placeholder stays disabled even
                // when its provider is usable.
                set_enabled(model, !is_placeholder(model.id().view()));
            } else {
                set_enabled(model, false);
                // The model stays in the list, with its description replaced by the reason why it
                // cannot be picked.
                set_description(model, missing_api_key_error(provider.fields().name.view()));
            }
            out.push_back(ProviderModel{std::move(model), provider, 0});
        }
    }
    return out;
}

// Replaces the whole content of the list. Listeners see one Reset, then one Added per entry with
// its index, so three models give Reset, Added 0, Added 1, Added 2.
void compute_provider_models(rizu::App& app, const rizu::Entity<ProviderModelList>& list,
                             const rizu::Entity<ProviderRegistry>& registry)
{
    auto entries = selectable_models(read_providers(registry, app));
    app.update(list, [](ProviderModelList& value, rizu::Context<ProviderModelList>& cx) {
        // The old handles are dropped before Reset is emitted. The clear after the move gives the
        // vector a definite empty state.
        auto old = std::move(value.entries);
        value.entries.clear();
        old.clear();
        cx.emit(ProviderModelListEvent{ProviderModelListEvent::Kind::Reset, 0});
    });
    for (auto& entry : entries) {
        auto handle = app.new_entity<ProviderModel>([&] { return std::move(entry); });
        app.update(list, [&](ProviderModelList& value, rizu::Context<ProviderModelList>& cx) {
            value.entries.push_back(std::move(handle));
            // The index is taken after the push, so it names the entry just added.
            cx.emit(ProviderModelListEvent{ProviderModelListEvent::Kind::Added, value.entries.size() - 1});
        });
    }
}

std::vector<rizu::Subscription> observe_provider_models(rizu::App& app, rizu::Entity<ProviderModelList> list,
                                                        rizu::Entity<ProviderRegistry> registry)
{
    std::vector<rizu::Subscription> out;
    for (const auto& provider : registry.read(app).providers) {
        // The handles are captured by value because the callback runs long after this function has
        // returned.
        out.push_back(app.observe(provider.entity_id(), [list, registry](rizu::App& app) {
            compute_provider_models(app, list, registry);
            return true;
        }));
    }
    return out;
}

} // namespace ai::provider
