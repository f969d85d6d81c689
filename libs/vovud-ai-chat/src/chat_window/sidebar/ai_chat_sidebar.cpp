/*
 * Filters and orders the sidebar's conversation list, and opens, renames and deletes
 * conversations. The renderer holds the search text, the resulting entries and the positions of
 * the last matches; typing and list changes both go through filter_conversation_previews, which
 * rewrites them. Those positions mean something only for an unchanged list, so the list observer
 * drops them before filtering. Opening is asynchronous, and a ticket decides whether a finished
 * load may still switch the screen.
 */
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ai-chat/engine/start_and_load.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/ordered_writes.hpp"
#include "xlog/log.hpp"
#include "xstd/fuzzy_matcher.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar {

namespace sidebar_detail {

using rizu::Entity;
using rizu::SharedString;
using xmodels::AIChatWindowState;
using xmodels::ConversationPreview;

constexpr std::string_view renderer_target = "vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar::xrenderer";
constexpr std::string_view open_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar::xcomponents::conversation_preview_section";

// Temporary first, then starred, then (while searching) by score; ties keep
// the list's order.
void sort_entries(std::vector<SidebarEntry>& entries, bool searching)
{
    // While searching, a plain entry scoring 90, a starred one scoring 10 and a temporary one
    // scoring 0 come out as temporary, starred, plain: the score decides only within a group. A
    // missing flag counts as false.
    std::stable_sort(entries.begin(), entries.end(), [&](const SidebarEntry& a, const SidebarEntry& b) {
        const bool a_temporary = a.preview.is_temporary.value_or(false);
        const bool b_temporary = b.preview.is_temporary.value_or(false);
        if (a_temporary != b_temporary)
            return a_temporary;
        const bool a_starred = a.preview.is_pinned.value_or(false);
        const bool b_starred = b.preview.is_pinned.value_or(false);
        if (a_starred != b_starred)
            return a_starred;
        // Without a search this is false for both orders of a pair, so the stable sort leaves the
        // group in list order.
        return searching && a.score > b.score;
    });
}

// A linear scan that returns the handle, not a copy of the preview, so a caller can update the
// very entity the list shows. Empty when no preview has the id.
std::optional<Entity<ConversationPreview>> find_preview(rizu::App& app, const AIChatWindowState& state,
                                                        std::int64_t id)
{
    for (const auto& handle : state.conversation_preview_vec_entity.read(app))
        if (handle.read(app).id == id)
            return handle;
    return std::nullopt;
}

// Waits for the threads, then shows the conversation; a failed load leaves
// the screen as it was.
rizu::Task<xstd::Result<void>> show_when_loaded(rizu::AsyncApp cx, rizu::Task<xstd::Result<void>> load,
                                                Entity<AIChatWindowState> state, std::uint64_t ticket)
{
    // A load error ends the coroutine here, before the tab is touched, and travels on to
    // log_failure.
    XSTD_CO_CHECK(co_await load);
    XSTD_CO_CHECK(cx.update([&](rizu::App& app) {
        // Chosen over meanwhile: the later choice keeps the screen.
        if (!xerod::ai_chat_window_state::is_latest_conversation_load(app, state, ticket))
            return;
        xmodels::set_ai_chat_content_tab(app, state.read(app).content_tab, xmodels::AIChatContentTab::conversation);
    }));
    co_return xstd::Result<void>{};
}

// Turns a task with a result into one without, so it can be detached and its error is still
// logged.
rizu::Task<void> log_failure(rizu::Task<xstd::Result<void>> task, std::source_location at)
{
    rizu::log_err(co_await task, at);
}

} // namespace sidebar_detail

using namespace sidebar_detail;

// Works on plain values and searches them whole each time, with no remembered matches. Missing and
// empty search text both mean no search, which keeps each preview with score 0.
std::vector<SidebarEntry> filter_conversation_previews(std::span<const ConversationPreview> previews,
                                                       const std::optional<SharedString>& search_text)
{
    const bool searching = search_text && !search_text->view().empty();
    std::vector<SidebarEntry> entries;
    entries.reserve(previews.size());
    if (searching) {
        const xstd::FuzzyMatcher matcher(search_text->view());
        for (const auto& preview : previews) {
            // A conversation without a name is matched as empty text, not as the "Untitled" that
            // preview_label shows for it.
            const std::string_view name = preview.name ? preview.name->view() : std::string_view();
            if (auto score = matcher.score(name))
                entries.push_back({preview, *score});
        }
    } else {
        for (const auto& preview : previews)
            entries.push_back({preview, 0});
    }
    sort_entries(entries, searching);
    return entries;
}

