#pragma once

// The Prompts tab: the prompt library as a grid (row number, name, first line
// of the content, Edit and Delete), a fuzzy search on names, and the drawers
// and dialog that create, edit and delete prompts. The section itself never
// writes to the store; the drawers' confirm buttons do. Main thread.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit-common/data_grid.hpp"
#include "rizu/app_core.hpp"
#include "rizu/task.hpp"
#include "vovud-ai-chat/engine/prompt_filter.hpp"
#include "vovud-ai-chat/notices/toaster.hpp"
#include "vovud-ai-chat/settings/prompt.hpp"

namespace vovud_ai_chat::settings_window {

using xsettings::prompt::PromptList;

// searching
// The prompts in list order when the text is absent or empty (score 0);
// otherwise those whose name matches the text (smart case), best first,
// equal scores in list order. Only names are searched.
std::vector<xerod::prompt_filter::PromptMatch> search_prompts(rizu::App& app, const PromptList& prompts,
                                                             const std::optional<rizu::SharedString>& text);

// grid
enum class ColumnType : std::uint8_t { Index, Data };

struct PromptColumn {
    rizu::SharedString id;
    // The header title; empty for the row numbers and the actions.
    rizu::SharedString name;
    float default_width = 0;
    ColumnType column_type = ColumnType::Data;
    bool is_resizable = true;
    bool is_pinned = false;
};

// "ix" (50, pinned), "Name" (100), "Content" (230), "actions" (100).
const std::array<PromptColumn, 4>& prompt_columns();

// Cells, as the kit's grid cells show them: the id (I32), the name, the
// content and none (the actions).
struct PromptRow {
    std::int64_t key = 0;
    std::array<std::optional<kit_common::CellValue>, 4> cells;
};

std::vector<PromptRow> prompt_rows(const std::vector<xerod::prompt_filter::PromptMatch>& matches);

struct PromptCell {
    enum class Kind : std::uint8_t { Empty, Index, Actions, Data };
    Kind kind = Kind::Empty;
    // Row numbers from 1 in display order, or the value's text form (a text
    // cell draws its first line only).
    rizu::SharedString text;
    // The prompt the Edit and Delete buttons act on.
    std::int64_t key = 0;
};

// The cell of a row and a column position; a row past the end is empty.
PromptCell prompt_cell(const std::vector<PromptRow>& rows, std::size_t row_ix, std::size_t column_ix);

// The rows the grid shows, recomputed whenever the prompt list or the search
// text changes.
struct PromptStore {
    std::vector<PromptRow> rows;
    std::vector<rizu::Subscription> subscriptions;
};

struct PromptsSectionRenderer {
    std::optional<rizu::SharedString> search_text;
    PromptList prompts;
    std::optional<rizu::Entity<PromptStore>> prompt_store_entity;
    float vertical_inset = 0;
};

// The section's lasting state: created when the tab is shown, dropped with it.
rizu::Entity<PromptsSectionRenderer> create_prompts_section_renderer(rizu::App& app, PromptList prompts);
// The search field's change listener.
void set_search_text(rizu::App& app, const rizu::Entity<PromptsSectionRenderer>& renderer, rizu::SharedString text);

// drawers
// The new-prompt and edit-prompt drawers. The drawer stays open while its
// statement runs and closes only when it succeeded; a failure shows a toast
// and keeps the typed texts.
struct PromptDrawer {
    enum class Kind : std::uint8_t { New, Edit };
    Kind kind = Kind::New;
    // The edited prompt (Edit only).
    std::int64_t prompt_id = 0;
    rizu::SharedString name;
    rizu::SharedString content;
    bool is_open = true;
    bool is_saving = false;
};

rizu::Entity<PromptDrawer> open_new_prompt_drawer(rizu::App& app);
// Starts from the first prompt with the id, or empty texts when none has it.
rizu::Entity<PromptDrawer> open_edit_prompt_drawer(rizu::App& app, const PromptList& prompts, std::int64_t prompt_id);
void set_drawer_name(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer, rizu::SharedString text);
void set_drawer_content(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer, rizu::SharedString text);
// "Create" or "Save". Ends when the statement has answered.
[[nodiscard]] rizu::Task<void> confirm_prompt_drawer(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer,
                                                     PromptList prompts, rizu::Entity<xtoaster::Toaster> toaster);
// "Cancel" or a dismissal: nothing reaches the store.
void dismiss_prompt_drawer(rizu::App& app, const rizu::Entity<PromptDrawer>& drawer);

// The delete dialog's "Delete": the dialog closes at once; a failed delete
// shows a toast.
[[nodiscard]] rizu::Task<void> confirm_delete_prompt(rizu::App& app, std::int64_t prompt_id, PromptList prompts,
                                                     rizu::Entity<xtoaster::Toaster> toaster);

// texts
struct PromptsSectionTexts {
    static constexpr std::string_view heading = "Prompts";
    static constexpr std::string_view description = "Manage Vovud AI Chat's prompts";
    static constexpr std::string_view new_prompt = "New prompt";
    static constexpr std::string_view search_placeholder = "Search prompts…";
    static constexpr std::string_view edit = "Edit";
    static constexpr std::string_view delete_ = "Delete";
    static constexpr std::string_view drawer_title = "Prompt";
    static constexpr std::string_view name_label = "Name";
    static constexpr std::string_view content_label = "Content";
    static constexpr std::string_view create = "Create";
    static constexpr std::string_view save = "Save";
    static constexpr std::string_view cancel = "Cancel";
    static constexpr std::string_view delete_title = "Delete prompt";
    static constexpr std::string_view delete_question = "Are you sure you want to delete the prompt?";
};

} // namespace vovud_ai_chat::settings_window

template <>
struct xstd::TypeName<vovud_ai_chat::settings_window::PromptsSectionRenderer> {
    static constexpr std::string_view value =
        "vovud_ai_chat::settings_window::xcomponents::prompts_section::xrenderer::PromptsSectionRenderer";
};
template <>
struct xstd::TypeName<vovud_ai_chat::settings_window::PromptStore> {
    static constexpr std::string_view value =
        "vovud_ai_chat::settings_window::xcomponents::prompts_section::prompt_store::PromptStore";
};
