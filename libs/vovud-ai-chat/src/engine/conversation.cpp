/*
 * Drives a chat from the composer to a finished reply: it starts, opens and names conversations,
 * sends a message to each of their threads, and regenerates or stops single replies. A send takes
 * the composer's text, then spawns one task per thread that stores a user row and an empty
 * assistant row, shows both, runs a language or image reply into the second, and records how it
 * ended. The task manager ties the pieces together: a key is drawn first, carried by the reply,
 * linked to the assistant's message id, and then used to hold the task. Store writes on one
 * message share one row key.
 */
#include "vovud-ai-chat/engine/conversation.hpp"

#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "../providers/language_model.hpp"
#include "ai/content.hpp"
#include "conversation_title.hpp"
#include "headless/components/text_input/text_input_renderer.hpp"
#include "reply_stream.hpp"
#include "scheduler/channel.hpp"
#include "scheduler/oneshot.hpp"
#include "services.hpp"
#include "vovud-ai-chat/engine/message_task_manager.hpp"
#include "vovud-ai-chat/engine/start_and_load.hpp"
#include "vovud-ai-chat/engine/thread.hpp"
#include "vovud-ai-chat/notices/plain_words.hpp"
#include "vovud-ai-chat/providers/request_content.hpp"
#include "vovud-ai-chat/providers/response.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/load_conversation.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/ordered_writes.hpp"
#include "xlog/log.hpp"
#include "xstd/utf8.hpp"

