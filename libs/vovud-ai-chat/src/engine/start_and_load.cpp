/*
 * Creates conversations and threads in the database and mirrors them in the window's entities, and
 * fills the preview and bookmark lists from stored rows. Each of these operations takes its
 * settings and services when it is called, runs the database work through `spawn_blocking`, and
 * goes back to the entities with `cx.update` once the result is in. A failed store step ends the
 * task before a list is changed. The functions on `conversation_loads` keep a start flag and a
 * rising ticket: the flag refuses a second start while one runs, and the ticket tells a load
 * whether a newer one has replaced it.
 */
#include "vovud-ai-chat/engine/start_and_load.hpp"

#include <utility>

#include <fmt/ranges.h>

#include "services.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xerod::ai_chat_window_state {

namespace {

using namespace xmodels;
using detail::Services;
using rizu::AsyncApp;
using rizu::Entity;

constexpr std::string_view ai_chat_window_state_log = "vovud_ai_chat::xerod::ai_chat_window_state::create_conversation_and_threads";

struct Created {
    std::int64_t conversation_id = 0;
    std::vector<std::int64_t> thread_ids;
};

// One immediate transaction covers the conversation row and its `count` thread rows, so the commit
// is reached only when every insert succeeded. A count of 2 gives two ids in insertion order; a
// count of 0 stores a conversation without threads.
xstd::Result<Created> store_conversation(std::size_t count, const TransientThread& settings, bool is_web_search_enabled,
                                         bool is_temporary)
{
    return xdb::with_connection([&](::xdb::Connection& c) -> xstd::Result<Created> {
        auto transaction = XSTD_TRY(::xdb::Transaction::begin(c, ::xdb::TransactionMode::Immediate));
        XLOG_DEBUG("vovud_ai_chat::xdb::conversation::create_conversation", "create_conversation, provider_id={}",
                   settings.provider_id ? settings.provider_id->view() : "None");
        Created created;
        // Borrows the text held by `settings`, which outlives the call below; stays empty when no
        // provider is chosen.
        std::optional<std::string_view> provider_id;
        if (settings.provider_id)
            provider_id = settings.provider_id->view();
        created.conversation_id =
            XSTD_TRY(xdb::conversation::create_conversation(c, provider_id, is_temporary, is_web_search_enabled));
        for (std::size_t i = 0; i < count; ++i)
            created.thread_ids.push_back(XSTD_TRY(xdb::thread::create_thread(c, created.conversation_id, settings)));
        XSTD_CHECK(transaction.commit());
        return created;
    });
}

// Parameters are taken by value because they live in the coroutine's frame across the await;
// references to the caller's locals would dangle by then.
rizu::Task<xstd::Result<void>> create_after(AsyncApp cx, Entity<AIChatWindowState> state_entity, std::size_t count,
                                            TransientThread settings, bool web, bool temporary, Services services)
{
    XLOG_DEBUG(ai_chat_window_state_log, "create_conversation_and_thread, provider_id={}, model_id={}",
               settings.provider_id ? settings.provider_id->view() : "None",
               settings.model_id ? settings.model_id->view() : "None");
    // The closure gets its own copies: it runs apart from this coroutine, which still needs
    // `settings` for the conversation and its preview.
    auto awaited_1 = services.runtime->spawn_blocking(
        [count, settings, web, temporary] { return store_conversation(count, settings, web, temporary); });
    XSTD_CO_BIND(created, co_await awaited_1);
    XLOG_DEBUG(ai_chat_window_state_log, "conversation_id={}, thread_ids={}", created.conversation_id, created.thread_ids);
    // The rows are committed by now. An error from this update reaches the caller, but the
    // conversation stays stored.
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        auto state = state_entity.read(app);
        // The next conversation starts permanent again; a failed creation
        // keeps the switch as the user left it.
        state.transient_conversation.update(app, [](TransientConversation& t, rizu::Context<TransientConversation>& tcx) {
            t.is_temporary = false;
            tcx.notify();
        });
        const auto now = state.transient_thread.read(app);
        // This handle refers to the list the open conversation already holds, so the threads are
        // replaced in place and the conversation update below need not set the list again.
        auto threads = state.conversation.read(app).thread_vec_entity;
        threads.clear(app);
        for (auto id : created.thread_ids)
            threads.push(app, Thread::from_settings(id, created.conversation_id, VecEntity<Message>::create(app), now));
        threads.notify(app);
        // The same entity is reused for the new conversation, so each field of the old one has to
        // be overwritten; without the reset the old name would stay on the new conversation.
        state.conversation.update(app, [&](Conversation& c, rizu::Context<Conversation>& ccx) {
            c.id = created.conversation_id;
            c.name.reset();
            c.provider_id = settings.provider_id;
            c.is_temporary = temporary;
            c.is_web_search_enabled = web;
            ccx.notify();
        });
        // A flag that is off is left absent rather than stored as false: temporary on and web
        // search off gives `true` and no value.
        auto preview = app.new_entity<ConversationPreview>([&] {
            return ConversationPreview{
                .id = created.conversation_id,
                .provider_id = settings.provider_id,
                .is_temporary = temporary ? std::optional(true) : std::nullopt,
                .is_web_search_enabled = web ? std::optional(true) : std::nullopt,
            };
        });
        // Index 0 puts the new conversation at the top of the list.
        state.conversation_preview_vec_entity.insert(app, 0, preview);
        state.conversation_preview_vec_entity.notify(app);
    }));
    co_return xstd::Result<void>{};
}

