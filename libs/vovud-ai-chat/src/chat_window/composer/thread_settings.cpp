/*
 * Turns the controls of a thread's settings into field values and back into labels, list indexes
 * and slider positions. Edits to a stored thread go through change_and_save, which changes the
 * entity, hands the thread to update_thread and notifies, while edits to a transient thread go
 * through change_transient, which changes memory and notifies. Typed text takes a third path:
 * ThreadTextSave changes the entity at once but delays the save until typing pauses or flush is
 * called. The label and index helpers must agree on the order of choices, because the drawer marks
 * its current item by position.
 */
#include "vovud-ai-chat/chat_window/composer/thread_settings.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/engine/thread.hpp"
#include "vovud-ai-chat/store/ordered_writes.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread {

namespace settings_detail {

using rizu::Entity;
using rizu::SharedString;
using xmodels::ReasoningEffort;
using xmodels::Thread;
using xmodels::TransientThread;

constexpr std::string_view temperature_marks[] = {"Factual", "Normal", "Creative"};
constexpr std::string_view presence_marks[] = {"Balanced", "Open-minded"};
constexpr std::string_view frequency_marks[] = {"Balanced", "Less-repetitive"};
constexpr std::string_view top_p_marks[] = {"Precise", "Creative"};

// Indexed by the numeric value of SliderKind in slider_range, so the rows must stay in the order
// of the enumerators. Each row holds caption, minimum, maximum, step and the marks drawn under the
// slider.
const SliderRange slider_ranges[] = {
    {"Temperature: ", 0.0f, 1.0f, 0.1f, temperature_marks},
    {"Presence penalty: ", -1.0f, 1.0f, 0.1f, presence_marks},
    {"Frequency penalty: ", -1.0f, 1.0f, 0.1f, frequency_marks},
    {"Top P: ", 0.0f, 1.0f, 0.1f, top_p_marks},
};

// Empty text counts as blank too, since the search then finds nothing.
bool is_blank(std::string_view text)
{
    return text.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos;
}


// An optional single sign and one or more digits, nothing else.
template <typename Int>
std::optional<Int> read_integer(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    // The sign has to be remembered before it is cut off, because from_chars takes a leading minus
    // but no plus. "+5" is parsed as "5", and "-5" gets its minus back below.
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-')
        text.remove_prefix(1);
    // Refuses a lone sign and a doubled one. Without the second test "+-5" would lose its plus and
    // parse as -5.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    // Read as negative so the minimum fits.
    std::string digits = negative ? "-" + std::string(text) : std::string(text);
    Int value{};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Stopping before the last character means trailing text, as in "12a", and a number too large
    // for Int arrives here as an error code. Both count as unreadable.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Returns a reference into settings, so assigning to the result changes the field itself. The auto
// parameter lets stored and transient threads share the mapping, as both have these four fields.
std::optional<double>& slider_field(auto& settings, SliderKind kind)
{
    switch (kind) {
    case SliderKind::Temperature:
        return settings.temperature;
    case SliderKind::PresencePenalty:
        return settings.presence_penalty;
    case SliderKind::FrequencyPenalty:
        return settings.frequency_penalty;
    case SliderKind::TopP:
        break;
    }
    return settings.top_p;
}

// Sets one field of the saved thread, redraws what shows it and queues the
// whole settings row.
template <typename F>
void change_and_save(rizu::App& app, const Entity<Thread>& thread, F&& change)
{
    // The change runs before update_thread so that the saved row already holds the new value.
    // Callers capture locals by reference in their change and read them right after this returns,
    // so it has to run synchronously.
    thread.update(app, [&](Thread& t, rizu::Context<Thread>& cx) {
        change(t);
        xerod::thread::update_thread(app, t);
        cx.notify();
    });
}

// Counterpart of change_and_save for a thread that is not written from here: observers are
// notified, nothing is queued.
template <typename F>
void change_transient(rizu::App& app, const Entity<TransientThread>& thread, F&& change)
{
    thread.update(app, [&](TransientThread& t, rizu::Context<TransientThread>& cx) {
        change(t);
        cx.notify();
    });
}

// The parameters are taken by value because the coroutine outlives its caller and needs them after
// the wait. The thread is read when the pause ends, not when it starts, so the save includes edits
// made meanwhile.
rizu::Task<void> save_after_pause(rizu::AsyncApp cx, Entity<Thread> thread)
{
    co_await cx.background_executor().timer(ThreadTextSave::pause);
    (void)cx.update([&](rizu::App& app) { xerod::thread::update_thread(app, thread.read(app)); });
}

} // namespace settings_detail

using namespace settings_detail;

std::string_view reasoning_effort_label(std::optional<ReasoningEffort> effort)
{
    if (!effort)
        return "No reasoning";
    switch (*effort) {
    case ReasoningEffort::One:
        return "Low reasoning effort";
    case ReasoningEffort::Two:
        return "Medium reasoning effort";
    case ReasoningEffort::Three:
        break;
    }
    return "High reasoning effort";
}

// Position in the drawer's list, where 0 is "No reasoning" and the efforts follow. The addition
// works as long as the enumerators count up from zero in that same order.
std::size_t reasoning_effort_index(std::optional<ReasoningEffort> effort)
{
    return effort ? static_cast<std::size_t>(*effort) + 1 : 0;
}

std::string message_context_label(std::optional<std::int64_t> limit)
{
    if (!limit)
        return "All previous messages";
    if (*limit == 0)
        return "No messages";
    if (*limit == 1)
        return "Last 1 message";
    return fmt::format("Last {} messages", *limit);
}

// Twelve items: no limit first, then 0 to 10. message_context_index depends on this order.
std::vector<MessageContextItem> message_context_items()
{
    std::vector<MessageContextItem> items{{std::nullopt, message_context_label(std::nullopt)}};
    for (std::int64_t count = 0; count <= 10; ++count)
        items.push_back({count, message_context_label(count)});
    return items;
}

// A limit of 3 gives index 4, as index 0 belongs to "All previous messages". A stored limit
// outside 0 to 10 has no item, so nothing is marked, though message_context_label can still name
// it, such as "Last 25 messages".
std::optional<std::size_t> message_context_index(std::optional<std::int64_t> limit)
{
    if (!limit)
        return 0;
    if (*limit < 0 || *limit > 10)
        return std::nullopt;
    return static_cast<std::size_t>(*limit) + 1;
}

const SliderRange& slider_range(SliderKind kind)
{
    return slider_ranges[static_cast<std::size_t>(kind)];
}

// A stored value is returned as it is. For an unset one the temperature depends on the kind of
// thread: 0.5 for a transient one, 1.0 for a stored one.
float slider_position(SliderKind kind, std::optional<double> stored, bool transient)
{
    if (stored)
        return static_cast<float>(*stored);
    switch (kind) {
    case SliderKind::Temperature:
        return transient ? 0.5f : 1.0f;
    case SliderKind::PresencePenalty:
    case SliderKind::FrequencyPenalty:
        return 0.0f;
    case SliderKind::TopP:
        break;
    }
    return 1.0f;
}

std::string slider_caption(SliderKind kind, float position)
{
    // Rounds away float noise: 0.7f widened to double is slightly below 0.7 and still reads "0.7".
    // A position of -0.04 rounds to negative zero, which compares equal to 0.0 and is replaced
    // below.
    double tenths = std::round(static_cast<double>(position) * 10.0) / 10.0;
    if (tenths == 0.0)
        tenths = 0.0; // no "-0.0"
    return fmt::format("{}{:.1f}", slider_range(kind).caption, tenths);
}

// Empty text passes so that the field can be cleared. Numbers are held to 32 bits here, so
// "2147483648" is refused, while read_output_token_limit parses 64 bits.
bool accepts_output_token_limit(std::string_view text)
{
    return text.empty() || read_integer<std::int32_t>(text).has_value();
}

// Blank or unreadable text means no limit, which differs from a limit of 0. A negative number
// becomes 0: "-5" passes the validator above but is stored as 0.
std::optional<std::int64_t> read_output_token_limit(std::string_view text)
{
    if (is_blank(text))
        return std::nullopt;
    auto value = read_integer<std::int64_t>(text);
    if (!value)
        return std::nullopt;
    return std::max<std::int64_t>(*value, 0);
}

// Blank text clears the prompt; any other text is kept unchanged, including its leading and
// trailing whitespace.
std::optional<SharedString> read_system_prompt(std::string_view text)
{
    if (is_blank(text))
        return std::nullopt;
    return SharedString(std::string(text));
}

void set_model(rizu::App& app, const Entity<Thread>& thread, SharedString provider_id, SharedString model_id,
               const xmodels::VecEntity<xmodels::ConversationPreview>& previews)
{
    // Filled in by the callback below, which has finished by the time the loop compares ids.
    std::int64_t conversation_id = 0;
    change_and_save(app, thread, [&](Thread& t) {
        t.provider_id = provider_id;
        t.model_id = model_id;
        conversation_id = t.conversation_id;
    });
    // The conversation's provider is kept in its preview as well as in the thread, so the matching
    // preview is updated and the conversation's own write queued. The search ends at the first
    // match.
    for (const auto& preview : previews.read(app)) {
        if (preview.read(app).id != conversation_id)
            continue;
        preview.update(app, [&](xmodels::ConversationPreview& p, rizu::Context<xmodels::ConversationPreview>&) {
            p.provider_id = provider_id;
        });
        // The sidebar keeps copies of its rows: without this its icon changed
        // only at the list's next change, a rename.
        previews.notify(app);
        xerod::conversation::update_conversation_provider_id(app, conversation_id, provider_id);
        return;
    }
}

// Saves the thread first, then queues a write of the effort alone under a key such as "threads:7".
// That callback captures id and effort by value, so it needs nothing from this call when it runs.
void set_reasoning_effort(rizu::App& app, const Entity<Thread>& thread, std::optional<ReasoningEffort> effort)
{
    std::int64_t id = 0;
    change_and_save(app, thread, [&](Thread& t) {
        t.reasoning_effort = effort;
        id = t.id;
    });
    xdb::write_row(app, fmt::format("threads:{}", id), [id, effort](::xdb::Connection& c) {
        return xdb::thread::update_thread_reasoning_effort(c, id, effort);
    });
}

void set_message_context_limit(rizu::App& app, const Entity<Thread>& thread, std::optional<std::int64_t> limit)
{
    change_and_save(app, thread, [&](Thread& t) { t.message_context_limit = limit; });
}

void set_slider(rizu::App& app, const Entity<Thread>& thread, SliderKind kind, float value)
{
    const auto& range = slider_range(kind);
    // Keeps the stored value within the slider's own range: a temperature of 1.04 is saved as 1.0.
    const float clamped = std::clamp(value, range.minimum, range.maximum);
    change_and_save(app, thread, [&](Thread& t) { slider_field(t, kind) = static_cast<double>(clamped); });
}

ThreadTextSave::ThreadTextSave(Entity<Thread> thread) : m_thread(std::move(thread)) {}

void ThreadTextSave::set_output_token_limit_text(rizu::App& app, std::string_view text)
{
    const auto limit = read_output_token_limit(text);
    // The entity takes the new limit at once, so other saves of the thread include it, but
    // observers are not notified while the user types.
    m_thread.update(app, [&](Thread& t, rizu::Context<Thread>&) { t.output_token_limit = limit; });
    schedule(app);
}

void ThreadTextSave::set_system_prompt_text(rizu::App& app, std::string_view text)
{
    auto prompt = read_system_prompt(text);
    m_thread.update(app, [&](Thread& t, rizu::Context<Thread>&) { t.system_prompt = std::move(prompt); });
    schedule(app);
}

// Both texts share one timer, so typing a prompt soon after a token limit ends in a single save
// that covers both.
void ThreadTextSave::schedule(rizu::App& app)
{
    // Replacing the task cancels the previous pause.
    m_timer = app.foreground_executor().spawn(save_after_pause(app.to_async(), m_thread));
}

// Saves without waiting for the pause; does nothing if no text was ever scheduled. The timer is
// dropped first so that the pending save does not follow this one.
void ThreadTextSave::flush(rizu::App& app)
{
    if (!m_timer)
        return;
    m_timer.reset();
    xerod::thread::update_thread(app, m_thread.read(app));
}

void set_transient_model(rizu::App& app, const Entity<TransientThread>& thread, SharedString provider_id,
                         SharedString model_id)
{
    change_transient(app, thread, [&](TransientThread& t) {
        t.provider_id = std::move(provider_id);
        t.model_id = std::move(model_id);
    });
}

void set_transient_reasoning_effort(rizu::App& app, const Entity<TransientThread>& thread,
                                    std::optional<ReasoningEffort> effort)
{
    change_transient(app, thread, [&](TransientThread& t) { t.reasoning_effort = effort; });
}

void set_transient_message_context_limit(rizu::App& app, const Entity<TransientThread>& thread,
                                         std::optional<std::int64_t> limit)
{
    change_transient(app, thread, [&](TransientThread& t) { t.message_context_limit = limit; });
}

// Follows the same parsing rules as the stored thread's limit, but needs no timer because nothing
// is saved.
void set_transient_output_token_limit_text(rizu::App& app, const Entity<TransientThread>& thread,
                                           std::string_view text)
{
    const auto limit = read_output_token_limit(text);
    change_transient(app, thread, [&](TransientThread& t) { t.output_token_limit = limit; });
}

void set_transient_system_prompt_text(rizu::App& app, const Entity<TransientThread>& thread, std::string_view text)
{
    auto prompt = read_system_prompt(text);
    change_transient(app, thread, [&](TransientThread& t) { t.system_prompt = std::move(prompt); });
}

void set_transient_slider(rizu::App& app, const Entity<TransientThread>& thread, SliderKind kind, float value)
{
    change_transient(app, thread, [&](TransientThread& t) { slider_field(t, kind) = static_cast<double>(value); });
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xthread::edit_thread
