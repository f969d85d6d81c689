#pragma once

#include "../query.hpp"
#include "vovud-ai-chat/model/message.hpp"

namespace vovud_ai_chat::xdb::message {

// Maps one row of a message read. Content that is not the stored JSON form
// reads as a Text content holding the stored text; a missing role or id stops
// the process.
xmodels::Message read_message_row(const Row& row);

} // namespace vovud_ai_chat::xdb::message
