#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/content.hpp"
#include "rizu/app_core.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "xstd/error.hpp"

namespace bpe {
class Encoder;
} // namespace bpe

// The message action bar's logic: which buttons a message offers and which
// can be used, copy, the token count, the edit drawer's save and the
// bookmark count. Main thread unless said otherwise.
namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

enum class MessageAction { Copy, Bookmark, Edit, Speak, Tokens, Regenerate, Stop, Delete };

struct ActionButton {
    MessageAction action = MessageAction::Copy;
    bool enabled = false;
    bool operator==(const ActionButton&) const = default;
};

// The buttons of a message's bar, left to right; Regenerate and Stop only
// for replies.
std::vector<ActionButton> message_action_buttons(xmodels::Role role, xmodels::AsyncStatus status, bool has_markdown);

// Copy: the markdown as one plain-text clipboard entry; none does nothing.
void copy_markdown(rizu::App& app, const std::optional<rizu::SharedString>& markdown);

// The token count's tooltip: "{} tokens" by o200k_base, or "Unknown tokens"
// when the encoder could not be built.
rizu::SharedString token_count_text(std::string_view markdown);
rizu::SharedString token_count_text(const xstd::Result<std::shared_ptr<const bpe::Encoder>>& encoder,
                                    std::string_view markdown);
// Builds the encoder on a background thread, once, so the first tooltip does
// not wait for it. Called when a token count is first shown: its tables are
// tens of megabytes that a window without messages never needs. Main thread.
void warm_token_encoder(rizu::App& app);

// The edit drawer: the parts it edits (a plain text is one text part; no
// content is no part), and the content a save makes of them with the texts
// of the text parts by position (one text part alone stays a plain text).
std::vector<ai::Part> edited_parts(const std::optional<ai::Content>& content);
ai::Content edited_content(const std::vector<ai::Part>& parts, const std::map<std::size_t, std::string>& texts);
// Save: false, changing nothing, when the thread or the message has left the
// open conversation (the drawer stays open); otherwise the message shows the
// new content at once and the row follows.
bool save_edited_message(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state, std::int64_t thread_id,
                         std::int64_t message_id, const std::vector<ai::Part>& parts,
                         const std::map<std::size_t, std::string>& texts);

// The bookmarks button's tooltip.
std::string bookmark_count_text(std::size_t count);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