// Reads renderer.search_text, so that must be set first, and replaces the entries and the
// remembered matches. It does not notify; the callers do that after it returns.
void filter_conversation_previews(rizu::App& app, AIChatSidebarRenderer& renderer,
                                  const Entity<AIChatWindowState>& state)
{
    XLOG_DEBUG(renderer_target, "search_text={}", renderer.search_text ? renderer.search_text->view() : "None");
    const auto& handles = state.read(app).conversation_preview_vec_entity.read(app);
    const std::string_view query = renderer.search_text ? renderer.search_text->view() : std::string_view();
    std::vector<SidebarEntry> entries;
    if (query.empty()) {
        entries.reserve(handles.size());
        for (const auto& handle : handles)
            entries.push_back({handle.read(app), 0});
        // Forgetting the matches makes the next non-empty query start from the whole list.
        renderer.matched_query.reset();
        renderer.matched_positions.clear();
    } else {
        // Every text that matches a query matches each of its beginnings
        // (a capital only narrows to exact case): a longer query looks only
        // among the last matches.
        const bool narrowing = renderer.matched_query && query.starts_with(*renderer.matched_query);
        std::vector<std::uint32_t> candidates;
        // If "re" matched positions 0, 3 and 7, typing "rep" tests just those three. Going back to
        // "r" does not start with "rep", so the whole list is tested again.
        if (narrowing) {
            candidates = std::move(renderer.matched_positions);
        } else {
            candidates.resize(handles.size());
            for (std::size_t i = 0; i < handles.size(); ++i)
                candidates[i] = static_cast<std::uint32_t>(i);
        }
        const xstd::FuzzyMatcher matcher(query);
        std::vector<std::uint32_t> matched;
        for (const std::uint32_t position : candidates) {
            // Remembered positions may lie past the end if the list has become shorter.
            if (position >= handles.size())
                continue;
            const ConversationPreview& preview = handles[position].read(app);
            const std::string_view name = preview.name ? preview.name->view() : std::string_view();
            if (auto score = matcher.score(name)) {
                entries.push_back({preview, *score});
                // Candidates are walked in rising order, so the kept positions rise too and equal
                // scores stay in list order, also after several narrowings.
                matched.push_back(position);
            }
        }
        // Stored as an own string: query is a view into search_text, which the next keystroke
        // replaces.
        renderer.matched_query = std::string(query);
        renderer.matched_positions = std::move(matched);
    }
    sort_entries(entries, !query.empty());
    renderer.conversation_previews = std::move(entries);
    XLOG_DEBUG(renderer_target, "conversation_previews={}", renderer.conversation_previews.size());
}

void set_search_text(rizu::App& app, const Entity<AIChatSidebarRenderer>& renderer,
                     const Entity<AIChatWindowState>& state, SharedString text)
{
    renderer.update(app, [&](AIChatSidebarRenderer& r, rizu::Context<AIChatSidebarRenderer>& cx) {
        // The text has to be stored before filtering, which reads it from the renderer, and the
        // notification comes last so observers see the new entries.
        r.search_text = std::move(text);
        filter_conversation_previews(app, r, state);
        cx.notify();
    });
}

rizu::Subscription observe_conversation_previews(rizu::App& app, const Entity<AIChatSidebarRenderer>& renderer,
                                                 const Entity<AIChatWindowState>& state)
{
    // A changed list (a rename, a star, a new or deleted conversation)
    // searches it whole again.
    auto refilter = [&state](rizu::App& app, AIChatSidebarRenderer& r) {
        r.matched_query.reset();
        r.matched_positions.clear();
        filter_conversation_previews(app, r, state);
    };
    // Filters once right away, so the entries are filled before the list first changes.
    renderer.update(app, [&](AIChatSidebarRenderer& r, rizu::Context<AIChatSidebarRenderer>& cx) {
        refilter(app, r);
        cx.notify();
    });
    auto list = state.read(app).conversation_preview_vec_entity.entity;
    // The observer watches the list entity, so a change inside one preview reaches it only when
    // the list itself is notified, as rename_conversation does. The weak handle keeps the observer
    // from holding the renderer alive.
    return app.observe(list.entity_id(), [weak = renderer.downgrade(), state](rizu::App& app) {
        auto strong = weak.upgrade();
        if (!strong)
            return false;
        strong->update(app, [&](AIChatSidebarRenderer& r, rizu::Context<AIChatSidebarRenderer>& cx) {
            // These steps are repeated here because refilter refers to the caller's state by
            // reference and must not outlive this call; the observer uses its own copied handle.
            r.matched_query.reset();
            r.matched_positions.clear();
            filter_conversation_previews(app, r, state);
            cx.notify();
        });
        return true;
    });
}

