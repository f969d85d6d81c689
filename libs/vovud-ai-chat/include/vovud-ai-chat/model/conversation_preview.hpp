#pragma once

#include <cstdint>
#include <optional>

#include "rizu/shared_string.hpp"

namespace vovud_ai_chat::xmodels {

// One sidebar entry per stored conversation. The flags are absent when their
// column holds no value, which readers take as false.
struct ConversationPreview {
    std::int64_t id = 0;
    std::optional<rizu::SharedString> name;
    std::optional<rizu::SharedString> provider_id;
    std::optional<bool> is_pinned;
    std::optional<bool> is_temporary;
    std::optional<bool> is_web_search_enabled;

    bool operator==(const ConversationPreview&) const = default;
};

} // namespace vovud_ai_chat::xmodels
