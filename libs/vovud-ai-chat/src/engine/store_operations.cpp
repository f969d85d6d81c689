/*
 * Applies the user's changes to conversations, threads and messages, in the window's entities and
 * in the database. Toggles change the entity first and then queue the write; direct deletions
 * start the database work and take the item off its list without waiting for the result. Queued
 * writes carry a row key such as "threads:7", which keeps writes of one row in call order.
 * Deleting a thread or message first removes the messages concerned from the task manager. The
 * clean-up of temporary conversations works the other way round: it reads candidates, checks each
 * again in its row's queue, and changes the lists only after the rows are gone.
 */
#include "vovud-ai-chat/engine/store_operations.hpp"

#include <fmt/ranges.h>

#include <algorithm>

#include "vovud-ai-chat/engine/message_task_manager.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/delete_from_store.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/ordered_writes.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xlog/log.hpp"
#include "xruntime/spawn_runtime.hpp"

namespace vovud_ai_chat::xmodels {

namespace {

using Connection = ::xdb::Connection;

const xruntime::Runtime& runtime(rizu::App& app)
{
    return app.global<xruntime::AsyncRuntime>().runtime();
}

// One statement on one pooled connection of the main database, after the
// writes of the same row made before it, so two quick toggles land in order.
template <typename F>
void detach_statement(rizu::App& app, std::string row, F statement, std::source_location at)
{
    // The statement may run after the caller has returned, so it must own what it uses; callers
    // here capture by value.
    xdb::write_row(app, std::move(row), std::move(statement), at);
}

// Searches the loaded list only. No result means the conversation has no preview there, not that
// it has no row.
std::optional<rizu::Entity<ConversationPreview>> find_preview(rizu::App& app, const AIChatWindowState& state,
                                                              std::int64_t id)
{
    for (const auto& handle : state.conversation_preview_vec_entity.read(app)) {
        if (handle.read(app).id == id)
            return handle;
    }
    return std::nullopt;
}

// Looks only among the threads of the open conversation, so a stored thread of another one is not
// found.
std::optional<rizu::Entity<Thread>> find_thread(rizu::App& app, const AIChatWindowState& state, std::int64_t id)
{
    const auto& conversation = state.conversation.read(app);
    for (const auto& handle : conversation.thread_vec_entity.read(app)) {
        if (handle.read(app).id == id)
            return handle;
    }
    return std::nullopt;
}

// Changes the flag on the entity alone; the caller queues the matching write.
void set_is_pinned(rizu::App& app, const rizu::Entity<Message>& message, bool value)
{
    message.update(app, [&](Message& m, rizu::Context<Message>&) { m.is_pinned = value; });
}

// Shared path for the on/off switches of a conversation. The two member pointers must name the
// same flag in `Conversation` and `ConversationPreview`, and `write` must store that flag. The
// flag is set on whichever conversation the state holds, so `conversation_id` has to be the open
// one.
template <typename Write>
void update_conversation_flag(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity,
                              std::int64_t conversation_id, bool shown, bool Conversation::*field,
                              std::optional<bool> ConversationPreview::*preview_field, Write write,
                              std::source_location at)
{
    // The new value is the opposite of what the switch showed, not of what the row holds: `shown`
    // true writes false to the screen and the row alike.
    const bool value = !shown;
    auto state = state_entity.read(app);
    auto preview = find_preview(app, state, conversation_id);
    state.conversation.update(app, [&](Conversation& c, rizu::Context<Conversation>&) { c.*field = value; });
    // Uses the same key as pinning and the temporary clean-up, so these writes to one conversation
    // land in the order they were made.
    detach_statement(app, fmt::format("conversations:{}", conversation_id),
                     [=](Connection& c) { return write(c, conversation_id, value); }, at);
    // A conversation without a loaded preview still has its entity and row changed; only the list
    // update is skipped.
    if (preview) {
        preview->update(app, [&](ConversationPreview& p, rizu::Context<ConversationPreview>&) {
            p.*preview_field = value;
        });
        state.conversation_preview_vec_entity.notify(app);
    }
}

std::filesystem::path files_dir(rizu::App& app)
{
    return app.global<DataFolder>().files_dir();
}

// Deletes the conversation with its threads, messages and files; the ids of
// its threads, so their bookmarks can go once the rows are gone.
xstd::Result<std::vector<std::int64_t>> delete_conversation_rows(Connection& c, std::int64_t conversation_id,
                                                                 const std::filesystem::path& files)
{
    // Collected before the deletion, because afterwards no thread row is left to tell which
    // threads belonged to the conversation.
    std::vector<std::int64_t> thread_ids;
    {
        // The inner block ends this statement before the deletion starts on the same connection.
        auto stmt = XSTD_TRY(c.prepare(R"(SELECT "id" FROM "threads" WHERE "threads"."conversation_id" = ?)"));
        if (auto bound = stmt.bind_all(conversation_id); !bound)
            return std::unexpected(std::move(bound.error()));
        while (XSTD_TRY(stmt.step()))
            thread_ids.push_back(stmt.int64(0));
    }
    if (auto deleted = delete_conversation_with_files(c, conversation_id, files); !deleted)
        return std::unexpected(std::move(deleted.error()));
    return thread_ids;
}

// A missing row and a NULL flag both count as not temporary, so a conversation that is already
// gone is not deleted a second time.
xstd::Result<bool> is_still_temporary(Connection& c, std::int64_t conversation_id)
{
    auto stmt = XSTD_TRY(c.prepare(R"(SELECT "is_temporary" FROM "conversations" WHERE "conversations"."id" = ?)"));
    if (auto bound = stmt.bind_all(conversation_id); !bound)
        return std::unexpected(std::move(bound.error()));
    // The step has to come first: the column can be read only once there is a row.
    if (!XSTD_TRY(stmt.step()) || stmt.is_null(0))
        return false;
    return stmt.int64(0) != 0;
}

// Matches by thread id because bookmarks may belong to conversations that are not open. The list
// is notified only if something was removed; an empty `thread_ids` removes nothing.
void drop_bookmarks(rizu::App& app, const VecEntity<Message>& bookmarks, const std::vector<std::int64_t>& thread_ids)
{
    if (bookmarks.remove_if(app, [&](const Message& m) { return std::ranges::find(thread_ids, m.thread_id) != thread_ids.end(); }) > 0)
        bookmarks.notify(app);
}

} // namespace

// Goes through the open conversation's thread to its loaded messages. An empty result says nothing
// about the stored row, which may belong to another conversation.
std::optional<rizu::Entity<Message>> find_message(rizu::App& app, const AIChatWindowState& state,
                                                  std::int64_t thread_id, std::int64_t message_id)
{
    auto thread = find_thread(app, state, thread_id);
    if (!thread)
        return std::nullopt;
    for (const auto& handle : thread->read(app).message_vec_entity.read(app)) {
        if (handle.read(app).id == message_id)
            return handle;
    }
    return std::nullopt;
}

void conversation::update_conversation_is_web_search_enabled(rizu::App& app,
                                                             const rizu::Entity<AIChatWindowState>& state,
                                                             std::int64_t conversation_id, bool shown,
                                                             std::source_location at)
{
    update_conversation_flag(app, state, conversation_id, shown, &Conversation::is_web_search_enabled,
                             &ConversationPreview::is_web_search_enabled,
                             xdb::conversation::update_conversation_is_web_search_enabled, at);
}

// Turning this off can still save a conversation from the clean-up: both use the same row key, so
// a write queued before the clean-up's check is seen by `is_still_temporary`.
void conversation::update_conversation_is_temporary(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                                                    std::int64_t conversation_id, bool shown,
                                                    std::source_location at)
{
    update_conversation_flag(app, state, conversation_id, shown, &Conversation::is_temporary,
                             &ConversationPreview::is_temporary, xdb::conversation::update_conversation_is_temporary,
                             at);
}

// Takes the current value from the preview, unlike the switches above, which are told what was
// shown. Without a preview there is nothing to toggle and nothing is written.
void conversation::change_conversation_is_pinned(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity,
                                                 std::int64_t conversation_id, std::source_location at)
{
    auto state = state_entity.read(app);
    auto preview = find_preview(app, state, conversation_id);
    if (!preview)
        return;
    bool value = false;
    preview->update(app, [&](ConversationPreview& p, rizu::Context<ConversationPreview>&) {
        // An absent flag counts as not pinned, so the first toggle gives true and the next false.
        // The result is kept in `value`, so the write stores exactly what the screen shows.
        value = !p.is_pinned.value_or(false);
        p.is_pinned = value;
    });
    state.conversation_preview_vec_entity.notify(app);
    detach_statement(
        app, fmt::format("conversations:{}", conversation_id),
        [=](Connection& c) { return xdb::conversation::update_conversation_is_pinned(c, conversation_id, value); }, at);
}

// The preview leaves the list at once, while the bookmarks wait for the database, since only the
// deletion reports which threads they belonged to.
void conversation::delete_conversation(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity,
                                       std::int64_t conversation_id, std::source_location at)
{
    auto state = state_entity.read(app);
    const auto& rt = runtime(app);
    auto files = files_dir(app);
    // `work` runs later and owns its copies of the id and folder. The inner closure may borrow
    // them, because `with_connection` has called it by the time it returns the result.
    auto work = [conversation_id, files]() -> xstd::Result<std::vector<std::int64_t>> {
        return xdb::with_connection(
            [&](Connection& c) { return delete_conversation_rows(c, conversation_id, files); });
    };
    auto async_app = app.to_async();
    auto bookmarks = state.bookmark_message_vec_entity;
    xruntime::spawn_runtime_task(
        app.foreground_executor(), app.background_executor(), rt, xdb::spawn_store(rt, std::move(work)),
        [async_app, bookmarks, at](xstd::Result<std::vector<std::int64_t>> thread_ids) {
            // After a failed deletion there are no thread ids to go by, so the error is logged and
            // the bookmarks stay.
            if (!thread_ids) {
                rizu::log_err(std::move(thread_ids), at);
                return;
            }
            rizu::log_err(async_app.update([&](rizu::App& app) { drop_bookmarks(app, bookmarks, *thread_ids); }), at);
        },
        at)
        .detach();

    state.conversation_preview_vec_entity.remove_if(
        app, [&](const ConversationPreview& p) { return p.id == conversation_id; });
    state.conversation_preview_vec_entity.notify(app);
}

namespace {

// The candidates were read apart from the row's writes: whether it is still
// temporary is read again behind them, so a switch turned off just before
// the clean-up keeps its conversation.
void delete_if_temporary(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity, std::int64_t id,
                         std::source_location at)
{
    auto files = files_dir(app);
    // Carries the ids from the write to the completion callback, since the write itself returns
    // only success or failure. No value means the conversation was kept; an empty vector means it
    // was deleted and had no threads.
    auto thread_ids = std::make_shared<std::optional<std::vector<std::int64_t>>>();
    auto state = state_entity.read(app);
    auto async_app = app.to_async();
    xdb::write_row_then(
        app, fmt::format("conversations:{}", id),
        [id, files, thread_ids](Connection& c) -> xstd::Result<void> {
            // Keeping the conversation is a success, not an error: `thread_ids` stays unset and
            // the callback below changes nothing.
            if (!XSTD_TRY(is_still_temporary(c, id)))
                return {};
            *thread_ids = XSTD_TRY(delete_conversation_rows(c, id, files));
            return {};
        },
        [async_app, state, id, thread_ids, at](xstd::Result<void> done) {
            if (!done) {
                rizu::log_err(std::move(done), at);
                return;
            }
            if (!*thread_ids)
                return;
            // Here the preview goes only after the rows are deleted, because until the check has
            // run it is open whether the conversation will go at all.
            rizu::log_err(async_app.update([&](rizu::App& app) {
                              state.conversation_preview_vec_entity.remove_if(
                                  app, [&](const ConversationPreview& p) { return p.id == id; });
                              state.conversation_preview_vec_entity.notify(app);
                              drop_bookmarks(app, state.bookmark_message_vec_entity, **thread_ids);
                          }),
                          at);
        },
        at);
}

} // namespace

// Passes 0 as the conversation to keep, which relies on no stored conversation having that id, so
// none is spared.
void conversation::delete_temporary_conversations(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                                                  std::source_location at)
{
    delete_temporary_conversations(app, state, 0, at);
}

// Reads the ids of all temporary conversations, then queues a separate checked deletion for each
// except `keep`. With ids 4, 7 and 9 and `keep` 7, conversations 4 and 9 are queued; since each
// has its own write, a failure in one does not stop the other.
void conversation::delete_temporary_conversations(rizu::App& app, const rizu::Entity<AIChatWindowState>& state,
                                                  std::int64_t keep, std::source_location at)
{
    const auto& rt = runtime(app);
    auto async_app = app.to_async();
    xruntime::spawn_runtime_task(
        app.foreground_executor(), app.background_executor(), rt,
        xdb::spawn_store(rt, [] { return xdb::conversation::read_temporary_conversations(); }),
        [async_app, state, keep, at](xstd::Result<std::vector<std::int64_t>> ids) {
            if (!ids) {
                rizu::log_err(std::move(ids), at);
                return;
            }
            XLOG_DEBUG("vovud_ai_chat::xmodels::conversation::delete_temporary_conversations",
                       "temporary_conversation_ids=[{}]", fmt::join(*ids, ", "));
            rizu::log_err(async_app.update([&](rizu::App& app) {
                              for (auto id : *ids)
                                  if (id != keep)
                                      delete_if_temporary(app, state, id, at);
                          }),
                          at);
        },
        at)
        .detach();
}

// Moves the thread to its next effort and stores it. The id and new value are copied out inside
// the update, so each quick step writes its own value and the last one queued is what the row
// keeps.
void thread::step_reasoning_effort(rizu::App& app, const rizu::Entity<Thread>& thread, std::source_location at)
{
    std::int64_t id = 0;
    std::optional<ReasoningEffort> effort;
    thread.update(app, [&](Thread& t, rizu::Context<Thread>&) {
        t.reasoning_effort = next_reasoning_effort(t.reasoning_effort);
        id = t.id;
        effort = t.reasoning_effort;
    });
    detach_statement(app, fmt::format("threads:{}", id),
                     [=](Connection& c) { return xdb::thread::update_thread_reasoning_effort(c, id, effort); },
                     at);
}

// Works only for a thread of the open conversation; for any other id it returns before anything is
// stopped or written.
void thread::delete_thread(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity,
                           std::int64_t thread_id, std::source_location at)
{
    auto state = state_entity.read(app);
    if (!find_thread(app, state, thread_id))
        return;
    // A reply still streaming into the thread stops first, so it cannot
    // write into rows that are going.
    std::vector<std::int64_t> message_ids;
    for (const auto& message : find_thread(app, state, thread_id)->read(app).message_vec_entity.read(app))
        message_ids.push_back(message.read(app).id);
    // Has to come before the delete is queued below. Every message of the thread is removed from
    // the manager, whether or not a reply is running for it.
    state.message_task_manager.update(app, [&](xerod::message_task::MessageTaskManager& m,
                                               rizu::Context<xerod::message_task::MessageTaskManager>&) {
        for (auto id : message_ids)
            m.remove_message(id);
    });
    auto files = files_dir(app);
    detach_statement(app, fmt::format("threads:{}", thread_id),
                     [=](Connection& c) { return delete_thread_with_files(c, thread_id, files); }, at);
    // The thread disappears from the list without waiting for the queued deletion, whose failure
    // would be seen only by the write path.
    auto threads = state.conversation.read(app).thread_vec_entity;
    threads.remove_if(app, [&](const Thread& t) { return t.id == thread_id; });
    threads.notify(app);
}

// Toggles the bookmark of a message in the open conversation in three places: its own flag, the
// bookmark list and the row. A message that is not loaded is left alone.
void message::change_bookmarked_message(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity,
                                        std::int64_t thread_id, std::int64_t message_id, std::source_location at)
{
    auto state = state_entity.read(app);
    auto message = find_message(app, state, thread_id, message_id);
    if (!message)
        return;
    // Decided once, before the flag changes, and then used for the entity, the list and the write.
    // An absent flag counts as not bookmarked.
    const bool value = !message->read(app).is_pinned.value_or(false);
    set_is_pinned(app, *message, value);
    XLOG_DEBUG("vovud_ai_chat::xmodels::message::change_bookmarked_message", "message_id={}, is_pinned={}",
               message_id, value);
    const auto& bookmarks = state.bookmark_message_vec_entity;
    // Adding puts the thread's own message entity at the front, so both lists share it. Removal
    // goes by id, because bookmarks read from the store are separate entities for the same
    // message.
    if (value)
        bookmarks.insert(app, 0, *message);
    else
        bookmarks.remove_if(app, [&](const Message& m) { return m.id == message_id; });
    detach_statement(app, fmt::format("messages:{}", message_id),
                     [=](Connection& c) { return xdb::message::update_message_is_pinned(c, message_id, value); },
                     at);
}

// Unlike the toggle above, this also works for a message outside the open conversation: the
// bookmark and the row are cleared even when `find_message` finds nothing.
void message::delete_bookmarked_message(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity,
                                        std::int64_t thread_id, std::int64_t message_id, std::source_location at)
{
    auto state = state_entity.read(app);
    state.bookmark_message_vec_entity.remove_if(app, [&](const Message& m) { return m.id == message_id; });
    // If the message is loaded in its thread too, its flag is cleared there as well; the bookmark
    // may be another entity, so removing it does not change this one.
    if (auto message = find_message(app, state, thread_id, message_id))
        set_is_pinned(app, *message, false);
    // Writes false outright instead of toggling, so a repeated call leaves the same state.
    detach_statement(app, fmt::format("messages:{}", message_id),
                     [=](Connection& c) { return xdb::message::update_message_is_pinned(c, message_id, false); },
                     at);
}

// Needs both the thread and the message to be loaded, and checks them before the running reply,
// the row or the list is touched.
void message::delete_message(rizu::App& app, const rizu::Entity<AIChatWindowState>& state_entity,
                             std::int64_t thread_id, std::int64_t message_id, std::source_location at)
{
    auto state = state_entity.read(app);
    auto thread = find_thread(app, state, thread_id);
    if (!thread || !find_message(app, state, thread_id, message_id))
        return;
    // Same order as in `delete_thread`: the message leaves the task manager before its row
    // deletion is queued.
    state.message_task_manager.update(app, [&](xerod::message_task::MessageTaskManager& m,
                                               rizu::Context<xerod::message_task::MessageTaskManager>&) {
        m.remove_message(message_id);
    });
    auto files = files_dir(app);
    detach_statement(app, fmt::format("messages:{}", message_id),
                     [=](Connection& c) { return delete_message_with_files(c, message_id, files); }, at);
    auto messages = thread->read(app).message_vec_entity;
    const auto& list = messages.read(app);
    // Finds the position first because removal here goes by index. The loop must stop after
    // removing, since the list has changed under `i`; an id is expected once, so at most one entry
    // goes.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].read(app).id == message_id) {
            messages.remove(app, i);
            break;
        }
    }
    messages.notify(app);
}

} // namespace vovud_ai_chat::xmodels
