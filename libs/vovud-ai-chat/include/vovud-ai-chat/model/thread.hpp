#pragma once

#include <cstdint>
#include <optional>

#include "ai/provider_response.hpp"
#include "rizu/app_core.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/message.hpp"
#include "vovud-ai-chat/model/transient_thread.hpp"
#include "vovud-ai-chat/model/vec_entity.hpp"

namespace vovud_ai_chat::xmodels {

// One model column of a conversation (at most three per conversation).
struct Thread {
    std::int64_t id = 0;
    std::int64_t conversation_id = 0;
    // Oldest first.
    VecEntity<Message> message_vec_entity;
    std::optional<rizu::SharedString> provider_id;
    std::optional<rizu::SharedString> model_id;
    std::optional<ReasoningEffort> reasoning_effort;
    std::optional<std::int64_t> message_context_limit;
    std::optional<rizu::SharedString> system_prompt;
    std::optional<std::int64_t> output_token_limit;
    std::optional<double> temperature;
    std::optional<double> presence_penalty;
    std::optional<double> frequency_penalty;
    std::optional<double> top_p;
    std::optional<std::int64_t> top_k;

    // The settings of this thread as one record.
    TransientThread settings() const;
    // A thread with these settings.
    static Thread from_settings(std::int64_t id, std::int64_t conversation_id, VecEntity<Message> messages,
                                const TransientThread& settings);

    // Applies one reply item to the thread's message with that id: its
    // content is appended, its provider message id replaces the old one, and
    // the message is notified. An item for a message no longer in the thread
    // is dropped.
    static void apply_response(rizu::App& app, const rizu::Entity<Thread>& thread, std::int64_t message_id,
                               const ai::ProviderResponse& response);
    // The message entity with that id, if the thread still holds it.
    static std::optional<rizu::Entity<Message>> find_message(rizu::App& app, const rizu::Entity<Thread>& thread,
                                                             std::int64_t message_id);
};

// The conversation a window shows; id 0 while it holds no stored one.
struct Conversation {
    std::int64_t id = 0;
    std::optional<rizu::SharedString> name;
    std::optional<rizu::SharedString> provider_id;
    // In column order.
    VecEntity<Thread> thread_vec_entity;
    bool is_temporary = false;
    bool is_web_search_enabled = false;
};

} // namespace vovud_ai_chat::xmodels
