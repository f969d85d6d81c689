#include "reply_stream.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "rizu/window.hpp"
#include "scheduler/channel.hpp"
#include "scheduler/oneshot.hpp"
#include "vovud-ai-chat/providers/response.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/ordered_writes.hpp"
#include "vovud-ai-chat/store/store_task.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::xerod::conversation {

namespace {

using namespace xmodels;
using detail::Services;
using rizu::Entity;
using rizu::SharedString;

constexpr std::string_view stream_target = "vovud_ai_chat::xerod::conversation::send_language_model_message";

// How long a received chunk may stay only in memory: a kill loses at most
// this much of a reply.
constexpr rizu::Duration save_interval = std::chrono::milliseconds(250);

// Whether `now` is `was` with text added at its end.
bool grew_from(const ai::Content& was, const ai::Content& now)
{
    const auto* a = was.as_text();
    const auto* b = now.as_text();
    if (!a || !b || b->size() <= a->size())
        return false;
    // Appended in place, both share one buffer.
    return a->data() == b->data() || b->view().starts_with(a->view());
}

// The write of a reply's content and provider id, after those posted before
// it under the same `order`.
auto save_statement(std::int64_t message_id, std::optional<ai::Content> content,
                    std::optional<SharedString> provider_message_id, std::shared_ptr<SaveOrder> order, SaveKind kind)
{
    const std::uint64_t place = ++order->posted;
    return [message_id, content = std::move(content), provider_message_id, order = std::move(order), place,
            kind](::xdb::Connection& c) -> xstd::Result<void> {
        std::lock_guard lock(order->landing);
        if (place < order->landed)
            return {};
        const bool append = kind == SaveKind::Growing && content && order->stored &&
                            order->stored_provider_message_id == provider_message_id &&
                            grew_from(*order->stored, *content);
        if (append) {
            const std::size_t at = order->stored->as_text()->size();
            XSTD_CHECK(xdb::message::append_reply_text(c, message_id, at, content->as_text()->view().substr(at)));
        } else {
            XSTD_CHECK(xdb::message::update_message_reply(
                c, message_id, content,
                provider_message_id ? std::optional<std::string_view>(provider_message_id->view()) : std::nullopt));
        }
        order->stored = content;
        order->stored_provider_message_id = provider_message_id;
        order->landed = place;
        return xstd::Result<void>{};
    };
}

using Snapshot = std::optional<std::pair<std::optional<ai::Content>, std::optional<SharedString>>>;

Snapshot snapshot_of(rizu::App& app, const Entity<Thread>& thread, std::int64_t message_id)
{
    auto message = Thread::find_message(app, thread, message_id);
    if (!message)
        return std::nullopt;
    const auto& m = message->read(app);
    return std::pair(m.content, m.provider_message_id);
}

bool frames_paced(rizu::App& app)
{
    return std::ranges::any_of(app.windows(), [&](const rizu::WindowHandle& handle) {
        const rizu::Window* window = app.window(handle.id);
        return window && !window->is_removed() && window->builds_at_frame_requests();
    });
}

// Whether an item brings anything to show: id-only items and empty texts,
// which real streams open with, do not.
bool carries_content(const ai::ProviderResponse& response)
{
    if (!response.content)
        return false;
    if (const auto* text = response.content->as_text())
        return !text->view().empty();
    for (const auto& part : *response.content->as_parts()) {
        auto text = part.text();
        if (!text || !text->view().empty())
            return true;
    }
    return false;
}

// What the stream reader hands to the main thread.
struct StreamEvent {
    enum class Kind : std::uint8_t { Item, Failed, Ended, SaveDue, Saved, ShowDue };
    Kind kind = Kind::Ended;
    ai::ProviderResponse response;
    std::size_t lost_files = 0;
    // At the end: records of the stream that could not be read.
    std::size_t skipped = 0;
    std::optional<xstd::Error> error;
};
using StreamEvents = rizu::mpsc::Sender<StreamEvent>;
using StreamReceiver = rizu::mpsc::Receiver<StreamEvent>;

// Reads the provider stream on the runtime and writes each item's files
// there, so the main thread only applies finished items.
rizu::Task<void> read_reply(std::unique_ptr<xai::ReplyItems> stream, StreamEvents out, Services services)
{
    for (;;) {
        auto awaited_next = stream->next();
        auto item = co_await awaited_next;
        if (!item) {
            out.send(StreamEvent{.kind = StreamEvent::Kind::Ended, .skipped = stream->records_skipped()});
            co_return;
        }
        if (!*item) {
            out.send(StreamEvent{.kind = StreamEvent::Kind::Failed, .error = std::move(item->error())});
            co_return;
        }
        StreamEvent event{.kind = StreamEvent::Kind::Item, .response = std::move(**item)};
        auto awaited_files = xai::response::compute_response_content(event.response, services.http,
                                                                     services.runtime, services.files_dir);
        event.lost_files = co_await awaited_files;
        XLOG_DEBUG(stream_target, "response_next, provider_message_id={}",
                   event.response.provider_message_id ? event.response.provider_message_id->view() : "None");
        if (!out.send(std::move(event)))
            co_return;
    }
}

// Tells the reply loop how its write ended, so that it reads on meanwhile.
rizu::Task<void> report_saved(rizu::Task<xstd::Result<void>> saving, StreamEvents out)
{
    auto awaited = std::move(saving);
    auto saved = co_await awaited;
    StreamEvent event{.kind = StreamEvent::Kind::Saved};
    if (!saved)
        event.error = std::move(saved.error());
    out.send(std::move(event));
}

rizu::Task<void> send_after(rizu::BackgroundExecutor background, rizu::Duration delay, StreamEvents out,
                            StreamEvent::Kind kind)
{
    auto awaited_timer = background.timer(delay);
    co_await awaited_timer;
    out.send(StreamEvent{.kind = kind});
}

// The message as shown but not yet stored. Should the reply task be dropped
// (the reply stopped), what was shown is still written.
struct UnsavedReply {
    Services services;
    std::int64_t message_id = 0;
    Snapshot snapshot;
    bool dirty = false;
    std::shared_ptr<SaveOrder> order = std::make_shared<SaveOrder>();

