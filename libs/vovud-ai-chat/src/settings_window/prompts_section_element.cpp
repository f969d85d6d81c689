// The Prompts tab as drawn: heading, description, "New prompt" and the
// search field, and the grid of prompts with Edit and Delete in each row.

#include "headless/component_element.hpp"
#include "headless/components/data_grid/data_grid.hpp"
#include "rizu/window.hpp"
#include "settings_look.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/settings_window/prompts_section.hpp"
#include "vovud-ai-chat/settings_window/settings_content.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/data_grid/data_grid.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "vovud-ui/components/text_area/text_area.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::settings_window {

namespace prompts_element_ops {

using rizu::Entity;
using rizu::px;
using Texts = PromptsSectionTexts;

// Handed to ComponentElement as a plain string, so renaming or moving the C++ function below does
// not change it.
constexpr const char* prompts_section_type_name =
    "vovud_ai_chat::settings_window::xcomponents::prompts_section::prompts_section::PromptsSection";
// Log target of the two debug lines in render_section, which tell whether the section had a store
// to draw.
constexpr std::string_view renderer_target = "vovud_ai_chat::settings_window::xcomponents::prompts_section::xrenderer";

// Makes an owned copy of the text, so the result does not depend on how long the buffer behind the
// view lives.
rizu::SharedString text_of(std::string_view text)
{
    return rizu::SharedString(std::string(text));
}

// The section's lasting state, made on its first frame and dropped when the
// tab is left.
Entity<PromptsSectionRenderer> section_renderer(PromptList prompts, rizu::Window& window, rizu::App& app)
{
    // The key is fixed, so a later frame asks for the same state. A key that changed between
    // frames would build a new renderer and lose the search.
    rizu::ElementId key = rizu::ElementId::named_child(rizu::ElementId("PromptsSection"), "renderer_entity");
    // The unique id has to be taken inside this callback, while the key is in force; taken
    // outside, it would not include the key.
    return window.with_element_id(std::move(key), [&] {
        rizu::UniqueElementId global = window.unique_element_id();
        // The callback answers with a pair, the value for the caller and the state to keep. Both
        // halves are handles to the same renderer entity.
        return window.with_element_state<Entity<PromptsSectionRenderer>>(
            global, [&](std::optional<Entity<PromptsSectionRenderer>> previous, rizu::Window& w) {
                if (previous) {
                    // Copied before the return, because the other half of the pair moves out of
                    // *previous.
                    Entity<PromptsSectionRenderer> found = *previous;
                    return std::pair(std::move(found), std::move(*previous));
                }
                // Reached only when no state was kept from an earlier frame, so the renderer is
                // built and its store observed once, not on each redraw.
                auto made = create_prompts_section_renderer(app, prompts);
                // The rows change with the list and the search: redraw then.
                const auto handle = w.handle();
                auto store = *made.read(app).prompt_store_entity;
                // The observer captures the window's handle and looks the window up at the time of
                // the change. If the lookup finds nothing, the change is passed over. Detaching
                // lets the observer outlive this call.
                app.observe(store.entity_id(), [handle](rizu::App& cx) {
                       if (auto* win = cx.window(handle.id))
                           win->refresh();
                       // True keeps the observer for the next change; the drawer's observer
                       // further down answers false when it is finished.
                       return true;
                   }).detach();
                return std::pair(made, made);
            });
    });
}


// Closes a kit overlay through its popper state.
void dismiss_overlay(const headless::SharedPopperContentState& state, rizu::App& app)
{
    // The event goes through the popper's renderer, so callers need only the shared state and no
    // handle to the drawer or dialog that they close.
    headless::emit_dismiss_event(state->renderer(), app);
}

// Builds a text area or a one-line field that starts with the given text and passes its whole
// current text to the callback on input. The ids are fixed, "Content" and "Name", so one parent
// should hold at most one field of each kind.
rizu::AnyElement text_input_field(rizu::SharedString initial, std::string_view placeholder, bool multi_line,
                                  std::function<void(rizu::App&, rizu::SharedString)> changed)
{
    // Made before the branch because both kinds of field take the same handler type. The input's
    // text is copied into a string of its own, so the callback may keep it.
    auto on_input = std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
        [changed = std::move(changed)](headless::TextInputRenderer& input, rizu::App& app) {
            changed(app, rizu::SharedString(input.text().to_string()));
        });
    if (multi_line) {
        // The chained calls set up the input held inside the area. Their result is dropped on
        // purpose, and the area itself is what gets returned.
        vovud_ui::TextArea area(rizu::ElementId("Content"));
        (void)std::move(area.input())
            .placeholder(text_of(placeholder))
            .default_value(std::move(initial))
            .rows(5)
            .on_input(std::move(on_input));
        return std::move(area).into_any_element();
    }
    vovud_ui::TextField field(rizu::ElementId("Name"));
    (void)std::move(field.input())
        .placeholder(text_of(placeholder))
        .default_value(std::move(initial))
        .on_input(std::move(on_input));
    return std::move(field).into_any_element();
}