namespace vovud_ai_chat::xerod::conversation {

// Appends a streamed piece and cuts the whole title back to max_title_chars, counted in UTF-8
// characters, not bytes. Returns true once the cap is reached, which tells the caller to stop
// reading the stream.
bool append_to_title(std::string& title, std::string_view piece)
{
    // Newlines are dropped, not turned into spaces: "Trip" followed by "\nplan" becomes
    // "Tripplan".
    for (char c : piece)
        if (c != '\n')
            title += c;
    // The count starts again from the front on each call, because a streamed piece can be of any
    // length and the cap holds for the title as a whole.
    std::size_t at = 0;
    std::size_t chars = 0;
    while (at < title.size() && chars < max_title_chars) {
        at += xstd::decode_utf8_at(title, at).len;
        ++chars;
    }
    // The offset is a sum of whole character lengths, so the cut doesn't split a multi-byte
    // character. A title below the cap has been walked to its end and keeps its length.
    title.resize(at);
    // A title that fits the cap exactly also counts as full, so the caller doesn't wait for
    // another piece it would only throw away.
    return chars == max_title_chars;
}

namespace {

using namespace xmodels;
using message_task::MessageTaskKey;
using message_task::MessageTaskManager;
using detail::Services;
using rizu::AsyncApp;
using rizu::Entity;
using rizu::SharedString;

constexpr std::string_view send_target = "vovud_ai_chat::xerod::conversation::send_conversation_threads_message";
constexpr std::string_view language_target = "vovud_ai_chat::xerod::conversation::send_language_model_message";
constexpr std::string_view image_target = "vovud_ai_chat::xerod::conversation::send_image_model_message";

// Sent in front of the reply's text in a single user message. A model may ignore the wish for a
// short single line, so append_to_title enforces both the length and the missing newlines.
constexpr std::string_view title_instruction =
    "Summarize title with max 5 words without punctuation, without new lines, do not use markdown.";

// Searches only the conversation the window shows now. A thread of a conversation that has since
// been replaced is not found, and callers must handle the empty result.
std::optional<Entity<Thread>> find_thread(rizu::App& app, const AIChatWindowState& state, std::int64_t thread_id)
{
    for (const auto& handle : state.conversation.read(app).thread_vec_entity.read(app)) {
        if (handle.read(app).id == thread_id)
            return handle;
    }
    return std::nullopt;
}

// The composer's message; none, with a toast, when it is empty or blank.
std::optional<rizu::SharedString> composer_message(rizu::App& app, const TransientConversation& composer,
                                                   const AIChatWindowState& state)
{
    if (!composer.message_content || xstd::is_blank(composer.message_content->view())) {
        xtoaster::show_toast("Please enter a message", state.toaster, app);
        return std::nullopt;
    }
    return composer.message_content;
}

// Copies the file values out of their entities, so the list a send carries is unaffected when the
// composer's own list is cleared afterwards.
std::vector<AttachedFile> attachments_of(rizu::App& app, const TransientConversation& composer)
{
    std::vector<AttachedFile> out;
    for (const auto& handle : composer.file_path_vec_entity.read(app))
        out.push_back(handle.read(app));
    return out;
}

// What every stage of one reply needs.
struct Reply {
    AsyncApp cx;
    Entity<Thread> thread;
    ProviderModel model;
    Entity<MessageTaskManager> manager;
    // Drawn from the manager before the task exists. The same key later finds both the task and,
    // through set_message_key, the assistant message it writes to.
    MessageTaskKey key;
    Services services;
    Entity<xtoaster::Toaster> toaster;
};

// What a failed reply says, on its own place and in its notice: a failure
// of the network named as what became of the connection to the provider.
std::string failure_words(const xstd::Error& error, const ai::provider::Provider& provider)
{
    return xtoaster::plain_words(error.message(), provider.fields().api_url.view());
}

ReplyTarget target_of(const Reply& r, std::int64_t message_id)
{
    return ReplyTarget{.cx = r.cx, .thread = r.thread, .provider = r.model.provider, .message_id = message_id,
                       .services = r.services, .toaster = r.toaster};
}

struct MessageIds {
    std::int64_t user = 0;
    std::int64_t assistant = 0;
};

// A send's text and attachments while its rows are being stored: when every
// thread's store refused them, they go back into the composer they came from,
// so a refused send loses nothing.
struct Unsent {
    SharedString text;
    std::vector<AttachedFile> attachments;
    Entity<TextInputRenderer> input;
    Entity<AIChatWindowState> state;
    // Threads whose rows are neither stored nor refused yet. It goes up once for each thread a
    // send starts and down once in rows_settled.
    std::size_t waiting = 0;
    // Once one thread has stored the rows this stays true, whatever the others answer.
    bool stored = false;
};

// Puts the refused text and files back, unless the user has typed something new in the meantime.
// The text input and the composer's stored content are separate states, so both are set; with only
// one of them restored, the visible text and the text a send would read could differ.
void give_back(rizu::App& app, const Unsent& unsent)
{
    auto state = unsent.state.read(app);
    const auto& composer = state.transient_conversation.read(app);
    // Text typed since is newer than the refused one: it stays.
    if (composer.message_content && !xstd::is_blank(composer.message_content->view()))
        return;
    const auto files = composer.file_path_vec_entity;
    unsent.input.update(app, [&](TextInputRenderer& input, rizu::Context<TextInputRenderer>& cx) {
        input.set_text(unsent.text.view(), cx.app);
        cx.notify();
    });
    state.transient_conversation.update(app, [&](TransientConversation& t, rizu::Context<TransientConversation>& cx) {
        t.message_content = unsent.text;
        cx.notify();
    });
    // The emptiness test runs once, before the loop, so the pushes don't end it. Files picked
    // since the send are kept as they are instead of being mixed with the old ones.
    if (files.read(app).empty())
        for (const auto& file : unsent.attachments)
            files.push(app, file);
}

// One thread's rows were stored or refused; the last answer of a send whose
// rows were refused everywhere gives the composer back.
void rows_settled(rizu::App& app, const std::shared_ptr<Unsent>& unsent, bool stored)
{
    // A send that didn't name a composer input has no Unsent, and so nothing to give back.
    if (!unsent)
        return;
    // With two threads, a refusal takes waiting from 2 to 1 and does nothing more. If the second
    // thread then stores its rows, stored turns true before waiting reaches 0, and the composer is
    // left alone. Only two refusals give the text back.
    unsent->stored = unsent->stored || stored;
    // The test for more than zero comes before the decrement because the counter is unsigned and
    // would wrap round to a huge value.
    if (unsent->waiting > 0 && --unsent->waiting == 0 && !unsent->stored)
        give_back(app, *unsent);
}

// The user row and an empty assistant row, on one connection.
rizu::Task<xstd::Result<MessageIds>> create_user_assistant_messages(Services services, std::int64_t thread_id,
                                                                   SharedString text)
{
    // The work is handed to the store's runtime, so the lambda holds its own copies of the id and
    // the text.
    auto awaited_1 = xdb::on_store(*services.runtime, [thread_id, text](::xdb::Connection& c) -> xstd::Result<MessageIds> {
        MessageIds ids;
        // The user row goes in before the assistant row. Regeneration looks for messages with an
        // id below the reply's, so it relies on the question having the lower id.
        ids.user = XSTD_TRY(xdb::message::create_message(c, thread_id, Role::User, ai::Content(text)));
        ids.assistant = XSTD_TRY(xdb::message::create_message(c, thread_id, Role::Assistant, std::nullopt));
        // Notes in the store that a reply is under way. Its counterpart is end_reply, which finish
        // and stop_message write.
        XSTD_CHECK(xdb::message::begin_reply(c, ids.assistant));
        XLOG_DEBUG("vovud_ai_chat::xerod::thread::create_user_assistant_messages",
                   "user_message_id={}, assistant_message_id={}", ids.user, ids.assistant);
        return ids;
    });
    co_return co_await awaited_1;
}

// Records the reply's message under its key and shows both messages.
xstd::Result<void> add_user_assistant_messages(const Reply& r, MessageIds ids, SharedString text)
{
    auto done = r.cx.update([&](rizu::App& app) {
        // The key is recorded before the messages are shown, so once the reply is on screen,
        // stopping or regenerating it by message id can reach its task.
        r.manager.update(app, [&](MessageTaskManager& m, rizu::Context<MessageTaskManager>&) {
            m.set_message_key(ids.assistant, r.key);
        });
        const auto& thread = r.thread.read(app);
        XLOG_DEBUG("vovud_ai_chat::xerod::thread::add_user_assistant_messages",
                   "add_user_assistant_messages, thread_id={}, user_message_id={}, assistant_message_id={}",
                   thread.id, ids.user, ids.assistant);
        auto list = thread.message_vec_entity;
        list.push(app, Message{.id = ids.user, .thread_id = thread.id, .role = Role::User, .content = ai::Content(text)});
        // Pushed without content and in the Awaiting state; the language or image reply fills it
        // in later under the same id.
        list.push(app, Message{.id = ids.assistant,
                               .thread_id = thread.id,
                               .role = Role::Assistant,
                               .async_status = AsyncStatus::Awaiting});
    });
    if (!done)
        return std::unexpected(std::move(done.error()));
    return {};
}

// Marks how the reply ended: a failed reply is Errored, never Succeeded, and
// says why; the store keeps it, after the reply's last write.
void finish(const Reply& r, std::int64_t message_id, const xstd::Result<void>& result)
{
    // Stays empty for a good end. Below, that clears an old failure from the message and makes the
    // store record an end without one.
    std::optional<std::string> failure;
    if (!result)
        failure = failure_words(result.error(), r.model.provider);
    (void)r.cx.update([&](rizu::App& app) {
        // This runs once the last write has landed, frames after a good end
        // was shown: a message left as it was must not redraw the window.
        if (auto message = Thread::find_message(app, r.thread, message_id))
            message->update(app, [&](Message& m, rizu::Context<Message>& cx) {
                // Equal means both have no failure, or both carry the same words. A good reply on
                // a message without a failure therefore returns here without a notify.
                const bool same = failure ? m.failure && *m.failure == std::string_view(*failure) : !m.failure;
                if (same)
                    return;
                m.failure = failure ? std::optional(SharedString(*failure)) : std::nullopt;
                cx.notify();
            });
        set_status(app, r.thread, message_id, result ? AsyncStatus::Succeeded : AsyncStatus::Errored);
        // The row key for message 42 is "messages:42", the same one that regenerating and stopping
        // use, which lets the writes to one message be kept in order. The failure text is captured
        // as an owned string, and the view of it is made only inside the write.
        xdb::write_row(app, fmt::format("messages:{}", message_id), [message_id, failure](::xdb::Connection& c) {
            return xdb::message::end_reply(c, message_id,
                                           failure ? std::optional<std::string_view>(*failure) : std::nullopt);
        });
    });
}

// Builds the request from the thread's messages, in list order, with its settings. With below_id
// set, only messages of a lower id go in: regenerating message 13 in a thread of 10, 11, 12 and 13
// uses 10 to 12, leaving out the old answer and anything after it. Without it the whole list goes
// in, including the empty assistant message that was just added.
xai::LanguageRequest build_request(rizu::App& app, const Entity<Thread>& thread, const ProviderModel& model,
                                   bool is_web_search_enabled, std::optional<std::int64_t> below_id)
{
    const auto& t = thread.read(app);
    std::vector<Message> messages;
    for (const auto& handle : t.message_vec_entity.read(app)) {
        const auto& m = handle.read(app);
        if (!below_id || m.id < *below_id)
            messages.push_back(m);
    }
    return xai::language_model::request_from_message(messages, t.settings(), model, is_web_search_enabled);
}

// Turns the typed text, its links, the search results and the attachments into the user message's
// final content, and stores that over the plain text saved earlier. The reply is taken by
// reference and used across suspensions, so the caller's copy must live until this task ends; both
// callers await it directly from a frame that owns it.
rizu::Task<xstd::Result<ai::Content>> user_content(const Reply& r, std::int64_t user_id, SharedString text,
                                                   std::vector<AttachedFile> attachments, bool search)
{
    auto links = ai::find_links(text.view());
    // The search only adds links. When it fails, the error is logged and the message goes on with
    // the links found in its own text.
    if (search && r.services.gateway) {
        auto awaited_6 = r.services.gateway->web_search(r.model.provider, text);
        auto found = co_await awaited_6;
        if (found)
            links.insert(links.end(), found->begin(), found->end());
        else
            XLOG_ERROR(language_target, "web search failed: {}", found.error().to_string());
    }
    auto awaited_7 = thread::compute_user_content(
        text, std::move(attachments), std::move(links), r.services.http, r.services.runtime, r.services.files_dir);
    XSTD_CO_BIND(content, co_await awaited_7);
    XLOG_DEBUG("vovud_ai_chat::xerod::thread::update_user_message", "update_user_message");
    auto awaited_8 = xdb::on_store(*r.services.runtime, [user_id, content](::xdb::Connection& c) {
        return xdb::message::update_message_content(c, user_id, content);
    });
    // The content must be stored before it is returned. If the store refuses it, the reply ends
    // here and the model is never asked.
    auto saved = co_await awaited_8;
    XSTD_CO_CHECK(saved);
    co_return content;
}

rizu::Task<xstd::Result<void>> language_reply(Reply r, MessageIds ids, SharedString text,
                                              std::vector<AttachedFile> attachments, bool is_web_search_enabled)
{
    const auto* language = r.model.model.as_language();
    // The separate search runs only for a model that can't search by itself. With search switched
    // on and a model that supports it, this is false, while the request below still carries the
    // switch so the model can do its own searching.
    const bool search = is_web_search_enabled && !(language && language->is_web_search_supported);
    auto awaited_9 = user_content(r, ids.user, text, std::move(attachments), search);
    XSTD_CO_BIND(content, co_await awaited_9);
    XSTD_CO_BIND(request, r.cx.update([&](rizu::App& app) {
        // Must come before build_request, which reads the thread's messages. In the other order
        // the model would get the plain text without the links and attachments.
        thread::set_message_content(app, r.thread, ids.user, content);
        return build_request(app, r.thread, r.model, is_web_search_enabled, std::nullopt);
    }));
    XLOG_DEBUG(language_target, "request={}, user_message_id={}, assistant_message_id={}",
               xai::debug_string(request), ids.user, ids.assistant);
    auto awaited_10 = stream_reply(target_of(r, ids.assistant), std::move(request), false);
    co_return co_await awaited_10;
}

// Replaces the message's content with the image reply and saves it.
rizu::Task<xstd::Result<void>> apply_image_response(const Reply& r, std::int64_t message_id,
                                                    xai::ImageRequest request)
{
    // The gateway can be absent, and it is dereferenced just below, so the reply ends with an
    // error instead.
    if (!r.services.gateway)
        co_return xstd::err("No provider client is available");
    auto awaited_11 = r.services.gateway->image_request(r.model.provider, std::move(request));
    XSTD_CO_BIND(response, co_await awaited_11);
    auto awaited_12 = xai::response::compute_response_content(response, r.services.http, r.services.runtime,
                                                                 r.services.files_dir);
    // Awaited before the response's content is read, because the generated files are handled in
    // this step. The result is the number of files that could not be saved; it is kept for the
    // end, so one lost file doesn't discard the rest.
    auto lost = co_await awaited_12;
    // Reports whether the message is still in the thread. If it has gone while the image was being
    // made, nothing is shown or saved for it.
    XSTD_CO_BIND(exists, r.cx.update([&](rizu::App& app) {
        auto message = Thread::find_message(app, r.thread, message_id);
        if (message) {
            message->update(app, [&](Message& m, rizu::Context<Message>& cx) {
                m.content = response.content;
                // An id from an earlier reply is kept when this response brings none.
                if (response.provider_message_id)
                    m.provider_message_id = response.provider_message_id;
                cx.notify();
            });
            app.notify(r.thread.entity_id());
        }
        return message.has_value();
    }));
    if (exists) {
        auto awaited_13 = save_message(r.services, message_id, response.content, response.provider_message_id);
        auto saved = co_await awaited_13;
        if (!saved)
            co_return not_saved(std::move(saved.error()));
    }
    // Checked only after the content is shown and saved. With one file lost out of three, the
    // other two stay in the message, yet the reply still ends as failed and says so.
    if (lost > 0)
        co_return xstd::errf("Unable to save {} generated file(s) of the reply", lost);
    co_return xstd::Result<void>{};
}

// Follows the same path as language_reply but always asks user_content for no web search. The
// request holds only this message's content, not the earlier messages of the thread.
rizu::Task<xstd::Result<void>> image_reply(Reply r, MessageIds ids, SharedString text,
                                           std::vector<AttachedFile> attachments)
{
    auto awaited_14 = user_content(r, ids.user, text, std::move(attachments), false);
    XSTD_CO_BIND(content, co_await awaited_14);
    XSTD_CO_BIND(request, r.cx.update([&](rizu::App& app) {
        thread::set_message_content(app, r.thread, ids.user, content);
        return xai::ImageRequest{.model_id = r.model.model.id(), .content = xai::content::request_content(content)};
    }));
    XLOG_DEBUG(image_target, "request={}", xai::debug_string(request));
    XLOG_DEBUG(image_target, "user_message_id={}, assistant_message_id={}", ids.user, ids.assistant);
    auto awaited_15 = apply_image_response(r, ids.assistant, std::move(request));
    co_return co_await awaited_15;
}

// One thread's share of a send: the rows, the entities, the reply, and how
// it ended.
rizu::Task<xstd::Result<void>> send_to_thread(Reply r, SharedString text, std::vector<AttachedFile> attachments,
                                              bool is_web_search_enabled, std::shared_ptr<Unsent> unsent)
{
    // The id is copied out inside an update, because the thread entity can only be read with the
    // app at hand and the steps after this one suspend.
    XSTD_CO_BIND(thread_id, r.cx.update([&](rizu::App& app) { return r.thread.read(app).id; }));
    auto awaited_16 = create_user_assistant_messages(r.services, thread_id, text);
    auto created = co_await awaited_16;
    (void)r.cx.update([&](rizu::App& app) { rows_settled(app, unsent, created.has_value()); });
    // Without rows there is no assistant message to mark, so a refusal returns without calling
    // finish and is shown only by the toast in outer_task. It is returned after rows_settled has
    // heard of it, or the send's count would never reach zero.
    XSTD_CO_BIND(ids, std::move(created));
    XSTD_CO_CHECK(add_user_assistant_messages(r, ids, text));
    xstd::Result<void> result;
    // Only an image model takes the first branch; every other kind is treated as a language model.
    if (r.model.model.as_image()) {
        auto awaited_17 = image_reply(r, ids, text, std::move(attachments));
        result = co_await awaited_17;
    } else {
        auto awaited_18 = language_reply(r, ids, text, std::move(attachments), is_web_search_enabled);
        result = co_await awaited_18;
    }
    // Runs for good and failed replies alike. Without it the message would not get its final
    // status, nor its stored row the matching end_reply.
    finish(r, ids.assistant, result);
    co_return result;
}

struct TitleTarget {
    Entity<Conversation> conversation;
    VecEntity<ConversationPreview> previews;
    Entity<AppState> app_state;
    // Fixed when the message is sent. The window reuses one conversation entity and overwrites its
    // id when another conversation is opened, so the entity alone doesn't say which conversation
    // the title is for.
    std::int64_t conversation_id = 0;
};

// Streams a title, cut off by append_to_title, and stores it. It returns nothing when there is no
// gateway, the stream doesn't open, or the store refuses the name, so a title that reaches the
// window has been stored first.
rizu::Task<std::optional<std::string>> summarize_conversation_name(Services services, ai::provider::Provider provider,
                                                                   xai::LanguageRequest request,
                                                                   std::int64_t conversation_id)
{
    if (!services.gateway)
        co_return std::nullopt;
    auto awaited_19 = services.gateway->stream_language_request(std::move(provider), std::move(request));
    auto opened = co_await awaited_19;
    if (!opened)
        co_return std::nullopt;
    auto stream = std::move(*opened);
    std::string title;
    for (;;) {
        auto item = co_await stream->next();
        if (!item)
            break;
        // Items that are errors or carry no text are passed over and reading goes on. The loop
        // ends when the stream does or when the title is full.
        if (*item && (*item)->content)
            if (const auto* text = (*item)->content->as_text())
                if (append_to_title(title, text->view()))
                    break;
    }
    auto awaited_20 = xdb::on_store(*services.runtime, [conversation_id, title](::xdb::Connection& c) {
        return xdb::conversation::update_conversation_name(c, conversation_id, title);
    });
    auto stored = co_await awaited_20;
    if (!stored)
        co_return std::nullopt;
    co_return title;
}

void apply_title(rizu::App& app, const TitleTarget& target, const std::string& title)
{
    // The window may show another conversation by now: the name is its own.
    target.conversation.update(app, [&](Conversation& c, rizu::Context<Conversation>& cx) {
        if (c.id != target.conversation_id)
            return;
        c.name = SharedString(title);
        cx.notify();
    });
    // The list of previews is handled apart from the open conversation, so the entry gets its name
    // even if the user has moved on. The id is taken to occur once, and the search stops at the
    // first match.
    for (const auto& handle : target.previews.read(app)) {
        if (handle.read(app).id != target.conversation_id)
            continue;
        handle.update(app, [&](ConversationPreview& p, rizu::Context<ConversationPreview>& cx) {
            p.name = SharedString(title);
            cx.notify();
        });
        break;
    }
    target.previews.notify(app);
}

// Asks the thread's own model to sum up the reply. Everything the request needs is gathered in one
// update, and a condition that doesn't hold ends the step quietly, because a missing title is not
// an error to the user.
rizu::Task<void> title_step(AsyncApp cx, Entity<Thread> thread, TitleTarget target, Services services)
{
    auto prepared = cx.update([&](rizu::App& app) -> std::optional<std::pair<ProviderModel, xai::LanguageRequest>> {
        // Only the conversation's first thread makes a title, so several threads answering one
        // message don't compete for the name. The test also fails when the window has switched to
        // another conversation, whose first thread is a different one.
        const auto& threads = target.conversation.read(app).thread_vec_entity.read(app);
        if (threads.empty() || !(threads.front() == thread))
            return std::nullopt;
        const auto& t = thread.read(app);
        const auto& messages = t.message_vec_entity.read(app);
        if (messages.empty())
            return std::nullopt;
        // The reply is expected to be the last message. If it has no content or no text, there is
        // nothing to sum up.
        const auto& last = messages.back().read(app);
        if (!last.content)
            return std::nullopt;
        auto reply = ai::join_text_parts(*last.content);
        if (reply.view().empty())
            return std::nullopt;
        auto model = find_provider_model(app, t.provider_id, t.model_id, target.app_state);
        if (!model || !model->model.as_language())
            return std::nullopt;
        xai::LanguageRequest request{.model_id = model->model.id()};
        request.messages.emplace_back(
            ai::UserMessage{ai::Content(SharedString(fmt::format("{}\n{}", title_instruction, reply)))});
        return std::pair(std::move(*model), std::move(request));
    });
    // The outer result is empty when the update could not run, the inner one when no title is
    // wanted; both end the step.
    if (!prepared || !*prepared)
        co_return;
    auto awaited_21 = summarize_conversation_name(services, (*prepared)->first.provider,
                                                      std::move((*prepared)->second), target.conversation_id);
    auto title = co_await awaited_21;
    if (!title)
        co_return;
    (void)cx.update([&](rizu::App& app) { apply_title(app, target, *title); });
}

// The task held for one thread: the reply, its toast, then the title. The
// log keeps the failure's own text; the toast says it as the reply does. At
// its end it leaves the manager, which would otherwise keep every reply.
rizu::Task<void> outer_task(AsyncApp cx, rizu::Task<xstd::Result<void>> reply, Entity<xtoaster::Toaster> toaster,
                            Entity<Thread> thread, ai::provider::Provider provider, std::optional<TitleTarget> title,
                            Services services, rizu::WeakEntity<MessageTaskManager> manager, MessageTaskKey key)
{
    auto result = co_await reply;
    if (!result) {
        XLOG_ERROR("vovud_ai_chat::xerod::conversation", "reply failed: {}", result.error().to_string());
        (void)cx.update([&](rizu::App& app) {
            xtoaster::show_toast(failure_words(result.error(), provider), toaster, app);
        });
    }
    // Also reached after a failed reply. title_step decides for itself, from the text the last
    // message holds, whether a title can be made.
    if (title) {
        auto awaited_22 = title_step(cx, thread, std::move(*title), services);
        co_await awaited_22;
    }
    (void)cx.update([&](rizu::App& app) {
        // Only a weak handle is held, so a manager that has gone by now simply has nothing to
        // tidy. This comes last because the entry it ends is the one for this very task.
        if (auto held = manager.upgrade())
            held->update(app, [&](MessageTaskManager& m, rizu::Context<MessageTaskManager>&) { m.finish(key); });
    });
}

// The toast shows the outer text; the id stays in the chain for the logs.
std::unexpected<xstd::Error> message_not_found(std::int64_t message_id)
{
    return xstd::err(xstd::Error::format("message_id={}", message_id).context("Message not found"));
}

// One thread with a known model is enough for a send to go ahead. Threads without one are skipped
// later, each with its own toast.
bool has_usable_model(rizu::App& app, const std::vector<Entity<Thread>>& threads, const Entity<AppState>& app_state)
{
    for (const auto& handle : threads) {
        const auto& t = handle.read(app);
        if (find_provider_model(app, t.provider_id, t.model_id, app_state))
            return true;
    }
    return false;
}

rizu::Task<xstd::Result<void>> regenerate_language(Reply r, std::int64_t message_id, bool is_web_search_enabled)
{
    // Two results are nested here: the macro returns early when the update itself fails, and the
    // inner result, tested below, says whether the message was still there.
    XSTD_CO_BIND(request, r.cx.update([&](rizu::App& app) -> xstd::Result<xai::LanguageRequest> {
        if (!Thread::find_message(app, r.thread, message_id))
            return message_not_found(message_id);
        return build_request(app, r.thread, r.model, is_web_search_enabled, message_id);
    }));
    if (!request)
        co_return std::unexpected(std::move(request.error()));
    XLOG_DEBUG("vovud_ai_chat::xerod::conversation::regenerate_language_model_message", "message_id={}, request={}",
               message_id, xai::debug_string(*request));
    auto awaited_23 = stream_reply(target_of(r, message_id), std::move(*request), true);
    auto result = co_await awaited_23;
    finish(r, message_id, result);
    co_return result;
}

// Repeats an image reply from the question that led to it. It doesn't need the rest of the
// history, only the nearest user message before the reply.
rizu::Task<xstd::Result<void>> regenerate_image(Reply r, std::int64_t message_id)
{
    XSTD_CO_BIND(request, r.cx.update([&](rizu::App& app) -> xstd::Result<xai::ImageRequest> {
        if (!Thread::find_message(app, r.thread, message_id))
            return message_not_found(message_id);
        const auto& messages = r.thread.read(app).message_vec_entity.read(app);
        // Walks back from the newest message. With user 10, assistant 11, user 12 and assistant
        // 13, regenerating 11 passes over 13, 12 and 11 and settles on 10; going forward would
        // find the oldest question instead of the nearest.
        for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
            const auto& m = it->read(app);
            if (m.role != Role::User || m.id >= message_id)
                continue;
            // A question without content ends the search with an error, since going further back
            // would answer a different question.
            if (!m.content)
                break;
            return xai::ImageRequest{.model_id = r.model.model.id(), .content = *m.content};
        }
        return xstd::err("User message not found");
    }));
    if (!request) {
        // The message was set to Awaiting before this task began, so it has to be marked as failed
        // here or it would go on waiting. The error is copied for finish because it is moved out
        // on the next line.
        finish(r, message_id, std::unexpected(request.error()));
        co_return std::unexpected(std::move(request.error()));
    }
    XLOG_DEBUG("vovud_ai_chat::xerod::conversation::regenerate_image_model_message", "message_id={}, request={}",
               message_id, xai::debug_string(*request));
    auto awaited_24 = apply_image_response(r, message_id, std::move(*request));
    auto result = co_await awaited_24;
    finish(r, message_id, result);
    co_return result;
}

// Second half of starting a conversation: waits until it is stored, then empties the composer,
// switches to the conversation tab and sends the first message. The composer is cleared only on
// success, so a failed creation leaves the text and files where they were.
rizu::Task<void> start_after(AsyncApp cx, rizu::Task<xstd::Result<void>> creation, SharedString text,
                             Entity<AIChatWindowState> state_entity, Entity<TextInputRenderer> text_input,
                             Entity<AppState> app_state)
{
    auto created = co_await creation;
    (void)cx.update([&](rizu::App& app) {
        // Comes before the result is looked at, so that a failed creation also lets the user press
        // start again.
        ai_chat_window_state::end_conversation_start(app, state_entity);
        auto state = state_entity.read(app);
        if (!created) {
            xtoaster::show_toast("Unable to create conversation", state.toaster, app);
            return;
        }
        const auto& composer = state.transient_conversation.read(app);
        // The attachments and the web search switch are read before the steps below clear them.
        auto attachments = attachments_of(app, composer);
        const bool web = composer.is_web_search_enabled;
        auto files = composer.file_path_vec_entity;
        text_input.update(app, [](TextInputRenderer& input, rizu::Context<TextInputRenderer>& c) {
            input.set_text("", c.app);
            c.notify();
        });
        files.clear(app);
        state.transient_conversation.update(app, [](TransientConversation& t, rizu::Context<TransientConversation>& c) {
            t.message_content.reset();
            t.is_web_search_enabled = false;
            c.notify();
        });
        state.transient_thread.update(app, [](TransientThread& t, rizu::Context<TransientThread>& c) {
            // Only the chosen provider and model survive; every other setting returns to its
            // default for the next new conversation. The new value is complete before it is
            // assigned, so reading the old one inside it is fine.
            t = TransientThread{.provider_id = t.provider_id, .model_id = t.model_id};
            c.notify();
        });
        set_ai_chat_content_tab(app, state.content_tab, AIChatContentTab::conversation);
        // The flag after the web search switch asks for a title, which only this first message
        // does. No composer input is passed, so rows refused at this point are not put back into
        // it.
        send_conversation_threads_message(app, OutgoingMessage{text, std::move(attachments), web, true, std::nullopt}, state_entity,
                                          app_state);
    });
}

// Fills the window with the loaded threads, provided the window still wants them. The ticket is
// tested in the same update that replaces the list, so no newer choice can come between the two.
rizu::Task<xstd::Result<void>> open_after(AsyncApp cx,
                                          rizu::Task<xstd::Result<std::vector<Entity<Thread>>>> loader,
                                          Entity<AIChatWindowState> state_entity, std::uint64_t ticket)
{
    XSTD_CO_BIND(threads, co_await loader);
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        auto state = state_entity.read(app);
        // A later choice owns the window now.
        if (!ai_chat_window_state::is_latest_conversation_load(app, state_entity, ticket))
            return;
        XLOG_DEBUG("vovud_ai_chat::xerod::conversation", "read_conversation_thread_vec_entity, threads.len={}",
                   threads.size());
        auto list = state.conversation.read(app).thread_vec_entity;
        list.clear(app);
        for (std::size_t i = 0; i < threads.size(); ++i)
            list.insert(app, i, threads[i]);
        list.notify(app);
    }));
    // A load that was overtaken by a later one also ends here as a success, so a caller can't tell
    // from the result whether the list was replaced.
    co_return xstd::Result<void>{};
}

} // namespace

