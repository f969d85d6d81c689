#pragma once

#include <filesystem>
#include <memory>

#include "rizu/app.hpp"
#include "vovud-ai-chat/providers/provider_gateway.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "xruntime/runtime.hpp"

// What the engine's tasks carry with them: the runtime for blocking work,
// the provider gateway, the HTTP client and the "files" folder. Taken on the
// main thread when a task starts, so the task needs no application access for
// them later.
namespace vovud_ai_chat::xerod::detail {

struct Services {
    std::shared_ptr<xruntime::Runtime> runtime;
    std::shared_ptr<xai::ProviderGateway> gateway;
    std::shared_ptr<http_client::HttpClient> http;
    std::filesystem::path files_dir;

    // Needs the AsyncRuntime and DataFolder globals; Providers is optional.
    static Services of(rizu::App& app);
};

} // namespace vovud_ai_chat::xerod::detail