// Puts the label before its field. The size is the drawer's own, so that the entry is styled on
// the same scale as the sections around it.
rizu::AnyElement form_entry(std::string_view label, rizu::AnyElement field, std::uint8_t size, rizu::App& app)
{
    return vovud_ui::drawer_form_entry_style(rizu::div(), size, app)
        .child(vovud_ui::form_label_style(rizu::div(), app).child(text_of(label)))
        .child(std::move(field))
        .into_any_element();
}

// Serves both the drawer and the delete dialog, as it needs only the popper state. It closes the
// overlay and starts no statement, so nothing is stored or deleted.
vovud_ui::Button cancel_button(headless::SharedPopperContentState state)
{
    return on_click(std::move(vovud_ui::Button()).variant(vovud_ui::ButtonVariant::Soft).label(text_of(Texts::cancel)),
                    [state](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) { dismiss_overlay(state, app); });
}

// The new-prompt and edit-prompt drawer: it closes once the statement has
// stored the prompt, and keeps the typed text when it failed.
std::optional<Entity<vovud_ui::DrawerContent>> open_prompt_drawer(Entity<PromptDrawer> drawer, PromptList prompts,
                                                                  Entity<xtoaster::Toaster> toaster, rizu::App& app)
{
    // The content has to exist before its callbacks are set, because they capture the popper state
    // that belongs to it.
    auto content = vovud_ui::DrawerContent::create(app);
    // The callbacks capture this state and not the content entity. The body is stored in the
    // content's own props, so a strong handle to the content in there would keep it alive through
    // itself.
    const auto state = content.read(app).popper_state();
    content.update(app, [&](vovud_ui::DrawerContent& d, rizu::Context<vovud_ui::DrawerContent>&) {
        d.props().size = 2;
        d.props().header = std::make_shared<std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&,
                                                                           rizu::App&)>>(
            [](const headless::DrawerOptions& o, rizu::Window&, rizu::App& app) {
                return vovud_ui::drawer_top_section_style(settings_text_font(rizu::div()), o.size, app)
                    .child(text_of(Texts::drawer_title))
                    .into_any_element();
            });
        // The body reads the drawer entity each time it runs, so the button's label and its
        // disabled state follow the entity without the content being made again.
        d.props().body = std::make_shared<std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&,
                                                                         rizu::App&)>>(
            [drawer, prompts, toaster, state](const headless::DrawerOptions& o, rizu::Window&, rizu::App& app) {
                const PromptDrawer& d = drawer.read(app);
                // Typed text goes straight into the drawer entity. When the body is built again,
                // the default value is therefore the text typed so far and not the one the drawer
                // opened with.
                auto name = text_input_field(d.name, Texts::name_label, false,
                                             [drawer](rizu::App& app, rizu::SharedString text) {
                                                 set_drawer_name(app, drawer, std::move(text));
                                             });
                auto body_text = text_input_field(d.content, Texts::content_label, true,
                                                  [drawer](rizu::App& app, rizu::SharedString text) {
                                                      set_drawer_content(app, drawer, std::move(text));
                                                  });
                // New and edit share this one button: the drawer's kind picks "create" or "save".
                // While is_saving is set the button is disabled, so a second click can't start the
                // same save again.
                auto confirm = on_click(
                    std::move(vovud_ui::Button())
                        .label(text_of(d.kind == PromptDrawer::Kind::New ? Texts::create : Texts::save))
                        .disabled(d.is_saving),
                    [drawer, prompts, toaster](const rizu::ClickEvent&, rizu::Window&, rizu::App& app) {
                        // The drawer is not closed here, since the outcome isn't known yet; the
                        // observer below does that. The task is detached because no one here holds
                        // on to it.
                        confirm_prompt_drawer(app, drawer, prompts, toaster).detach();
                    });
                return settings_text_font(rizu::div())
                    .flex()
                    .flex_col()
                    .child(vovud_ui::drawer_content_section_style(rizu::div(), o.size, app)
                               .child(form_entry(Texts::name_label, std::move(name), o.size, app))
                               .child(form_entry(Texts::content_label, std::move(body_text), o.size, app)))
                    .child(vovud_ui::drawer_actions_section_style(rizu::div(), o.size, app)
                               .child(cancel_button(state).into_any_element())
                               .child(std::move(confirm).into_any_element()))
                    .into_any_element();
            });
    });
    // The drawer's own state decides when it closes.
    auto weak_content = content.downgrade();
    // Runs when the drawer entity changes. With is_open still true, as after a failed save, it
    // stays and waits; once is_open is false it dismisses the overlay and ends by answering false.
    app.observe(drawer.entity_id(), [drawer, weak_content, state](rizu::App& app) {
           // Checked first: if the overlay was closed some other way there is nothing left to
           // dismiss, so the observer ends.
           if (!weak_content.upgrade())
               return false;
           if (drawer.read(app).is_open)
               return true;
           dismiss_overlay(state, app);
           return false;
       }).detach();
    // An optional only because the popper's content callback expects one; this function has a
    // drawer to return on each call.
    return content;
}

