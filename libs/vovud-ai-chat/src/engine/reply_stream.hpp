#pragma once

// A language reply streamed into its message, and how a reply's content is
// written to the store. Main thread, except where a comment says otherwise.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "ai/content.hpp"
#include "ai/provider/provider.hpp"
#include "rizu/app.hpp"
#include "rizu/task.hpp"
#include "services.hpp"
#include "vovud-ai-chat/model/thread.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"
#include "vovud-ai-chat/providers/provider_gateway.hpp"
#include "xstd/error.hpp"

namespace vovud_ai_chat::xerod::conversation {

// The message a reply fills, and what its stream needs.
struct ReplyTarget {
    rizu::AsyncApp cx;
    rizu::Entity<xmodels::Thread> thread;
    ai::provider::Provider provider;
    std::int64_t message_id = 0;
    detail::Services services;
    // Where a reply that ended well but left records out says so.
    std::optional<rizu::Entity<xtoaster::Toaster>> toaster;
};

// Streams the reply into the message. The stream is read off the main
// thread; everything that arrived between two frames is applied as one
// update, at the start of the next frame where the platform paces them (and
// no sooner than `ShowPace` lets it, but for the end):
// until then no window is dirty with it, so a key typed meanwhile builds and
// shows only what the key changed. The content and provider id are stored at
// most every 250 ms and once more at the end. With `replace`, the message
// keeps its previous reply, provider id included, until the first item that
// carries content, so a stream that fails before that leaves the old reply in
// place.
rizu::Task<xstd::Result<void>> stream_reply(ReplyTarget target, xai::LanguageRequest request, bool replace);

// When a streamed reply's next text may go on screen where a window paces
// its frames: its first text at once, then at most once per tick of a clock
// every stream shares, so replies streaming side by side go out in the same
// frames and a fast stream costs about 30 frames a second; nobody reads
// faster. A stream's end is not held.
class ShowPace {
public:
    static constexpr rizu::Duration interval = std::chrono::nanoseconds(1'000'000'000 / 30);

    // Whether text that came may be shown at `now`.
    bool due(rizu::Instant now) const { return !m_next || now >= *m_next; }
    // When text held now becomes due.
    rizu::Instant next(rizu::Instant now) const { return m_next ? std::max(*m_next, now) : now; }
    // Text went on screen at `at`: what comes next waits for the tick after it.
    void shown(rizu::Instant at)
    {
        const auto ticks = at.time_since_epoch() / interval + 1;
        m_next = rizu::Instant(ticks * interval);
    }

private:
    std::optional<rizu::Instant> m_next;
};

// The writes of one reply's content, which go out without waiting for each
// other: a store held by another writer must not hold the stream back. Each
// write knows its place; one that finds a later write landed writes nothing,
// so the row always ends with the latest content. Shared with the blocking
// pool.
struct SaveOrder {
    std::mutex landing;
    std::uint64_t landed = 0;
    std::atomic<std::uint64_t> posted = 0;
    // What the last landed write left stored, under `landing`: a text that
    // only grew since is saved by appending what it gained.
    std::optional<ai::Content> stored;
    std::optional<rizu::SharedString> stored_provider_message_id;
};

// How a save writes: a growing reply's saves append the text added since the
// last one; its last save writes the row whole, which folds the appends.
enum class SaveKind : std::uint8_t { Growing, Whole };

// Writes the message's content and provider id after those posted before it
// under the same `order`. The write is posted at once.
rizu::Task<xstd::Result<void>> save_message(const detail::Services& services, std::int64_t message_id,
                                            std::optional<ai::Content> content,
                                            std::optional<rizu::SharedString> provider_message_id,
                                            std::shared_ptr<SaveOrder> order = std::make_shared<SaveOrder>(),
                                            SaveKind kind = SaveKind::Whole);

// A reply the store did not keep; the toast shows the outer text.
std::unexpected<xstd::Error> not_saved(xstd::Error error);

// Sets the message's reply state; the message is redrawn only when the state
// changed, so a reply marked ended with its last text costs no further frame.
void set_status(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread, std::int64_t message_id,
                xmodels::AsyncStatus status);

} // namespace vovud_ai_chat::xerod::conversation