// Empty both when a thread has no provider or model chosen and when the lookup doesn't find the
// pair; callers show the same toast for either.
std::optional<ProviderModel> find_provider_model(rizu::App& app, const std::optional<SharedString>& provider_id,
                                                 const std::optional<SharedString>& model_id,
                                                 const Entity<AppState>& app_state)
{
    if (!provider_id || !model_id)
        return std::nullopt;
    return vovud_ai_chat::find_provider_model(app, app_state.read(app), provider_id->view(), model_id->view());
}

// Sends from an existing conversation. The order matters: copy what the composer holds, check
// everything that can refuse the send, and only then clear the composer and hand the copies on.
void send_handler(rizu::App& app, const Entity<AIChatWindowState>& state_entity,
                  const Entity<TextInputRenderer>& text_input, const Entity<AppState>& app_state)
{
    auto state = state_entity.read(app);
    const auto& composer = state.transient_conversation.read(app);
    auto message = composer_message(app, composer, state);
    if (!message)
        return;
    auto text = *message;
    auto attachments = attachments_of(app, composer);
    auto files = composer.file_path_vec_entity;
    const auto& conversation = state.conversation.read(app);
    // An id of zero marks a window without a stored conversation, to which no rows could be added.
    if (conversation.id == 0) {
        xtoaster::show_toast("Unable to find conversation", state.toaster, app);
        return;
    }
    // Checked before the composer is cleared, so a refused send keeps the
    // text and the attachments.
    const auto threads = conversation.thread_vec_entity.read(app);
    if (threads.empty()) {
        xtoaster::show_toast("Unable to proceed with empty conversation threads", state.toaster, app);
        return;
    }
    if (!has_usable_model(app, threads, app_state)) {
        xtoaster::show_toast("Please select a model", state.toaster, app);
        return;
    }
    // Taken from the conversation, not the composer; start_after reads the composer's switch
    // because its conversation is new.
    const bool web = conversation.is_web_search_enabled;
    text_input.update(app, [](TextInputRenderer& input, rizu::Context<TextInputRenderer>& cx) {
        input.set_text("", cx.app);
        cx.notify();
    });
    files.clear(app);
    state.transient_conversation.update(app, [](TransientConversation& t, rizu::Context<TransientConversation>& cx) {
        t.message_content.reset();
        t.is_web_search_enabled = false;
        cx.notify();
    });
    // Passing the text input along is what lets give_back restore the message if no thread manages
    // to store it.
    send_conversation_threads_message(app, OutgoingMessage{text, std::move(attachments), web, false, text_input},
                                      state_entity, app_state);
}