    UnsavedReply(Services s, std::int64_t id) : services(std::move(s)), message_id(id) {}
    UnsavedReply(const UnsavedReply&) = delete;
    UnsavedReply& operator=(const UnsavedReply&) = delete;
    ~UnsavedReply()
    {
        if (dirty && snapshot)
            (void)save_message(services, message_id, std::move(snapshot->first), std::move(snapshot->second), order,
                               SaveKind::Whole);
    }
};

// Appends `next` to `into` when both are plain text: applying the two one
// after the other gives the same message.
bool merge_text(ai::ProviderResponse& into, const ai::ProviderResponse& next)
{
    if (!into.content || !next.content)
        return false;
    auto* a = into.content->as_text();
    const auto* b = next.content->as_text();
    if (!a || !b)
        return false;
    a->append(b->view());
    if (next.provider_message_id)
        into.provider_message_id = next.provider_message_id;
    return true;
}

// One reply's stream as the main thread sees it: the items that came and are
// not yet shown, how the stream ended, and the pacing of the store writes.
// Lives in the frame of `stream_reply`, which owns the stream reader.
class ReplyStream {
public:
    ReplyStream(ReplyTarget target, bool replace, StreamEvents& out, StreamReceiver& events)
        : m_target(std::move(target)), m_background(m_target.cx.background_executor()), m_out(out),
          m_events(events), m_unsaved(m_target.services, m_target.message_id), m_waiting(replace)
    {
    }

