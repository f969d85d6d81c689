#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../query.hpp"
#include "vovud-ai-chat/model/message.hpp"

namespace vovud_ai_chat::xdb::message {

// Maps one row of a message read. Content that is not the stored JSON form
// reads as a Text content holding the stored text; a missing role or id stops
// the process.
xmodels::Message read_message_row(const Row& row);

// A stored content as it reads: the stored JSON form, else a Text content of
// the stored text; none for NULL.
std::optional<ai::Content> read_content(const std::optional<std::string>& stored);

// Appends text appended to a reply to its content (no content reads as an
// empty text). False for a content of parts, which never grows by appends.
bool append_text(std::optional<ai::Content>& content, std::string_view more);

// Appends to each of `messages` the text its rows in `tails` hold. `tails`
// gives message ids and texts, in message and offset order.
xstd::Result<void> append_tails(std::vector<xmodels::Message>& messages, Query& tails);

} // namespace vovud_ai_chat::xdb::message