// Starts one independent task for each thread, so their replies run side by side and one failure
// doesn't stop the others. It returns once the tasks are spawned; results arrive through the
// messages and toasts.
void send_conversation_threads_message(rizu::App& app, OutgoingMessage message,
                                       const Entity<AIChatWindowState>& state_entity,
                                       const Entity<AppState>& app_state)
{
    XLOG_DEBUG(send_target, "message_content={}", message.text);
    XLOG_DEBUG(send_target, "is_web_search_enabled={}", message.is_web_search_enabled);
    auto state = state_entity.read(app);
    const auto& conversation = state.conversation.read(app);
    // A copy of the handles, so the loop doesn't depend on the window's list staying the same
    // while it starts tasks.
    const auto threads = conversation.thread_vec_entity.read(app);
    const auto conversation_id = conversation.id;
    XLOG_DEBUG(send_target, "thread_entities.len={}", threads.size());
    if (threads.empty()) {
        xtoaster::show_toast("Unable to proceed with empty conversation threads", state.toaster, app);
        return;
    }
    auto services = Services::of(app);
    std::shared_ptr<Unsent> unsent;
    // One record is shared by all the threads of this send, since only together can they tell that
    // every store refused it.
    if (message.composer)
        unsent = std::make_shared<Unsent>(
            Unsent{message.text, message.attachments, *message.composer, state_entity, 0, false});
    for (const auto& thread : threads) {
        const auto& t = thread.read(app);
        auto model = find_provider_model(app, t.provider_id, t.model_id, app_state);
        if (!model) {
            xtoaster::show_toast("Please select a model", state.toaster, app);
            continue;
        }
        XLOG_DEBUG(send_target, "thread_id={}, provider={}", t.id, xai::log_form(model->provider));
        auto key = state.message_task_manager.read(app).insert();
        // This and the provider are read here because the model is moved into the reply just
        // below.
        const bool is_language = model->model.as_language() != nullptr;
        auto provider = model->provider;
        Reply reply{app.to_async(), thread, std::move(*model), state.message_task_manager, key, services, state.toaster};
        // Counted before the task is spawned, so the matching decrement in rows_settled always
        // finds it. Threads skipped for want of a model are not counted and can't hold back the
        // last answer.
        if (unsent)
            ++unsent->waiting;
        auto replying = send_to_thread(std::move(reply), message.text, message.attachments,
                                       message.is_web_search_enabled, unsent);
        std::optional<TitleTarget> title;
        if (message.make_title && is_language)
            title = TitleTarget{state.conversation, state.conversation_preview_vec_entity, app_state, conversation_id};
        auto task = app.foreground_executor().spawn(
            outer_task(app.to_async(), std::move(replying), state.toaster, thread, std::move(provider), std::move(title),
                       services, state.message_task_manager.downgrade(), key));
        // The manager holds the task under the key the reply already carries, which is how a stop
        // by message id gets from the message to the running work.
        state.message_task_manager.update(app, [&](MessageTaskManager& m, rizu::Context<MessageTaskManager>&) {
            m.set(key, std::move(task));
        });
    }
}