    rizu::Task<xstd::Result<void>> run()
    {
        while (!m_ended) {
            auto awaited_event = m_events.recv();
            auto first = co_await awaited_event;
            if (!first)
                break;
            m_failure.reset();
            take(std::move(first));
            const rizu::Instant now = m_background.now();
            if (!m_batch.empty() && !m_ended && !m_pace.due(now)) {
                // Held for the next tick; what comes meanwhile joins it.
                if (!m_show_timer)
                    m_show_timer = m_background.spawn(
                        send_after(m_background, m_pace.next(now) - now, m_out, StreamEvent::Kind::ShowDue));
            } else if (!m_batch.empty()) {
                m_show_timer.reset();
                auto awaited_frame = m_target.cx.update_at_next_frame([this](rizu::App& app) { apply(app); });
                XSTD_CO_CHECK(co_await awaited_frame);
                m_batch.clear();
                m_waiting = false;
                m_applied = true;
                m_unsaved.snapshot = std::move(m_snapshot);
                m_unsaved.dirty = m_unsaved.snapshot.has_value();
            }
            if (m_failure) {
                // What arrived before the failure stays stored.
                if (m_unsaved.dirty) {
                    auto saving = begin_save(SaveKind::Whole);
                    (void)co_await saving;
                }
                co_return std::unexpected(std::move(*m_failure));
            }
            if (m_save_failure)
                co_return not_saved(std::move(*m_save_failure));
            if (!m_ended)
                pace_save();
        }
        auto awaited_end = end();
        co_return co_await awaited_end;
    }

private:
    // Takes `event` and every event already queued behind it: the items go
    // into the batch, merged where they are plain text.
    void take(std::optional<StreamEvent> event)
    {
        for (; event; event = m_events.try_recv()) {
            switch (event->kind) {
            case StreamEvent::Kind::SaveDue:
                m_save_timer.reset();
                continue;
            case StreamEvent::Kind::ShowDue:
                m_show_timer.reset();
                continue;
            case StreamEvent::Kind::Saved:
                m_in_flight.reset();
                if (event->error && !m_save_failure)
                    m_save_failure = std::move(event->error);
                continue;
            case StreamEvent::Kind::Ended:
                m_ended = true;
                m_skipped = event->skipped;
                continue;
            case StreamEvent::Kind::Failed:
                m_failure = std::move(event->error);
                m_ended = true;
                continue;
            case StreamEvent::Kind::Item:
                break;
            }
            m_lost_files += event->lost_files;
            auto& response = event->response;
            if (m_waiting && m_batch.empty() && !carries_content(response)) {
                if (response.provider_message_id)
                    m_held_id = response.provider_message_id;
                continue;
            }
            if (m_waiting && m_batch.empty() && !response.provider_message_id)
                response.provider_message_id = m_held_id;
            if (m_batch.empty() || !merge_text(m_batch.back(), response))
                m_batch.push_back(std::move(response));
        }
    }

    // Shows the batch, at the start of a frame.
    void apply(rizu::App& app)
    {
        const auto& thread = m_target.thread;
        const auto message_id = m_target.message_id;
        // What came while the frame was awaited goes in with it.
        if (!m_ended)
            take(m_events.try_recv());
        // A stream that ended well shows its end with its last text, in the
        // same frame: the final write changes nothing on screen.
        const bool ended_well = m_ended && !m_failure && m_lost_files == 0;
        if (m_waiting) {
            if (auto message = Thread::find_message(app, thread, message_id))
                message->update(app, [](Message& m, rizu::Context<Message>&) { m.content.reset(); });
        }
        for (const auto& response : m_batch)
            Thread::apply_response(app, thread, message_id, response);
        if (ended_well)
            set_status(app, thread, message_id, AsyncStatus::Succeeded);
        app.notify(thread.entity_id());
        m_snapshot = snapshot_of(app, thread, message_id);
        // Without a window that paces frames, nothing is held.
        if (frames_paced(app))
            m_pace.shown(m_background.now());
    }

    // Starts a store write of the snapshot; the write is posted at once.
    rizu::Task<xstd::Result<void>> begin_save(SaveKind kind)
    {
        m_unsaved.dirty = false;
        m_last_save = m_background.now();
        return save_message(m_target.services, m_target.message_id, m_unsaved.snapshot->first,
                            m_unsaved.snapshot->second, m_unsaved.order, kind);
    }

    // At most one write in flight: on a slow store the next one takes the
    // latest text once it lands, rather than one write per interval piling up.
    void pace_save()
    {
        if (!m_unsaved.dirty || m_in_flight)
            return;
        const auto since = m_last_save ? m_background.now() - *m_last_save : save_interval;
        if (since >= save_interval)
            m_in_flight = m_target.cx.foreground_executor().spawn(report_saved(begin_save(SaveKind::Growing), m_out));
        else if (!m_save_timer)
            m_save_timer = m_background.spawn(
                send_after(m_background, save_interval - since, m_out, StreamEvent::Kind::SaveDue));
    }

