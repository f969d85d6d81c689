/*
 * Copies shared handles out of the app's globals into one value; without a Providers global the
 * gateway and HTTP client stay null, so a task checks them before use.
 */
#include "services.hpp"

#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::xerod::detail {

Services Services::of(rizu::App& app)
{
    Services services{
        .runtime = app.global<xruntime::AsyncRuntime>().shared(),
        .files_dir = app.global<xmodels::DataFolder>().files_dir(),
    };
    if (auto* providers = app.try_global<xai::Providers>()) {
        services.gateway = providers->gateway;
        services.http = providers->http_client;
    }
    return services;
}

} // namespace vovud_ai_chat::xerod::detail