// Checks the composer and stores a new conversation, then leaves the rest to start_after. The text
// is copied now, while the attachments and the web search switch are read only once the
// conversation exists.
void start_conversation(rizu::App& app, const Entity<TextInputRenderer>& text_input,
                        const Entity<AIChatWindowState>& state_entity, const Entity<AppState>& app_state)
{
    auto state = state_entity.read(app);
    const auto& composer = state.transient_conversation.read(app);
    auto message = composer_message(app, composer, state);
    if (!message)
        return;
    auto text = *message;
    const auto& settings = state.transient_thread.read(app);
    // Only asks whether a provider and model were chosen. Whether the pair can still be found is
    // decided for each thread when the message is sent.
    if (!settings.provider_id || !settings.model_id) {
        xtoaster::show_toast("Please select a model", state.toaster, app);
        return;
    }
    // A second press while the first conversation is being stored.
    if (!ai_chat_window_state::begin_conversation_start(app, state_entity))
        return;
    XLOG_DEBUG("vovud_ai_chat::xerod::conversation::start_conversation", "start_conversation, provider_id={}, model_id={}",
               *settings.provider_id, *settings.model_id);
    // No message exists yet, so this task is held under no key in the manager and can't be stopped
    // through a message id. It is detached and runs to its own end.
    auto creation = ai_chat_window_state::create_conversation_and_threads(app, 1, state_entity);
    app.foreground_executor()
        .spawn(start_after(app.to_async(), std::move(creation), text, state_entity, text_input, app_state))
        .detach();
}

// Runs an existing reply again under its old message id. Every check comes before the running task
// is stopped and the message reset, so a refused request leaves both as they were.
void regenerate_message(rizu::App& app, const Entity<AIChatWindowState>& state_entity,
                        const Entity<AppState>& app_state, std::int64_t thread_id, std::int64_t message_id)
{
    auto state = state_entity.read(app);
    auto thread = find_thread(app, state, thread_id);
    if (!thread)
        return;
    const bool web = state.conversation.read(app).is_web_search_enabled;
    const auto& t = thread->read(app);
    auto model = find_provider_model(app, t.provider_id, t.model_id, app_state);
    if (!model) {
        xtoaster::show_toast("Please select a model", state.toaster, app);
        return;
    }
    auto message = Thread::find_message(app, *thread, message_id);
    if (!message) {
        xtoaster::show_toast("Message not found", state.toaster, app);
        return;
    }
    // One reply per message: a run still streaming into it stops first.
    state.message_task_manager.update(app, [&](MessageTaskManager& m, rizu::Context<MessageTaskManager>&) {
        m.remove_message(message_id);
    });
    // Resets the status and the old failure, but leaves the old content in place at this point.
    message->update(app, [](Message& m, rizu::Context<Message>& cx) {
        m.async_status = AsyncStatus::Awaiting;
        m.failure.reset();
        cx.notify();
    });
    // Queued before the new task is spawned and under the same row key that finish uses, so the
    // start of the reply is not written after its end.
    xdb::write_row(app, fmt::format("messages:{}", message_id),
                   [message_id](::xdb::Connection& c) { return xdb::message::begin_reply(c, message_id); });
    auto key = state.message_task_manager.read(app).insert();
    const bool is_image = model->model.as_image() != nullptr;
    auto provider = model->provider;
    Reply reply{app.to_async(), *thread, std::move(*model), state.message_task_manager, key, Services::of(app),
                state.toaster};
    // Copied out first, because the reply is moved into one of the two coroutines below. Only the
    // chosen side of the condition is evaluated, so it is moved once.
    auto services = reply.services;
    auto regenerating = is_image ? regenerate_image(std::move(reply), message_id)
                                 : regenerate_language(std::move(reply), message_id, web);
    // No title target is passed: repeating a reply never renames the conversation.
    auto task = app.foreground_executor().spawn(
        outer_task(app.to_async(), std::move(regenerating), state.toaster, *thread, std::move(provider), std::nullopt,
                   services, state.message_task_manager.downgrade(), key));
    state.message_task_manager.update(app, [&](MessageTaskManager& m, rizu::Context<MessageTaskManager>&) {
        // Links the message to the new key. This must follow the removal above, which would
        // otherwise take away the new run instead of the old one.
        m.set_message_key(message_id, key);
        m.set(key, std::move(task));
    });
}