    // The last write is queued on the message's row in the update that shows
    // the end: an edit made once the end is on screen is written after it.
    rizu::Task<xstd::Result<void>> end()
    {
        m_save_timer.reset();
        m_show_timer.reset();
        const auto& thread = m_target.thread;
        const auto message_id = m_target.message_id;
        auto [saved_out, saved_in] = rizu::oneshot::channel<xstd::Result<void>>();
        XSTD_CO_BIND(final_write, m_target.cx.update([&](rizu::App& app) {
            if (m_lost_files == 0) {
                set_status(app, thread, message_id, AsyncStatus::Succeeded);
                // The reply stands, but the user should know it is not whole.
                if (m_skipped > 0 && m_target.toaster)
                    xtoaster::show_toast(
                        m_skipped == 1 ? std::string("1 part of the reply could not be read and was left out")
                                       : fmt::format("{} parts of the reply could not be read and were left out", m_skipped),
                        *m_target.toaster, app);
            }
            auto snapshot = snapshot_of(app, thread, message_id);
            if (!snapshot || !m_applied)
                return false;
            xdb::write_row_then(
                app, fmt::format("messages:{}", message_id),
                save_statement(message_id, snapshot->first, snapshot->second, m_unsaved.order, SaveKind::Whole),
                [out = std::move(saved_out)](xstd::Result<void> saved) mutable { out.send(std::move(saved)); });
            return true;
        }));
        m_unsaved.dirty = false;
        if (final_write) {
            auto awaited_saved = std::move(saved_in);
            auto saved = co_await awaited_saved;
            if (!saved)
                co_return not_saved(xstd::Error("the write was dropped"));
            if (!*saved)
                co_return not_saved(std::move(saved->error()));
        }
        XLOG_DEBUG(stream_target, "response_stream completed, message_id={}", message_id);
        if (m_lost_files > 0)
            co_return xstd::errf("Unable to save {} generated file(s) of the reply", m_lost_files);
        co_return xstd::Result<void>{};
    }

    ReplyTarget m_target;
    rizu::BackgroundExecutor m_background;
    StreamEvents& m_out;
    StreamReceiver& m_events;
    std::optional<rizu::Task<void>> m_save_timer;
    std::optional<rizu::Task<void>> m_show_timer;
    ShowPace m_pace;
    std::optional<rizu::Task<void>> m_in_flight;
    std::optional<xstd::Error> m_save_failure;
    UnsavedReply m_unsaved;
    // None before the first write, which goes out at once.
    std::optional<rizu::Instant> m_last_save;
    bool m_waiting;
    bool m_applied = false;
    bool m_ended = false;
    std::optional<SharedString> m_held_id;
    std::size_t m_lost_files = 0;
    std::size_t m_skipped = 0;
    // The items of one turn of the loop, the failure that ended it and the
    // message as the turn's frame left it.
    std::vector<ai::ProviderResponse> m_batch;
    std::optional<xstd::Error> m_failure;
    Snapshot m_snapshot;
};

} // namespace

rizu::Task<xstd::Result<void>> stream_reply(ReplyTarget target, xai::LanguageRequest request, bool replace)
{
    if (!target.services.gateway)
        co_return xstd::err("No provider client is available");
    auto awaited_open = target.services.gateway->stream_language_request(target.provider, std::move(request));
    auto opened = co_await awaited_open;
    if (!opened)
        co_return std::unexpected(std::move(opened.error()));
    auto [events_out, events] = rizu::mpsc::unbounded<StreamEvent>();
    // Dropped with this frame: a stopped reply stops reading.
    auto reader = target.services.runtime->spawn(read_reply(std::move(*opened), events_out, target.services));
    ReplyStream stream(std::move(target), replace, events_out, events);
    auto awaited_run = stream.run();
    co_return co_await awaited_run;
}

rizu::Task<xstd::Result<void>> save_message(const Services& services, std::int64_t message_id,
                                            std::optional<ai::Content> content,
                                            std::optional<SharedString> provider_message_id,
                                            std::shared_ptr<SaveOrder> order, SaveKind kind)
{
    return xdb::on_store(*services.runtime, save_statement(message_id, std::move(content),
                                                           std::move(provider_message_id), std::move(order), kind));
}

std::unexpected<xstd::Error> not_saved(xstd::Error error)
{
    return xstd::err(std::move(error).context("Unable to save the reply"));
}

void set_status(rizu::App& app, const Entity<Thread>& thread, std::int64_t message_id, AsyncStatus status)
{
    if (auto message = Thread::find_message(app, thread, message_id)) {
        message->update(app, [&](Message& m, rizu::Context<Message>& cx) {
            if (m.async_status == status)
                return;
            m.async_status = status;
            cx.notify();
        });
    }
}

} // namespace vovud_ai_chat::xerod::conversation
