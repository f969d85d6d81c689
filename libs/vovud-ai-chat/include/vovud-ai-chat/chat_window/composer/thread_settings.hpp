#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rizu/app_core.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/conversation_preview.hpp"
#include "vovud-ai-chat/model/vec_entity.hpp"
#include "vovud-ai-chat/model/thread.hpp"
#include "vovud-ai-chat/model/transient_thread.hpp"

// What the two thread settings drawers show and do, apart from drawing: the
// labels of the selects, the slider captions, the output-token field's
// check, and the change handlers of a saved thread (entity at once, store in
// order behind it) and of the thread a new conversation starts with (memory
// only). Main thread.
namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread {

// labels and items
std::string_view reasoning_effort_label(std::optional<xmodels::ReasoningEffort> effort);
// The item of the reasoning select: none 0, One 1, Two 2, Three 3.
std::size_t reasoning_effort_index(std::optional<xmodels::ReasoningEffort> effort);

std::string message_context_label(std::optional<std::int64_t> limit);
struct MessageContextItem {
    std::optional<std::int64_t> value;
    std::string label;
};
// "All previous messages", then the counts 0 to 10.
std::vector<MessageContextItem> message_context_items();
// The item marked for a limit; none above 10 or below 0.
std::optional<std::size_t> message_context_index(std::optional<std::int64_t> limit);

// sliders
enum class SliderKind { Temperature, PresencePenalty, FrequencyPenalty, TopP };
struct SliderRange {
    std::string_view caption;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float step = 0.1f;
    std::span<const std::string_view> marks;
};
const SliderRange& slider_range(SliderKind kind);
// The position a drawer shows: the stored value narrowed to single
// precision, or the drawer's default (temperature 1.0 in the saved-thread
// drawer, 0.5 in the new conversation's; penalties 0.0; top P 1.0).
float slider_position(SliderKind kind, std::optional<double> stored, bool transient);
// "Temperature: 0.7": the position with one decimal, rounded to the nearest
// tenth.
std::string slider_caption(SliderKind kind, float position);

// text inputs
// The output-token field's input check: empty, or an optional sign and
// digits within the 32-bit range.
bool accepts_output_token_limit(std::string_view text);
// The field's text as a limit: none when blank or not a whole 64-bit number;
// a negative number is raised to 0 (in both drawers).
std::optional<std::int64_t> read_output_token_limit(std::string_view text);
// The area's text as a system prompt: none when blank, else untrimmed.
std::optional<rizu::SharedString> read_system_prompt(std::string_view text);

// handlers of a saved thread; each sets the entity and writes the whole
// settings row, in the order of the edits.
// The model also becomes the conversation's provider, in the sidebar (whose
// list is notified, so its row shows it at once) and in the store.
void set_model(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread, rizu::SharedString provider_id,
               rizu::SharedString model_id, const xmodels::VecEntity<xmodels::ConversationPreview>& previews);
void set_reasoning_effort(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread,
                          std::optional<xmodels::ReasoningEffort> effort);
void set_message_context_limit(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread,
                               std::optional<std::int64_t> limit);
// Clamped to the slider's range, widened to double.
void set_slider(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread, SliderKind kind, float value);

// The text inputs of a saved thread apply every edit to the entity at once
// and save after a pause in typing, or at once when the drawer closes, so no
// edit is left unsaved.
class ThreadTextSave {
public:
    static constexpr std::chrono::milliseconds pause{500};

    explicit ThreadTextSave(rizu::Entity<xmodels::Thread> thread);

    void set_output_token_limit_text(rizu::App& app, std::string_view text);
    void set_system_prompt_text(rizu::App& app, std::string_view text);
    // The drawer closed: a waiting save runs now.
    void flush(rizu::App& app);
    bool is_waiting() const { return m_timer.has_value(); }

private:
    void schedule(rizu::App& app);

    rizu::Entity<xmodels::Thread> m_thread;
    std::optional<rizu::Task<void>> m_timer;
};

// handlers of the thread a new conversation starts with: memory only.
void set_transient_model(rizu::App& app, const rizu::Entity<xmodels::TransientThread>& thread,
                         rizu::SharedString provider_id, rizu::SharedString model_id);
void set_transient_reasoning_effort(rizu::App& app, const rizu::Entity<xmodels::TransientThread>& thread,
                                    std::optional<xmodels::ReasoningEffort> effort);
void set_transient_message_context_limit(rizu::App& app, const rizu::Entity<xmodels::TransientThread>& thread,
                                         std::optional<std::int64_t> limit);
void set_transient_output_token_limit_text(rizu::App& app, const rizu::Entity<xmodels::TransientThread>& thread,
                                           std::string_view text);
void set_transient_system_prompt_text(rizu::App& app, const rizu::Entity<xmodels::TransientThread>& thread,
                                      std::string_view text);
// As the slider reports it (the slider keeps to its range), widened to double.
void set_transient_slider(rizu::App& app, const rizu::Entity<xmodels::TransientThread>& thread, SliderKind kind,
                          float value);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread
