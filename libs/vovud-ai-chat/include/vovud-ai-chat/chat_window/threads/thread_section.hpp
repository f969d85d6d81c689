#pragma once

// The inside of one thread column: the thread's messages in a virtual list
// that starts at its end and follows it while replies stream in, until the
// user scrolls away; scrolling back to the very end follows again. Drawn
// as a cached view of its own (cached_thread_section), rebuilt only when
// something it read changed; the list state and the subscription to the
// message list live in window element state under the column's id. Main
// thread.

#include <cstddef>

#include "ai/provider/provider.hpp"
#include "rizu/app.hpp"
#include "rizu/element.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_section {

// What every row of a column is built from.
struct MessageRowRecord {
    xmodels::VecEntity<xmodels::Message> messages;
    rizu::Entity<ai::provider::Provider> provider;
    rizu::Entity<xmodels::AIChatWindowState> window_state;
    rizu::Entity<AppState> app_state;
};

// Rows laid out beyond the visible area, above and below.
inline constexpr float list_overdraw_px = 1024.0f;

struct ThreadSection {
    rizu::ElementId id;
    rizu::Entity<xmodels::Thread> thread;
    // Handed to the message views for "Speak".
    rizu::Entity<ai::provider::Provider> provider;
    rizu::Entity<xmodels::AIChatWindowState> window_state;
    rizu::Entity<AppState> app_state;

    rizu::AnyElement into_any_element() &&;
};

// A column's inside as a view of its own, filling the column: it renders
// again only when something it read changed (its thread's messages, its
// scroll position), so a chunk streamed into another column or a key typed
// in the composer replays its last output. Kept in element state under the
// column's id for as long as the column shows the same thread entity.
rizu::AnyElement cached_thread_section(ThreadSection section, rizu::Window& window, rizu::App& app);

// Row `ix` of a column: the message view, the first row with room above it
// and the last with room below; an empty element past the end.
rizu::AnyElement message_rich_text(const MessageRowRecord& record, std::size_t ix, rizu::Window& window,
                                   rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_section
