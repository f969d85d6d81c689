/*
 * Keeps the rows of the prompts table current and runs the drawer and the deletion that change
 * prompts. A change of the list or of the search text notifies an observer, which searches again,
 * rebuilds the rows and puts them in the store that prompt_cell's caller can draw from. Changes go
 * the other way through xsettings::prompt, which writes the database and then notifies the list,
 * so the rows follow without being touched here. The finishing coroutines deal only with drawer
 * state and errors.
 */
#include "vovud-ai-chat/settings_window/prompts_section.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "xlog/log.hpp"
#include "xstd/fuzzy_matcher.hpp"

namespace vovud_ai_chat::settings_window {

namespace prompts_section_ops {

using xdb::prompt::Prompt;
using xerod::prompt_filter::PromptMatch;

constexpr std::string_view renderer_target = "vovud_ai_chat::settings_window::xcomponents::prompts_section::xrenderer";

// The rows are built before the store is opened for updating, because the search itself reads the
// list and its prompts through app.
void recompute_rows(rizu::App& app, const rizu::Entity<PromptStore>& store, const PromptList& prompts,
                    const std::optional<rizu::SharedString>& search)
{
    auto rows = prompt_rows(search_prompts(app, prompts, search));
    store.update(app, [&](PromptStore& s, rizu::Context<PromptStore>& cx) {
        s.rows = std::move(rows);
        cx.notify();
    });
}

// Awaits the statement and then brings the drawer in line with its result. The handles are passed
// by value so that they live as long as the coroutine.
rizu::Task<void> finish_drawer(rizu::AsyncApp cx, rizu::Entity<PromptDrawer> drawer,
                               rizu::Task<xstd::Result<void>> statement, rizu::Entity<xtoaster::Toaster> toaster,
                               std::source_location at)
{
    auto result = co_await std::move(statement);
    if (!result)
        rizu::log_error_at(result.error(), at);
    (void)cx.update([&](rizu::App& app) {
        drawer.update(app, [&](PromptDrawer& d, rizu::Context<PromptDrawer>& dcx) {
            // Cleared on success and on failure alike; otherwise a failed drawer would refuse
            // every further press in confirm_prompt_drawer.
            d.is_saving = false;
            // Closed only once the prompt is stored; a failure keeps the text.
            if (result)
                d.is_open = false;
            dcx.notify();
        });
        if (!result)
            xtoaster::show_toast(result.error().message(), toaster, app);
    });
}

rizu::Task<void> finish_delete(rizu::AsyncApp cx, rizu::Task<xstd::Result<void>> statement,
                               rizu::Entity<xtoaster::Toaster> toaster, std::source_location at)
{
    auto result = co_await std::move(statement);
    // Nothing to do on success: the awaited task has already taken the prompt out of the list and
    // notified its observers.
    if (result)
        co_return;
    rizu::log_error_at(result.error(), at);
    (void)cx.update([&](rizu::App& app) { xtoaster::show_toast(result.error().message(), toaster, app); });
}

// Stands in for the real task when a press is ignored, so the caller can treat both cases alike.
rizu::Task<void> nothing()
{
    co_return;
}

} // namespace prompts_section_ops

using namespace prompts_section_ops;

// Matches the search text against prompt names only; the content is carried along but not
// searched. No text is treated the same as an empty one.
std::vector<PromptMatch> search_prompts(rizu::App& app, const PromptList& prompts,
                                        const std::optional<rizu::SharedString>& text)
{
    // The prompts are copied out of their entities into one vector, because the search needs plain
    // values and its hits refer to them by index. The vector must stay unchanged until the loop
    // below is done.
    std::vector<Prompt> values;
    for (const auto& handle : prompts.read(app))
        values.push_back(handle.read(app));
    const auto query = text.value_or(rizu::SharedString());
    std::vector<PromptMatch> matches;
    for (const auto& hit : xstd::fuzzy_search(values, query.view(), [](const Prompt& p) { return p.name.view(); })) {
        const auto& p = values[hit.index];
        // Copies name and content into the match, since the vector it comes from ends with this
        // function.
        matches.push_back(PromptMatch{p.name, p.content, p.id, hit.score});
    }
    return matches;
}

// The order is a contract with prompt_rows: a column's position here is also the index of its
// value in row.cells. Moving a column means moving its cell as well.
const std::array<PromptColumn, 4>& prompt_columns()
{
    static const std::array<PromptColumn, 4> columns{{
        {rizu::SharedString::from_static("ix"), rizu::SharedString(), 50, ColumnType::Index, true, true},
        {rizu::SharedString::from_static("name"), rizu::SharedString::from_static("Name"), 100, ColumnType::Data, true,
         false},
        {rizu::SharedString::from_static("content"), rizu::SharedString::from_static("Content"), 230, ColumnType::Data,
         true, false},
        {rizu::SharedString::from_static("actions"), rizu::SharedString(), 100, ColumnType::Data, true, false},
    }};
    return columns;
}

std::vector<PromptRow> prompt_rows(const std::vector<PromptMatch>& matches)
{
    std::vector<PromptRow> rows;
    rows.reserve(matches.size());
    for (const auto& m : matches) {
        PromptRow row;
        // The key carries the full prompt id, which prompt_cell passes on so that an action knows
        // its prompt whatever the row's position.
        row.key = m.id;
        // Fills the index column's slot, but prompt_cell draws the row's position there and not
        // this value. Slot 3, the actions column, is left unset because it has no data.
        row.cells[0] = kit_common::CellValue(static_cast<std::int32_t>(m.id));
        row.cells[1] = kit_common::CellValue(std::string(m.name.view()));
        row.cells[2] = kit_common::CellValue(std::string(m.content.view()));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Decides what one cell shows. The index and actions columns are settled before row.cells is read,
// so only the data columns depend on stored values.
PromptCell prompt_cell(const std::vector<PromptRow>& rows, std::size_t row_ix, std::size_t column_ix)
{
    XLOG_DEBUG(renderer_target, "on_render_cell");
    // A position outside the current rows or columns is logged and gives a default cell, so the
    // indexing below stays in range.
    if (row_ix >= rows.size() || column_ix >= prompt_columns().size()) {
        XLOG_DEBUG(renderer_target, "prompt_row not found");
        XLOG_DEBUG(renderer_target, "row_ix={}", row_ix);
        return {};
    }
    const auto& row = rows[row_ix];
    const auto& column = prompt_columns()[column_ix];
    // Row numbers count from 1 in the order shown, so they change with the search: the first hit
    // is "1" whatever its id.
    if (column.column_type == ColumnType::Index)
        return {PromptCell::Kind::Index, rizu::SharedString(fmt::format("{}", row_ix + 1)), row.key};
    if (column.id.view() == "actions")
        return {PromptCell::Kind::Actions, rizu::SharedString(), row.key};
    const auto& value = row.cells[column_ix];
    // An unset cell and a value without a text form both end up as empty text.
    const auto text = value ? kit_common::text_form(*value) : std::nullopt;
    return {PromptCell::Kind::Data, text ? rizu::SharedString(*text) : rizu::SharedString(), row.key};
}

// Builds the renderer and its store, then ties them to the list. The first rows are computed
// without a search text, so the table is filled before any notification arrives.
rizu::Entity<PromptsSectionRenderer> create_prompts_section_renderer(rizu::App& app, PromptList prompts)
{
    auto renderer = app.new_entity<PromptsSectionRenderer>([&] { return PromptsSectionRenderer{.prompts = prompts}; });
    auto store = app.new_entity<PromptStore>([&] { return PromptStore{.rows = prompt_rows(search_prompts(app, prompts, std::nullopt))}; });
    // Weak: the store lives in the renderer, and the observers in the store.
    auto weak_renderer = renderer.downgrade();
    auto weak_store = store.downgrade();
    // Shared by both observers. It reads the search text from the renderer at the time of the
    // call, so a change of the list keeps the current filter.
    auto recompute = [weak_renderer, weak_store, prompts](rizu::App& app) {
        auto r = weak_renderer.upgrade();
        auto s = weak_store.upgrade();
        if (!r || !s)
            return false;
        recompute_rows(app, *s, prompts, r->read(app).search_text);
        return true;
    };
    // Observes the list as a whole. An edited prompt reaches the rows because after_update
    // notifies the list in addition to the prompt.
    auto on_list = app.observe(prompts.entity.entity_id(), recompute);
    // Observes the renderer, so any notification from it rebuilds the rows, even when the search
    // text is the same.
    auto on_search = app.observe(renderer.entity_id(), recompute);
    store.update(app, [&](PromptStore& s, rizu::Context<PromptStore>&) {
        // The store keeps the subscriptions, which ties the observers' lifetime to the rows they
        // refresh.
        s.subscriptions.push_back(std::move(on_list));
        s.subscriptions.push_back(std::move(on_search));
    });
    // No notification: it would make the search observer rebuild rows that are already current.
    renderer.update(app, [&](PromptsSectionRenderer& r, rizu::Context<PromptsSectionRenderer>&) {
        r.prompt_store_entity = store;
    });
    return renderer;
}

void set_search_text(rizu::App& app, const rizu::Entity<PromptsSectionRenderer>& renderer, rizu::SharedString text)
{
    renderer.update(app, [&](PromptsSectionRenderer& r, rizu::Context<PromptsSectionRenderer>& cx) {
        r.search_text = std::move(text);
        // This is what starts the new search; the observer set up in
        // create_prompts_section_renderer does the rest.
        cx.notify();
    });
}

rizu::Entity<PromptDrawer> open_new_prompt_drawer(rizu::App& app)
{
    return app.new_entity<PromptDrawer>([] { return PromptDrawer{}; });
}

// Opens a drawer filled with copies of the prompt's texts, so editing leaves the list alone until
// the change is stored. An id that is not in the list still gives an edit drawer, with the default
// texts.
rizu::Entity<PromptDrawer> open_edit_prompt_drawer(rizu::App& app, const PromptList& prompts, std::int64_t prompt_id)
{
    PromptDrawer drawer{.kind = PromptDrawer::Kind::Edit, .prompt_id = prompt_id};
    for (const auto& handle : prompts.read(app)) {
        const auto& p = handle.read(app);
        if (p.id == prompt_id) {
            drawer.name = p.name;
            drawer.content = p.content;
            break;
        }
    }
    return app.new_entity<PromptDrawer>([&] { return std::move(drawer); });
}

// No notification here or in set_drawer_content; the text is read back when the drawer is
// confirmed.
void set_drawer_name(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer, rizu::SharedString text)
{
    drawer.update(app, [&](PromptDrawer& d, rizu::Context<PromptDrawer>&) { d.name = std::move(text); });
}

void set_drawer_content(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer, rizu::SharedString text)
{
    drawer.update(app, [&](PromptDrawer& d, rizu::Context<PromptDrawer>&) { d.content = std::move(text); });
}

// Stores what the drawer holds. The drawer stays open meanwhile, and finish_drawer closes it or
// reports the error.
rizu::Task<void> confirm_prompt_drawer(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer, PromptList prompts,
                                       rizu::Entity<xtoaster::Toaster> toaster)
{
    const auto at = std::source_location::current();
    // A copy, not a reference: the drawer is changed just below, while the statement still needs
    // its kind, id and texts as they were at the press.
    const auto d = drawer.read(app);
    // A second press while the first is being stored does nothing.
    if (!d.is_open || d.is_saving)
        return nothing();
    // Must come before the statement starts, as this flag is what turns away a second press.
    drawer.update(app, [](PromptDrawer& state, rizu::Context<PromptDrawer>& cx) {
        state.is_saving = true;
        cx.notify();
    });
    auto statement = d.kind == PromptDrawer::Kind::New
                         ? xsettings::prompt::create_prompt(d.name, d.content, std::move(prompts), app)
                         : xsettings::prompt::update_prompt(d.prompt_id, d.name, d.content, std::move(prompts), app);
    return app.foreground_executor().spawn(
        finish_drawer(app.to_async(), drawer, std::move(statement), std::move(toaster), at));
}

// Only hides the drawer. A statement already running is not cancelled: it may still change the
// list, and its failure still raises a toast.
void dismiss_prompt_drawer(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer)
{
    drawer.update(app, [](PromptDrawer& d, rizu::Context<PromptDrawer>& cx) {
        d.is_open = false;
        cx.notify();
    });
}

// The row stays in the table until the database has finished with the statement, so a failed
// deletion has nothing to put back.
rizu::Task<void> confirm_delete_prompt(rizu::App& app, std::int64_t prompt_id, PromptList prompts,
                                       rizu::Entity<xtoaster::Toaster> toaster)
{
    // Taken here so that an error logged later by finish_delete points to this function.
    const auto at = std::source_location::current();
    auto statement = xsettings::prompt::delete_prompt(prompt_id, std::move(prompts), app);
    return app.foreground_executor().spawn(finish_delete(app.to_async(), std::move(statement), std::move(toaster), at));
}

} // namespace vovud_ai_chat::settings_window