// Asks before deleting. The dialog carries the prompt's key and not its row number, so the right
// prompt is deleted even if the rows shift while the question is open.
std::optional<Entity<vovud_ui::DialogContent>> open_delete_dialog(std::int64_t key, PromptList prompts,
                                                                  Entity<xtoaster::Toaster> toaster, rizu::App& app)
{
    auto content = vovud_ui::DialogContent::create(app);
    const auto state = content.read(app).popper_state();
    content.update(app, [&](vovud_ui::DialogContent& d, rizu::Context<vovud_ui::DialogContent>&) {
        // The chat window's confirmations are as wide; with no width the dialog collapses to a strip.
        d.props().center_width = rizu::DefiniteLength(rizu::Pixels(400));
        // The popper state and the key are captured by value, because this callback runs after
        // open_delete_dialog has returned.
        d.props().children = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
            [key, prompts, toaster, state](rizu::Window&, rizu::App& app) {
                // Unlike the drawer, the dialog has no saving state and no observer: its button
                // both closes it and starts the work.
                auto remove = on_click(std::move(vovud_ui::Button())
                                           .color_variant(theme::ColorVariant::Danger)
                                           .label(text_of(Texts::delete_)),
                                       [key, prompts, toaster, state](const rizu::ClickEvent&, rizu::Window&,
                                                                      rizu::App& app) {
                                           // Closes at once and does not wait for the deletion.
                                           // The toaster goes along with the task, since the
                                           // dialog is no longer there to show an outcome.
                                           dismiss_overlay(state, app);
                                           confirm_delete_prompt(app, key, prompts, toaster).detach();
                                       });
                return settings_text_font(rizu::div())
                    .debug_selector("DeletePromptDialog")
                    .flex()
                    .flex_col()
                    .child(vovud_ui::dialog_top_section(rizu::div(), app)
                               .debug_selector("DeletePromptTitle")
                               .child(text_of(Texts::delete_title)))
                    .child(vovud_ui::dialog_section(rizu::div(), app)
                               .debug_selector("DeletePromptQuestion")
                               .child(text_of(Texts::delete_question)))
                    .child(rizu::div()
                               .flex()
                               .flex_row()
                               .justify_end()
                               .gap(rizu::DefiniteLength(px(theme::Theme::global(app).space[1])))
                               .child(rizu::div()
                                          .debug_selector("DeletePromptCancel")
                                          .child(cancel_button(state).into_any_element()))
                               .child(rizu::div()
                                          .debug_selector("DeletePromptConfirm")
                                          .child(std::move(remove).into_any_element())))
                    .into_any_element();
            });
    });
    return content;
}

