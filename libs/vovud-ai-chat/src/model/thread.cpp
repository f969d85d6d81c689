#include "vovud-ai-chat/model/thread.hpp"

#include <fmt/format.h>

#include "xlog/log.hpp"

namespace vovud_ai_chat::xmodels {

Thread Thread::from_settings(std::int64_t id, std::int64_t conversation_id, VecEntity<Message> messages,
                             const TransientThread& s)
{
    return Thread{
        .id = id,
        .conversation_id = conversation_id,
        .message_vec_entity = std::move(messages),
        .provider_id = s.provider_id,
        .model_id = s.model_id,
        .reasoning_effort = s.reasoning_effort,
        .message_context_limit = s.message_context_limit,
        .system_prompt = s.system_prompt,
        .output_token_limit = s.output_token_limit,
        .temperature = s.temperature,
        .presence_penalty = s.presence_penalty,
        .frequency_penalty = s.frequency_penalty,
        .top_p = s.top_p,
        .top_k = s.top_k,
    };
}

TransientThread Thread::settings() const
{
    return TransientThread{
        .provider_id = provider_id,
        .model_id = model_id,
        .reasoning_effort = reasoning_effort,
        .message_context_limit = message_context_limit,
        .system_prompt = system_prompt,
        .output_token_limit = output_token_limit,
        .temperature = temperature,
        .presence_penalty = presence_penalty,
        .frequency_penalty = frequency_penalty,
        .top_p = top_p,
        .top_k = top_k,
    };
}

std::optional<rizu::Entity<Message>> Thread::find_message(rizu::App& app, const rizu::Entity<Thread>& thread,
                                                          std::int64_t message_id)
{
    for (const auto& handle : thread.read(app).message_vec_entity.read(app)) {
        if (handle.read(app).id == message_id)
            return handle;
    }
    return std::nullopt;
}

void Thread::apply_response(rizu::App& app, const rizu::Entity<Thread>& thread, std::int64_t message_id,
                            const ai::ProviderResponse& response)
{
    auto message = find_message(app, thread, message_id);
    if (!message)
        return;
    message->update(app, [&](Message& m, rizu::Context<Message>& cx) {
        XLOG_DEBUG("vovud_ai_chat::xmodels::thread::thread", "provider_message_id={}, message_id={}",
                   response.provider_message_id ? response.provider_message_id->view() : "None", m.id);
        if (response.content) {
            if (auto* text = response.content->as_text()) {
                append_message_text(m, text->view());
            } else {
                for (const auto& part : *response.content->as_parts())
                    add_message_part(m, part);
            }
        }
        if (response.provider_message_id)
            m.provider_message_id = response.provider_message_id;
        cx.notify();
    });
}

} // namespace vovud_ai_chat::xmodels
