/*
 * Keeps providers' model lists current: one background task per provider waits, requests the list
 * and stores it, over and over. A task holds its provider only weakly and reaches it through
 * app.update, so it ends once the provider is gone, and also when the key is lacking or a request
 * fails. The registry version of schedule_update_models starts such tasks for four provider kinds
 * through the single-provider version.
 */
#include "ai/provider/schedule_update_models.hpp"

#include "ai/provider/request_models.hpp"
#include "xlog/log.hpp"
#include "xruntime/xruntime.hpp"

namespace ai::provider {

namespace {

constexpr std::string_view schedule_update_models_log = "vovud_ai_chat::xapp::app_state::schedule_update_models";

rizu::Task<void> update_models_loop(rizu::AsyncApp app, rizu::WeakEntity<Provider> weak,
                                    std::shared_ptr<xruntime::Runtime> runtime, ListRefused refused)
{
    rizu::Duration wait = first_models_refresh;
    for (;;) {
        co_await app.background_executor().timer(wait);
        wait = models_refresh_interval;
        // Each pass takes the settings as they are now (the user may have
        // changed the address or the key).
        auto copy = app.update([&](rizu::App& cx) -> std::optional<Provider> {
            // The strong handle lives only inside this callback, so the loop does not keep the
            // provider alive during the wait or the request.
            auto strong = weak.upgrade();
            if (!strong)
                return std::nullopt;
            return strong->read(cx);
        });
        // Two layers to check: what app.update itself returns, then the provider copy, which is
        // empty once the provider is gone.
        if (!copy || !*copy)
            co_return;
        // Copied out now because the provider copy is moved into request_models below, while the
        // logs still need the name.
        std::string name(copy->value().fields().name.view());
        if (lacks_models_key(copy->value())) {
            // Not set up yet: the settings form asks again once a key is given.
            XLOG_DEBUG(schedule_update_models_log, "provider.name={}, no API key, models not requested", name);
            co_return;
        }
        // Built outside the await: g++ 12 destroys temporaries of an await
        // expression twice.
        auto requesting = xruntime::spawn_runtime(app.background_executor(), *runtime,
                                                  request_models(std::move(**copy)));
        auto models = co_await std::move(requesting);
        if (!models) {
            // Has to run before the error is moved into the log context. An oversized list is
            // reported to the callback and then ends the loop like other failures.
            if (refused && is_oversized_list(models.error()))
                (void)app.update([&](rizu::App& cx) { refused(cx, name); });
            auto error = std::move(models.error()).context(fmt::format("Failed to request models, provider_name={}", name));
            rizu::log_error_at(error, std::source_location::current());
            co_return;
        }
        XLOG_DEBUG(schedule_update_models_log, "provider.name={}, models.len={}", name, models->size());
        auto stored = app.update([&](rizu::App& cx) {
            auto strong = weak.upgrade();
            if (!strong)
                return false;
            cx.update(*strong, [&](Provider& provider, rizu::Context<Provider>& pcx) {
                provider.set_models(std::move(*models));
                pcx.notify();
            });
            return true;
        });
        if (!stored || !*stored)
            co_return;
    }
}

} // namespace

rizu::Task<void> schedule_update_models(rizu::App& app, const rizu::Entity<Provider>& provider, ListRefused refused)
{
    auto runtime = app.global<xruntime::AsyncRuntime>().shared();
    return app.spawn([&](rizu::AsyncApp async) {
        // Everything is passed by value, so the loop's frame owns what it uses after this function
        // has returned.
        return update_models_loop(std::move(async), provider.downgrade(), std::move(runtime), std::move(refused));
    });
}

std::vector<rizu::Task<void>> schedule_update_models(rizu::App& app, const rizu::Entity<ProviderRegistry>& registry,
                                                     ListRefused refused)
{
    std::vector<rizu::Task<void>> loops;
    // Loops start in this order of kinds, then in registry order: a registry of Ollama, OpenRouter
    // yields OpenRouter's loop first.
    for (ProviderKind kind : {ProviderKind::OpenRouter, ProviderKind::Ollama, ProviderKind::PublicAICo, ProviderKind::LMStudio})
        for (const auto& provider : registry.read(app).providers)
            if (provider.read(app).kind() == kind)
                loops.push_back(schedule_update_models(app, provider, refused));
    return loops;
}

} // namespace ai::provider
