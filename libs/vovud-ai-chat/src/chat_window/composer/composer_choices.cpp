/*
 * Carries out what is picked in the composer's menus. A model choice is written in turn to the
 * conversation's preview, the conversation and the matching thread, with the ids also handed to
 * the engine's update functions. A quick prompt goes from a scored and sorted list of matches into
 * the text input.
 */
#include "vovud-ai-chat/chat_window/composer/composer_choices.hpp"

#include <algorithm>

#include "headless/components/text_input/text_input_renderer.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/engine/thread.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section {

namespace choices_detail {
constexpr std::string_view model_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section::xcomponents::provider_model_select";
} // namespace choices_detail

void choose_composer_model(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state_entity,
                           std::int64_t thread_id, rizu::SharedString provider_id, rizu::SharedString model_id)
{
    // Taken by value, so the entity handles it holds stay usable while the updates below change
    // entities through app.
    const auto state = state_entity.read(app);
    const std::int64_t conversation_id = state.conversation.read(app).id;
    for (const auto& preview : state.conversation_preview_vec_entity.read(app)) {
        if (preview.read(app).id != conversation_id)
            continue;
        preview.update(app, [&](xmodels::ConversationPreview& p, rizu::Context<xmodels::ConversationPreview>&) {
            p.provider_id = provider_id;
        });
        // The closure above doesn't notify for the preview, so the list entity is told instead.
        state.conversation_preview_vec_entity.notify(app);
        break;
    }
    xerod::conversation::update_conversation_provider_id(app, conversation_id, provider_id);
    state.conversation.update(app, [&](xmodels::Conversation& c, rizu::Context<xmodels::Conversation>&) {
        c.provider_id = provider_id;
    });
    // The conversation's provider is already set by now. A thread_id that isn't among its threads
    // leaves those threads as they were, and the function ends without a message.
    for (const auto& thread : state.conversation.read(app).thread_vec_entity.read(app)) {
        if (thread.read(app).id != thread_id)
            continue;
        XLOG_DEBUG(choices_detail::model_target, "thread_id={}", thread_id);
        XLOG_DEBUG(choices_detail::model_target, "model_id={}", model_id);
        XLOG_DEBUG(choices_detail::model_target, "provider_id={}", provider_id);
        thread.update(app, [&](xmodels::Thread& t, rizu::Context<xmodels::Thread>& cx) {
            t.model_id = model_id;
            t.provider_id = provider_id;
            cx.notify();
        });
        xerod::thread::update_thread_provider_id_model_id(app, thread_id, provider_id, model_id);
        return;
    }
}

std::vector<xerod::prompt_filter::PromptMatch> quick_prompt_entries(
    rizu::App& app, const xmodels::VecEntity<xdb::prompt::Prompt>& prompts,
    const std::optional<rizu::SharedString>& search_text)
{
    std::vector<xdb::prompt::Prompt> library;
    for (const auto& prompt : prompts.read(app))
        library.push_back(prompt.read(app));
    std::vector<xerod::prompt_filter::PromptMatch> entries;
    // A missing search text is passed on as an empty string, so both cases take the same path
    // through the filter.
    auto filter = xerod::prompt_filter::filter_prompts(library, search_text.value_or(rizu::SharedString()));
    while (auto match = filter.next())
        entries.push_back(std::move(*match));
    // Highest score first. The stable sort keeps equal scores in the filter's order: scores 2, 5,
    // 2 come out as 5, then the first 2, then the second.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    return entries;
}

void choose_quick_prompt(rizu::App& app, const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                         const rizu::SharedString& content)
{
    text_input.update(app, [&](xmodels::TextInputRenderer& input, rizu::Context<xmodels::TextInputRenderer>& cx) {
        input.set_text(content.view(), cx.app);
        cx.notify();
    });
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section
