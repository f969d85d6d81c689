#pragma once

// The two views of a thread column's rows: the user's message as a bubble at
// the right whose action bar shows while the pointer is over the row, and the
// model's reply across the column with its spinner while it is awaited and
// its bar always shown. Both follow their message entity, so a streaming
// reply grows on screen as each item arrives. Main thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "ai/provider/provider.hpp"
#include "rizu/app.hpp"
#include "rizu/element.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

// What a view is built from, fixed when its row is built.
struct MessageViewInputs {
    xmodels::Message message;
    rizu::Entity<xmodels::Message> entity;
    rizu::Entity<ai::provider::Provider> provider;
    rizu::Entity<xmodels::AIChatWindowState> window_state;
    rizu::Entity<AppState> app_state;
};

struct UserMessage {
    rizu::ElementId id;
    MessageViewInputs inputs;

    rizu::AnyElement into_any_element() &&;
};

struct AssistantMessage {
    rizu::ElementId id;
    MessageViewInputs inputs;

    rizu::AnyElement into_any_element() &&;
};

// A global told whenever an ended reply is built into a frame (its message
// id); the conversation bench times replies by it. Absent in normal use.
struct EndedReplyProbe {
    std::function<void(std::int64_t message_id)> built;
};

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