// Counts and inserts in one immediate transaction: two quick adds are
// serialised by the database, so the limit holds. None when it is reached.
xstd::Result<std::optional<std::int64_t>> insert_thread(std::int64_t conversation_id, TransientThread settings)
{
    return xdb::with_connection([&](::xdb::Connection& c) -> xstd::Result<std::optional<std::int64_t>> {
        auto transaction = XSTD_TRY(::xdb::Transaction::begin(c, ::xdb::TransactionMode::Immediate));
        auto count = XSTD_TRY(xdb::thread::count_threads(c, conversation_id));
        // With a limit of 3, as the toast below names it, a count of 2 lets the third thread in
        // and a count of 3 returns no id. Nothing has been written at that point, so there is
        // nothing to commit.
        if (count >= max_threads)
            return std::optional<std::int64_t>();
        XLOG_DEBUG("vovud_ai_chat::xerod::ai_chat_window_state::create_thread", "create_conversation_thread");
        auto id = XSTD_TRY(xdb::thread::create_thread(c, conversation_id, settings));
        XSTD_CHECK(transaction.commit());
        return std::optional(id);
    });
}

// Adds a thread to a stored conversation. A full conversation comes back as a result without an
// id, not as a store error, so it is told apart here and turned into a toast and an error.
rizu::Task<xstd::Result<void>> create_thread_task(AsyncApp cx, Entity<AIChatWindowState> state_entity,
                                                  std::int64_t conversation_id, TransientThread settings,
                                                  Services services)
{
    auto awaited_2 = services.runtime->spawn_blocking(
        [conversation_id, settings] { return insert_thread(conversation_id, settings); });
    XSTD_CO_BIND(id, co_await awaited_2);
    // The toast tells the user and the returned error ends up in the log through `log_failure`.
    // The result of the update is dropped because the error is returned either way.
    if (!id) {
        (void)cx.update([&](rizu::App& app) {
            xtoaster::show_toast("Conversation is limited to a maximum of 3 threads", state_entity.read(app).toaster,
                                 app);
        });
        co_return xstd::err("conversation should not have more than 3 threads");
    }
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        auto state = state_entity.read(app);
        // The thread's row is stored already, so leaving early below skips only the push into the
        // visible list and the change of tab.
        const auto& conversation = state.conversation.read(app);
        // The window may have opened another conversation meanwhile.
        if (conversation.id != conversation_id)
            return;
        conversation.thread_vec_entity.push(
            app, Thread::from_settings(*id, conversation_id, VecEntity<Message>::create(app), settings));
        set_ai_chat_content_tab(app, state.content_tab, AIChatContentTab::conversation);
    }));
    co_return xstd::Result<void>{};
}

// Owns the task until it ends. `at` is the place that asked for the work, so a logged failure
// points there and not at this helper.
rizu::Task<void> log_failure(rizu::Task<xstd::Result<void>> task, std::source_location at)
{
    rizu::log_err(co_await task, at);
}

// `read` runs on the blocking pool and must not touch the app; `build` turns each row into a list
// item inside the update. The list is cleared only after a successful read, so a failed one keeps
// the old items. Clearing and refilling happen in one update, so two overlapping fills cannot mix
// their rows: the one that finishes last decides the content.
template <typename Item, typename Read, typename Build>
rizu::Task<xstd::Result<void>> fill_list(AsyncApp cx, Services services, VecEntity<Item> list, Read read, Build build,
                                         std::string_view record)
{
    auto awaited_3 = services.runtime->spawn_blocking(std::move(read));
    XSTD_CO_BIND(rows, co_await awaited_3);
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        // `record` ends in "len=", so the row count follows it directly.
        XLOG_DEBUG("vovud_ai_chat::xerod::ai_chat_window_state", "{}{}", record, rows.size());
        list.clear(app);
        for (auto& row : rows)
            list.push(app, build(std::move(row)));
        list.notify(app);
    }));
    co_return xstd::Result<void>{};
}

} // namespace