// Ends a reply at the user's wish: the message goes to Ready, not Errored, and what has arrived so
// far isn't touched here. The store write and the removal of the task don't depend on finding the
// message, so a reply whose conversation is no longer shown can be stopped too.
void stop_message(rizu::App& app, const Entity<AIChatWindowState>& state_entity, std::int64_t thread_id,
                  std::int64_t message_id)
{
    auto state = state_entity.read(app);
    if (auto thread = find_thread(app, state, thread_id)) {
        if (auto message = Thread::find_message(app, *thread, message_id)) {
            message->update(app, [](Message& m, rizu::Context<Message>& cx) {
                m.async_status = AsyncStatus::Ready;
                cx.notify();
            });
        }
    }
    // Stopped by the user: nothing to say about it after a restart.
    xdb::write_row(app, fmt::format("messages:{}", message_id), [message_id](::xdb::Connection& c) {
        return xdb::message::end_reply(c, message_id, std::nullopt);
    });
    state.message_task_manager.update(app, [&](MessageTaskManager& m, rizu::Context<MessageTaskManager>&) {
        m.remove_message(message_id);
    });
}

// Switches the window at once to what the preview knows, and returns a task that brings in the
// threads when they are loaded. Until then the thread list is still the earlier one.
rizu::Task<xstd::Result<void>> open_conversation(rizu::App& app, const Entity<AIChatWindowState>& state_entity,
                                                 std::int64_t conversation_id)
{
    auto state = state_entity.read(app);
    // Drawn before anything else, which outdates every load already on its way. If conversation 5
    // is opened and then 8, and the threads of 5 arrive last, their ticket is no longer the latest
    // and open_after leaves the list to 8.
    const std::uint64_t ticket = ai_chat_window_state::supersede_conversation_loads(app, state_entity);
    std::optional<ConversationPreview> preview;
    for (const auto& handle : state.conversation_preview_vec_entity.read(app)) {
        if (handle.read(app).id == conversation_id)
            preview = handle.read(app);
    }
    state.conversation.update(app, [&](Conversation& c, rizu::Context<Conversation>& cx) {
        c.id = conversation_id;
        // A conversation without a preview still opens, with no name or provider and with both
        // switches off.
        c.name = preview ? preview->name : std::nullopt;
        c.provider_id = preview ? preview->provider_id : std::nullopt;
        c.is_web_search_enabled = preview && preview->is_web_search_enabled.value_or(false);
        // A temporary conversation opened again is still temporary.
        c.is_temporary = preview && preview->is_temporary.value_or(false);
        cx.notify();
    });
    auto loader = xmodels::thread::read_conversation_threads_messages(app.to_async(), conversation_id);
    return app.foreground_executor().spawn(open_after(app.to_async(), std::move(loader), state_entity, ticket));
}

// Queues the change under the conversation's own row key, "conversations:7" for id 7, and returns
// nothing, so the caller doesn't learn here whether it was stored. The source location is handed
// on to the write. The conversation held in memory is not changed.
void update_conversation_provider_id(rizu::App& app, std::int64_t conversation_id, SharedString provider_id,
                                     std::source_location at)
{
    XLOG_DEBUG("vovud_ai_chat::xerod::conversation::update_conversation_provider_id",
               "update_conversation_provider_id, conversation_id={}", conversation_id);
    xdb::write_row(app, fmt::format("conversations:{}", conversation_id),
              [=](::xdb::Connection& c) {
                  return xdb::conversation::update_conversation_provider_id(c, conversation_id, provider_id);
              },
              at);
}

} // namespace vovud_ai_chat::xerod::conversation