SharedString preview_label(const std::optional<SharedString>& name)
{
    // A name cleared on purpose stays empty; only a conversation never named
    // reads "Untitled".
    if (!name)
        return SharedString::from_static("Untitled");
    return *name;
}

void open_conversation_preview(rizu::App& app, const Entity<AIChatWindowState>& state_entity,
                               std::int64_t conversation_id)
{
    XLOG_DEBUG(open_target, "conversation_preview.id={}", conversation_id);
    // A copy, not a reference, so its handles stay usable while the calls below change the app.
    const auto state = state_entity.read(app);
    const auto& open = state.conversation.read(app);
    // Choosing the conversation already on screen does nothing. An open id of 0 never counts as a
    // match.
    if (open.id != 0 && open.id == conversation_id)
        return;
    // A row drawn before its conversation was deleted: switching would show
    // an empty conversation screen.
    if (!find_preview(app, state, conversation_id))
        return;
    xmodels::conversation::delete_temporary_conversations(app, state_entity, conversation_id);
    auto load = xerod::conversation::open_conversation(app, state_entity, conversation_id);
    // Read straight after open_conversation, with nothing awaited between, so it belongs to this
    // load. If this one holds 4 and a later choice makes 5 the latest, show_when_loaded finds 4
    // outdated and leaves the screen alone.
    const std::uint64_t ticket = state.conversation_loads.read(app).latest;
    const auto at = std::source_location::current();
    // The inner task waits and shows the conversation; the outer one awaits it to log a failure,
    // and is detached because nobody waits for it.
    app.foreground_executor()
        .spawn(log_failure(
                   app.foreground_executor().spawn(show_when_loaded(app.to_async(), std::move(load), state_entity, ticket)),
                   at))
        .detach();
}

void rename_conversation(rizu::App& app, const Entity<AIChatWindowState>& state_entity, std::int64_t conversation_id,
                         std::optional<SharedString> name)
{
    // No name means no change, while an empty name is a real rename and is stored as such.
    if (!name)
        return;
    const auto state = state_entity.read(app);
    if (auto preview = find_preview(app, state, conversation_id)) {
        preview->update(app, [&](ConversationPreview& p, rizu::Context<ConversationPreview>&) { p.name = name; });
        // Updating the preview alone would not reach the sidebar, whose observer listens to the
        // list and then filters and sorts anew.
        state.conversation_preview_vec_entity.notify(app);
    }
    // The open conversation keeps its own copy of the name, changed only if it is the one being
    // renamed.
    state.conversation.update(app, [&](xmodels::Conversation& c, rizu::Context<xmodels::Conversation>&) {
        if (c.id == conversation_id)
            c.name = name;
    });
    // The closure owns the id and the text, so the write does not depend on this call's arguments
    // staying alive.
    xdb::write_row(app, fmt::format("conversations:{}", conversation_id),
                     [conversation_id, text = *name](::xdb::Connection& c) {
                         return xdb::conversation::update_conversation_name(c, conversation_id, text.view());
                     });
}

void confirm_delete_conversation(rizu::App& app, const Entity<AIChatWindowState>& state_entity,
                                 std::int64_t conversation_id)
{
    XLOG_DEBUG("vovud_ai_chat::ai_chat_window::xcomponents::xconversation::delete_conversation_dialog_content",
               "conversation_id={}", conversation_id);
    // The screen moves to the new-conversation tab before the deletion, so it does not show a
    // conversation being removed. This happens whichever conversation is deleted, open or not.
    xmodels::set_ai_chat_content_tab(app, state_entity.read(app).content_tab,
                                     xmodels::AIChatContentTab::new_conversation);
    xmodels::conversation::delete_conversation(app, state_entity, conversation_id);
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar
