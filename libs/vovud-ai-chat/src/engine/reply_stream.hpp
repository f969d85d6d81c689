#pragma once

// A language reply streamed into its message, and how a reply's content is
// written to the store. Main thread, except where a comment says otherwise.

#include <atomic>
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
// update, at the start of the next frame where the platform paces them:
// until then no window is dirty with it, so a key typed meanwhile builds and
// shows only what the key changed. The content and provider id are stored at
// most every 250 ms and once more at the end. With `replace`, the message
// keeps its previous reply, provider id included, until the first item that
// carries content, so a stream that fails before that leaves the old reply in
// place.
rizu::Task<xstd::Result<void>> stream_reply(ReplyTarget target, xai::LanguageRequest request, bool replace);

// The writes of one reply's content, which go out without waiting for each
// other: a store held by another writer must not hold the stream back. Each
// write knows its place; one that finds a later write landed writes nothing,
// so the row always ends with the latest content. Shared with the blocking
// pool.
struct SaveOrder {
    std::mutex landing;
    std::uint64_t landed = 0;
    std::atomic<std::uint64_t> posted = 0;
};

// Writes the message's content and provider id after those posted before it
// under the same `order`. The write is posted at once.
rizu::Task<xstd::Result<void>> save_message(const detail::Services& services, std::int64_t message_id,
                                            std::optional<ai::Content> content,
                                            std::optional<rizu::SharedString> provider_message_id,
                                            std::shared_ptr<SaveOrder> order = std::make_shared<SaveOrder>());

// A reply the store did not keep; the toast shows the outer text.
std::unexpected<xstd::Error> not_saved(xstd::Error error);

// Sets the message's reply state; the message is redrawn only when the state
// changed, so a reply marked ended with its last text costs no further frame.
void set_status(rizu::App& app, const rizu::Entity<xmodels::Thread>& thread, std::int64_t message_id,
                xmodels::AsyncStatus status);

} // namespace vovud_ai_chat::xerod::conversation