// Fills the row's last cell with Edit and Delete, each inside its own popper root. The ids are
// built from the prompt's key: key 7 gives "Edit-7", "Delete-7", "EditDrawer-7" and
// "DeleteDialog-7". Ids built from the row number would pass to another prompt when a search
// changes the rows.
rizu::AnyElement actions_cell(rizu::Div cell, std::int64_t key, const PromptList& prompts,
                              const Entity<xtoaster::Toaster>& toaster)
{
    auto edit = with_tooltip(std::move(vovud_ui::Button())
                                 .variant(vovud_ui::ButtonVariant::Ghost)
                                 .size(1)
                                 .child_svg(tabler_icons::tabler_icon(tabler_icons::TablerIcon::Pencil)
                                                .size(rizu::Length(px(16)))),
                             text_of(Texts::edit));
    // Set on the button that with_tooltip gives back, since the button went through that call by
    // value.
    edit.base_mut().element_id = rizu::ElementId(rizu::SharedString("Edit-" + std::to_string(key)));
    auto remove = with_tooltip(std::move(vovud_ui::Button())
                                   .variant(vovud_ui::ButtonVariant::Ghost)
                                   .size(1)
                                   .color_variant(theme::ColorVariant::Danger)
                                   .child_svg(tabler_icons::tabler_icon(tabler_icons::TablerIcon::Trash)
                                                  .size(rizu::Length(px(16)))),
                               text_of(Texts::delete_));
    remove.base_mut().element_id = rizu::ElementId(rizu::SharedString("Delete-" + std::to_string(key)));
    // The drawer entity is made inside the content callback, so drawing a row creates none. The
    // key picks the prompt that open_edit_prompt_drawer loads into it.
    auto edit_root =
        vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer()
            .id(rizu::ElementId(rizu::SharedString("EditDrawer-" + std::to_string(key))))
            .child(std::move(edit).into_any_element())
            .content([key, prompts, toaster](rizu::Window&, rizu::App& app) {
                return open_prompt_drawer(open_edit_prompt_drawer(app, prompts, key), prompts, toaster, app);
            });
    // Deleting needs no drawer entity: the key alone is enough for the dialog and for the
    // statement it starts.
    auto delete_root =
        vovud_ui::PopperRoot<vovud_ui::DialogContent>::center()
            .id(rizu::ElementId(rizu::SharedString("DeleteDialog-" + std::to_string(key))))
            .child(std::move(remove).into_any_element())
            .content([key, prompts, toaster](rizu::Window&, rizu::App& app) {
                return open_delete_dialog(key, prompts, toaster, app);
            });
    // Builds on the div that the grid passed in, so whatever the grid has set on the cell is kept.
    return std::move(cell)
        .flex()
        .flex_row()
        .items_center()
        .gap(rizu::DefiniteLength(px(4)))
        .child(std::move(edit_root).into_any_element())
        .child(rizu::div()
                   .debug_selector("DeletePrompt-" + std::to_string(key))
                   .child(std::move(delete_root).into_any_element()))
        .into_any_element();
}

