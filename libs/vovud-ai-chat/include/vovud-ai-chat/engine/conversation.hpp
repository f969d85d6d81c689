#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <vector>

#include "rizu/app_core.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

// The conversation engine's actions on an open conversation: sending a
// message to every thread, regenerating and stopping replies, titles, and
// opening a stored conversation. Main thread. Replies run as foreground tasks
// held in the window's MessageTaskManager; store, file and network work goes
// to the runtime. The application needs the globals xruntime::AsyncRuntime,
// xmodels::DataFolder and xai::Providers.
namespace vovud_ai_chat::xerod::conversation {

// The first selectable model with both ids; an absent id matches nothing.
std::optional<ProviderModel> find_provider_model(rizu::App& app, const std::optional<rizu::SharedString>& provider_id,
                                                 const std::optional<rizu::SharedString>& model_id,
                                                 const rizu::Entity<AppState>& app_state);

// The composer's send action. Everything that can refuse the send is checked
// before the composer is cleared, so a refused send loses nothing.
void send_handler(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                  const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                  const rizu::Entity<AppState>& app_state);

struct OutgoingMessage {
    rizu::SharedString text;
    std::vector<xmodels::AttachedFile> attachments;
    bool is_web_search_enabled = false;
    // Ask the first thread's model for a title once its reply ended.
    bool make_title = false;
    // The composer the text was taken from. When the store refuses the
    // message in every thread, the text and the attachments go back into it
    // (unless something new was typed there meanwhile).
    std::optional<rizu::Entity<xmodels::TextInputRenderer>> composer;
};

// Starts one reply per thread of the window's conversation: a language reply
// streamed into its message, or an image reply. A thread without a usable
// model gets the toast "Please select a model"; the others go on.
void send_conversation_threads_message(rizu::App& app, OutgoingMessage message,
                                       const rizu::Entity<xmodels::AIChatWindowState>& state,
                                       const rizu::Entity<AppState>& app_state);

// The new-conversation composer's send: stores a conversation with one
// thread from the transient settings, resets the composer and sends the
// message with a title request.
void start_conversation(rizu::App& app, const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                        const rizu::Entity<xmodels::AIChatWindowState>& state,
                        const rizu::Entity<AppState>& app_state);

// Asks the thread's model again for an assistant message. The previous reply
// stays until the first item of the new one arrives.
void regenerate_message(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                        const rizu::Entity<AppState>& app_state, std::int64_t thread_id, std::int64_t message_id);

// Cancels the message's running reply; what arrived stays, the message is
// Ready.
void stop_message(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state, std::int64_t thread_id,
                  std::int64_t message_id);

// Reads the conversation's threads and messages and puts them into the
// window's conversation. A load started later wins: an earlier one that
// finishes afterwards changes nothing.
rizu::Task<xstd::Result<void>> open_conversation(rizu::App& app,
                                                 const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                 std::int64_t conversation_id);

// The provider of the conversation row, which follows the last model choice.
void update_conversation_provider_id(rizu::App& app, std::int64_t conversation_id, rizu::SharedString provider_id,
                                     std::source_location at = std::source_location::current());

} // namespace vovud_ai_chat::xerod::conversation