// The switches and settings are copied before the task starts, so changing them while the rows are
// being written does not alter what is stored.
rizu::Task<xstd::Result<void>> create_conversation_and_threads(rizu::App& app, std::size_t count,
                                                               const Entity<AIChatWindowState>& state_entity)
{
    auto state = state_entity.read(app);
    const auto& composer = state.transient_conversation.read(app);
    const bool web = composer.is_web_search_enabled;
    const bool temporary = composer.is_temporary;
    auto settings = state.transient_thread.read(app);
    return app.foreground_executor().spawn(
        create_after(app.to_async(), state_entity, count, std::move(settings), web, temporary, Services::of(app)));
}

// Returns true to the one caller that may go on: the exchange sets the flag and hands back its
// former value, so a first call finds false and begins, and a second finds true and is refused.
// Whoever got true must call `end_conversation_start`, after a failure too, or every later start
// is refused.
bool begin_conversation_start(rizu::App& app, const Entity<AIChatWindowState>& state)
{
    bool begun = false;
    state.read(app).conversation_loads.update(app, [&](ConversationLoads& loads, rizu::Context<ConversationLoads>&) {
        begun = !std::exchange(loads.is_starting, true);
    });
    return begun;
}

// Clears the flag without asking who set it, so a caller that was refused must not call this: it
// would let a second start in beside the running one.
void end_conversation_start(rizu::App& app, const Entity<AIChatWindowState>& state)
{
    state.read(app).conversation_loads.update(
        app, [](ConversationLoads& loads, rizu::Context<ConversationLoads>&) { loads.is_starting = false; });
}

// Makes every earlier ticket stale. If `latest` is 4, this returns 5, and a load still holding 4
// fails `is_latest_conversation_load`.
std::uint64_t supersede_conversation_loads(rizu::App& app, const Entity<AIChatWindowState>& state)
{
    std::uint64_t ticket = 0;
    state.read(app).conversation_loads.update(
        app, [&](ConversationLoads& loads, rizu::Context<ConversationLoads>&) { ticket = ++loads.latest; });
    return ticket;
}

// Meant to be asked when a load's result is about to be applied, since a newer ticket may have
// been taken while it was waiting.
bool is_latest_conversation_load(rizu::App& app, const Entity<AIChatWindowState>& state, std::uint64_t ticket)
{
    return state.read(app).conversation_loads.read(app).latest == ticket;
}

// Only the provider and model are given; the other settings keep their defaults. Nothing is
// returned, so a second, detached task awaits the first and logs its failure.
void create_thread(rizu::App& app, std::int64_t conversation_id, std::optional<rizu::SharedString> provider_id,
                   std::optional<rizu::SharedString> model_id, const Entity<AIChatWindowState>& state,
                   std::source_location at)
{
    TransientThread settings{.provider_id = std::move(provider_id), .model_id = std::move(model_id)};
    auto task = app.foreground_executor().spawn(
        create_thread_task(app.to_async(), state, conversation_id, std::move(settings), Services::of(app)), at);
    app.foreground_executor().spawn(log_failure(std::move(task), at), at).detach();
}

rizu::Task<xstd::Result<void>> read_conversation_preview_vec_entity(rizu::App& app,
                                                                    const Entity<AIChatWindowState>& state)
{
    // A handle to the window's own list, which the task refills after this function has returned.
    auto list = state.read(app).conversation_preview_vec_entity;
    return app.foreground_executor().spawn(fill_list(
        app.to_async(), Services::of(app), list, [] { return xdb::conversation::read_conversation_previews(); },
        [](ConversationPreview row) { return row; }, "read_conversation_preview_vec_entity, conversation_previews.len="));
}

rizu::Task<xstd::Result<void>> read_bookmarked_message_vec_entity(rizu::App& app,
                                                                  const Entity<AIChatWindowState>& state)
{
    auto list = state.read(app).bookmark_message_vec_entity;
    // Rows are read as `Message` values already, so the build step passes them through. They
    // become new list items, apart from the messages of an open thread.
    return app.foreground_executor().spawn(fill_list(
        app.to_async(), Services::of(app), list, [] { return xdb::message::read_pinned_messages(); },
        [](Message row) { return row; }, "read_bookmarked_message_vec_entity, pinned_messages.len="));
}

} // namespace vovud_ai_chat::xerod::ai_chat_window_state