// Sets up the grid with callbacks that read the store when they are called. The grid holds no copy
// of the rows, so a changed list or search shows at the next redraw.
rizu::AnyElement prompts_grid(const Entity<PromptStore>& store, const PromptList& prompts,
                              const Entity<xtoaster::Toaster>& toaster)
{
    vovud_ui::DataGrid kit_grid(rizu::ElementId("PromptsGrid"));
    // The callbacks belong to the inner headless grid, while the kit's wrapper around it is what
    // goes into the element tree at the end.
    auto& grid = kit_grid.inner();
    // Translates the section's own column descriptions into the grid's type, field by field. A
    // field added to prompt_columns has to be copied here too before the grid sees it.
    grid.columns = std::make_shared<const std::function<std::vector<headless::Column>(rizu::App&)>>([](rizu::App&) {
        std::vector<headless::Column> columns;
        for (const auto& c : prompt_columns()) {
            headless::Column column;
            column.id = c.id;
            column.name = c.name;
            column.default_width = c.default_width;
            // Only Index has a counterpart of its own; any other column type becomes a Value
            // column.
            column.column_type =
                c.column_type == ColumnType::Index ? headless::ColumnType::Index : headless::ColumnType::Value;
            column.is_resizable = c.is_resizable;
            column.is_pinned = c.is_pinned;
            columns.push_back(std::move(column));
        }
        return columns;
    });
    // Counts the same rows that render_cell reads, so the row numbers the grid asks for match the
    // store.
    grid.row_count = std::make_shared<const std::function<std::size_t(rizu::App&)>>(
        [store](rizu::App& app) { return store.read(app).rows.size(); });
    // Draws one cell. An empty optional means that there is nothing to draw at that position.
    grid.render_cell = std::make_shared<const std::function<std::optional<rizu::AnyElement>(
        rizu::Div, std::size_t, const headless::ColumnRenderer&, rizu::Window&, rizu::App&)>>(
        [store, prompts, toaster](rizu::Div cell, std::size_t row_ix, const headless::ColumnRenderer& column, rizu::Window&,
                rizu::App& app) -> std::optional<rizu::AnyElement> {
            const auto& rows = store.read(app).rows;
            // prompt_cell decides what belongs at this row and column, and for an Actions cell it
            // also gives the prompt's key.
            const PromptCell shown = prompt_cell(rows, row_ix, column.column.ix);
            switch (shown.kind) {
            case PromptCell::Kind::Empty: return std::nullopt;
            case PromptCell::Kind::Actions: return actions_cell(std::move(cell), shown.key, prompts, toaster);
            case PromptCell::Kind::Index:
                // The index cell gets no text from the store; data_grid_cell receives the row
                // number and an empty value.
                return vovud_ui::data_grid_cell(std::move(cell), row_ix, column.column, std::nullopt, app);
            // The row and column are used as plain subscripts, so prompt_cell must answer Data
            // only for positions that exist. The order of prompt_columns must also match the order
            // of a row's cells.
            case PromptCell::Kind::Data:
                return vovud_ui::data_grid_cell(std::move(cell), row_ix, column.column,
                                                rows[row_ix].cells[column.column.ix], app);
            }
            // Reached only if kind holds a value outside the four cases above.
            return std::nullopt;
        });
    // A fixed height of 32 rem, 512 px when a rem is 16 px, that flex layout may neither grow nor
    // shrink. The grid thus keeps its size however many rows there are.
    return rizu::div()
        .flex_none()
        .w_full()
        .h(rizu::Length(rizu::rems(32)))
        .child(std::move(kit_grid).into_any_element())
        .into_any_element();
}

