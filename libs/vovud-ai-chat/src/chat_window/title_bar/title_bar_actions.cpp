/*
 * Carries out the title bar's actions on the window state: starting a blank conversation, adding a
 * thread, and creating a conversation together with its first threads. Creation is asynchronous: a
 * begin call claims the start, the work is spawned as a task, and a coroutine waits for it,
 * releases the claim and shows either the result or an error toast.
 */
#include "vovud-ai-chat/chat_window/title_bar/title_bar_actions.hpp"

#include "vovud-ai-chat/chat_window/shared/detach_logging_errors.hpp"
#include "vovud-ai-chat/engine/start_and_load.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar {

namespace title_bar_detail {

rizu::Task<xstd::Result<void>> show_when_created(rizu::AsyncApp cx, rizu::Task<xstd::Result<void>> creation,
                                                 rizu::Entity<xmodels::AIChatWindowState> state)
{
    auto created = co_await creation;
    // After the await the coroutine is outside any app update, so the state is touched inside this
    // one.
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        // Comes before the outcome is examined, so a failed creation releases the claim too and
        // the button can be used again.
        xerod::ai_chat_window_state::end_conversation_start(app, state);
        const auto s = state.read(app);
        if (!created) {
            xtoaster::show_toast("Unable to create conversation", s.toaster, app);
            return;
        }
        s.transient_thread.update(app, [](xmodels::TransientThread& t, rizu::Context<xmodels::TransientThread>& tcx) {
            // Keeps the chosen provider and model and returns the remaining fields to their
            // defaults, ready for the next new conversation.
            t = xmodels::TransientThread{.provider_id = t.provider_id, .model_id = t.model_id};
            tcx.notify();
        });
        xmodels::set_ai_chat_content_tab(app, s.content_tab, xmodels::AIChatContentTab::conversation);
    }));
    // The toast has told the user; passing the error on lets the detached task log it.
    if (!created)
        co_return std::unexpected(std::move(created.error()));
    co_return xstd::Result<void>{};
}

} // namespace title_bar_detail

void start_new_conversation(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state)
{
    xmodels::conversation::delete_temporary_conversations(app, state);
    // A conversation still loading from the sidebar must not take the screen back.
    (void)xerod::ai_chat_window_state::supersede_conversation_loads(app, state);
    // Comes last, after leftovers and pending loads are dealt with, so nothing older replaces the
    // blank tab.
    xmodels::set_ai_chat_content_tab(app, state.read(app).content_tab, xmodels::AIChatContentTab::new_conversation);
}

std::pair<std::optional<rizu::SharedString>, std::optional<rizu::SharedString>> first_enabled_model(
    rizu::App& app, const rizu::Entity<AppState>& app_state)
{
    // The first enabled entry in list order wins; with none enabled, or an empty list, both
    // optionals come back empty.
    for (const auto& entry : app_state.read(app).provider_models.read(app).entries) {
        const auto& model = entry.read(app);
        if (model.model.is_enabled())
            return {model.provider.id(), model.model.id()};
    }
    return {};
}

bool can_add_thread(std::size_t thread_count)
{
    // At most three threads: counts 0 to 2 allow another, 3 and above do not.
    return thread_count < 3;
}

void create_thread_click(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                         std::int64_t conversation_id, std::optional<rizu::SharedString> provider_id,
                         std::optional<rizu::SharedString> model_id)
{
    xerod::ai_chat_window_state::create_thread(app, conversation_id, std::move(provider_id), std::move(model_id),
                                               state);
}

void create_conversation_thread(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state)
{
    // A second click while the first conversation is being stored.
    if (!xerod::ai_chat_window_state::begin_conversation_start(app, state))
        return;
    // Starts the conversation with two threads, so it opens as a side-by-side comparison.
    auto creation = xerod::ai_chat_window_state::create_conversation_and_threads(app, 2, state);
    detach_logging_errors(
        app, app.foreground_executor().spawn(title_bar_detail::show_when_created(app.to_async(), std::move(creation), state)));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar
