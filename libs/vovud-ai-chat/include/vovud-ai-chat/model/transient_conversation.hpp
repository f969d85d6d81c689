#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ai/content.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/vec_entity.hpp"

namespace headless {
class TextInputRenderer;
}

namespace vovud_ai_chat::xmodels {

// The largest file that can be attached: more than any provider takes in one
// request, and little enough to copy and hold in memory while sending.
inline constexpr std::uint64_t max_attachment_bytes = 32ull * 1024 * 1024;

// A file picked in the composer, with the type the picker gave it.
struct AttachedFile {
    rizu::SharedString path;
    ai::FileType file_type = ai::FileType::Unknown;
};

// The composer's state; nothing of it is stored.
struct TransientConversation {
    std::optional<rizu::SharedString> message_content;
    bool is_web_search_enabled = false;
    bool is_temporary = false;
    VecEntity<AttachedFile> file_path_vec_entity;
};

// The composer's text input: one renderer shared by both composers.
using TextInputRenderer = headless::TextInputRenderer;

// Which content the window shows.
struct AIChatContentTab {
    static constexpr std::uint8_t welcome = 0;
    static constexpr std::uint8_t new_conversation = 1;
    static constexpr std::uint8_t conversation = 2;

    std::uint8_t value = 0;
};

// Where the open conversation's composer sits: under all thread columns, or
// as a full-height panel at the right end of their row.
struct ConversationSectionLayout {
    static constexpr std::uint8_t horizontal = 0;
    static constexpr std::uint8_t vertical = 1;

    std::uint8_t value = horizontal;
};

void set_ai_chat_content_tab(rizu::App& app, const rizu::Entity<AIChatContentTab>& tab, std::uint8_t value);

} // namespace vovud_ai_chat::xmodels