// Hands the text to the renderer on input. The store then changes, and the observer set up in
// section_renderer asks for the redraw.
rizu::AnyElement search_field(const Entity<PromptsSectionRenderer>& renderer)
{
    vovud_ui::TextField field(rizu::ElementId("PromptSearch"));
    (void)std::move(field.input())
        .placeholder(text_of(Texts::search_placeholder))
        .on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
            [renderer](headless::TextInputRenderer& input, rizu::App& app) {
                set_search_text(app, renderer, rizu::SharedString(input.text().to_string()));
            }));
    return rizu::div().w(rizu::Length(rizu::rems(12))).child(std::move(field).into_any_element()).into_any_element();
}

// Draws one frame of the tab: fetch the lasting renderer, stop early if it has no store, then
// build the heading, the controls and the grid around that store.
rizu::AnyElement render_section(const Entity<AppState>& app_state, const Entity<xtoaster::Toaster>& toaster,
                                float vertical_inset, rizu::Window& window, rizu::App& app)
{
    const auto& state = app_state.read(app);
    auto renderer = section_renderer(state.prompts, window, app);
    const auto& r = renderer.read(app);
    XLOG_DEBUG(renderer_target, "prompt_store_entity.is_none={}", !r.prompt_store_entity.has_value());
    // Has to come before the grid is built, because the optional store is dereferenced there
    // without another check.
    if (!r.prompt_store_entity) {
        XLOG_DEBUG(renderer_target, "returning, empty div");
        return rizu::div().into_any_element();
    }
    const SettingsColors c = settings_colors(app);
    // The same drawer as for editing, but filled by open_new_prompt_drawer, which takes no key. It
    // too is made only when the popper asks for its content.
    auto new_prompt_root =
        vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer()
            .child(with_tooltip(std::move(vovud_ui::Button())
                                    .variant(vovud_ui::ButtonVariant::Ghost)
                                    .child_svg(tabler_icons::tabler_icon(tabler_icons::TablerIcon::SquareRoundedPlus)
                                                   .size(rizu::Length(px(20)))),
                                text_of(Texts::new_prompt))
                       .into_any_element())
            .content([prompts = state.prompts, toaster](rizu::Window&, rizu::App& app) {
                return open_prompt_drawer(open_new_prompt_drawer(app), prompts, toaster, app);
            });
    auto group = group_container(Texts::heading, c, app);
    // Overrides whatever bottom border the shared group style has, for this tab only;
    // group_container itself stays as it is for its other callers.
    group.style().border_widths.bottom = rizu::AbsoluteLength(px(0));
    // The section itself scrolls, while the grid inside it has its own fixed height.
    return section_container(rizu::ElementId("PromptsSection"), vertical_inset, app)
        .child(std::move(group)
                   .child(bordered_row(c).child(settings_text_font(rizu::div())
                                                    .text_size(rizu::AbsoluteLength(px(14)))
                                                    .text_color(c.muted)
                                                    .child(text_of(Texts::description))))
                   .child(rizu::div()
                              .flex()
                              .flex_row()
                              .items_center()
                              .justify_between()
                              .w_full()
                              .child(std::move(new_prompt_root).into_any_element())
                              .child(search_field(renderer)))
                   .child(prompts_grid(*r.prompt_store_entity, state.prompts, toaster)))
        .into_any_element();
}

} // namespace prompts_element_ops

using namespace prompts_element_ops;

// Wraps the drawing in a component, because render_section needs the window to reach its kept
// state. The entities move into the callback, and nothing is read from them until it runs.
rizu::AnyElement prompts_section_element(rizu::Entity<AppState> app_state, rizu::Entity<xtoaster::Toaster> toaster,
                                         float vertical_inset)
{
    return rizu::AnyElement::from(headless::ComponentElement(
        prompts_section_type_name, [app_state = std::move(app_state), toaster = std::move(toaster),
                            vertical_inset](rizu::Window& window, rizu::App& app) {
            return render_section(app_state, toaster, vertical_inset, window, app);
        }));
}

} // namespace vovud_ai_chat::settings_window
