#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>

#include "ai/provider_response.hpp"
#include "http-client/http_client.hpp"
#include "rizu/task.hpp"
#include "xruntime/runtime.hpp"

namespace vovud_ai_chat::xai::response {

// Turns every in-memory file part of the reply item (an address, Base64 data,
// body bytes) into a file in `files_dir`, named by a new UUID and the
// extension of its content, and puts a file part in its place. Parts are
// produced at the same time on the runtime, and keep their order. A part
// that cannot be produced (an HTTP error status, bad Base64, an unsupported
// format, a file-system error) is left out; the result counts them.
rizu::Task<std::size_t> compute_response_content(ai::ProviderResponse& response,
                                                 std::shared_ptr<http_client::HttpClient> client,
                                                 std::shared_ptr<xruntime::Runtime> runtime,
                                                 std::filesystem::path files_dir);

} // namespace vovud_ai_chat::xai::response
