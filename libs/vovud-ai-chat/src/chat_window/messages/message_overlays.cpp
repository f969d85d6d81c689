/*
 * Builds the dialogs and drawers that open from messages and threads: delete confirmations, the
 * message editor and the list of bookmarks. Each function creates a content entity, fills in its
 * props inside update and returns it for a popper to show. The props hold callbacks that build the
 * elements later, so whatever they need is captured by value or through shared pointers. The
 * popper's renderer is captured as well, because closing an overlay means emitting a dismiss event
 * on it. Changes to messages and threads go through the store operations, not through the
 * overlays' own state.
 */
#include "vovud-ai-chat/chat_window/messages/message_overlays.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../shared/overlay_parts.hpp"
#include "headless/components/popper/popper_content.hpp"
#include "kit-common/rich_text.hpp"
#include "rizu-image/img.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/messages/message_actions.hpp"
#include "vovud-ai-chat/chat_window/messages/message_rich_text.hpp"
#include "vovud-ai-chat/chat_window/messages/message_views.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"
#include "vovud-ui/components/text_area/text_area.hpp"
#include "xlog/log.hpp"
#include "xstd/encoding.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

namespace overlays_detail {

using headless::PopperContentRenderer;
using tabler_icons::TablerIcon;
using OverlayClick = std::function<void(rizu::Window&, rizu::App&)>;

constexpr std::string_view delete_thread_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::thread_list_section::actions_section::xcomponents::"
    "delete_thread_dialog";
constexpr std::string_view delete_message_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::message_list_section::xcomponents::actions_section::xcomponents::"
    "delete_message_dialog";

// Adapts a handler that has no use for the click event to the listener type that add_button_click
// expects. The button is changed in place, so this has to come before it is moved into the tree.
void overlay_click(vovud_ui::Button& button, OverlayClick click)
{
    add_button_click(button, [click = std::move(click)](const rizu::ClickEvent&, rizu::Window& w, rizu::App& a) {
        click(w, a);
    });
}

// Falls back to a fixed colour when the app has no theme set.
rizu::Hsla overlay_border(rizu::App& app)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->border();
    return rizu::hsla_from_u32(0xd9d9e0ff);
}

// Steps count from 1, so step 2 reads space[1] and step 0 is not valid. Without a theme the
// default scale at factor 1.0 supplies the value.
float overlay_space(rizu::App& app, std::size_t step)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->space[step - 1];
    return theme::space_scale(1.0f)[step - 1];
}

// The frame of an attached file: a PNG or JPG shows its picture.
rizu::AnyElement overlay_file_frame(const ai::File& file, rizu::App& app)
{
    const auto* t = app.try_global<theme::Theme>();
    // These are direct array indexes, unlike the steps of overlay_space: index 5 is what that
    // function calls step 6, and index 3 is step 4. Without a theme the radius is 16 pixels.
    const float radius = t ? t->space[t->variant == theme::ThemeVariant::BriselUI ? 5 : 3] : 16.0f;
    // The size is pinned to a square of 8 rem by equal minimum-effort limits: width, height and
    // their maxima all agree, so a large picture cannot stretch the drawer. Hidden overflow cuts
    // what would stick out. A file that is neither PNG nor JPG leaves the bordered frame empty.
    auto frame = rizu::div()
                     .border_1()
                     .border_color(overlay_border(app))
                     .overflow_hidden()
                     .max_w(rizu::Length(rizu::rems(8)))
                     .max_h(rizu::Length(rizu::rems(8)))
                     .w(rizu::Length(rizu::rems(8)))
                     .h(rizu::Length(rizu::rems(8)))
                     .rounded(rizu::AbsoluteLength(rizu::Pixels(radius)));
    // The same picture the message shows: one held copy, within the files
    // folder's limits.
    if (file.file_type == ai::FileType::Png || file.file_type == ai::FileType::Jpg)
        std::move(frame).child(
            rizu_image::img(kit_common::resolve_image_source("file://" + xstd::percent_encode(file.path.view(), "/:")))
                .size_full()
                .into_any_element());
    return std::move(frame).into_any_element();
}

} // namespace overlays_detail

using namespace overlays_detail;

// Shared by both delete dialogs, which differ in texts and in the action passed as confirm. The
// action runs only from the Delete button; Cancel is given the renderer alone and never sees it.
rizu::Entity<vovud_ui::DialogContent> delete_confirmation(rizu::SharedString title, rizu::SharedString text,
                                                          std::function<void(rizu::App&)> confirm, rizu::App& app)
{
    auto dialog = vovud_ui::DialogContent::create(app);
    dialog.update(app, [&](vovud_ui::DialogContent& d, rizu::Context<vovud_ui::DialogContent>&) {
        // Taken out of the dialog here, while it is open for update, so that the button handlers
        // can dismiss the popper later without holding the dialog itself.
        const auto renderer = d.popper_state()->renderer();
        d.props().center_width = rizu::DefiniteLength(rizu::Pixels(400));
        // This callback may run many times, once for each time the content is built. It therefore
        // copies title, text and confirm into the elements and handlers it makes; moving them out
        // would leave the next build with empty values.
        d.props().children = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
            [renderer, title, text, confirm = std::move(confirm)](rizu::Window&, rizu::App& app) {
                auto remove = vovud_ui::Button()
                                  .label(rizu::SharedString::from_static("Delete"))
                                  .color_variant(theme::ColorVariant::Danger)
                                  .tab_index(0);
                // Confirm is copied into the handler, for the reason above.
                overlay_click(remove, [renderer, confirm](rizu::Window&, rizu::App& app) {
                    // The action runs first and the dismiss event follows, whatever the action
                    // did, as confirm returns nothing that could be checked.
                    confirm(app);
                    headless::emit_dismiss_event(renderer, app);
                });
                return rizu::div()
                    .flex()
                    .flex_col()
                    .child(vovud_ui::dialog_top_section(rizu::div(), app).child(title))
                    .child(vovud_ui::dialog_section(rizu::div(), app).child(text))
                    .child(rizu::div()
                               .flex()
                               .flex_row()
                               .justify_end()
                               .gap(rizu::DefiniteLength(rizu::Pixels(overlay_space(app, 2))))
                               .child(cancel_button(renderer, vovud_ui::ButtonVariant::Soft).into_any_element())
                               .child(std::move(remove).into_any_element()))
                    .into_any_element();
            });
    });
    return dialog;
}

// Only builds the dialog. The thread id is fixed at this point, so a later change of the selected
// thread does not alter which one is deleted.
rizu::Entity<vovud_ui::DialogContent> delete_thread_dialog(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                           std::int64_t thread_id, rizu::App& app)
{
    return delete_confirmation(
        rizu::SharedString::from_static("Delete thread"),
        rizu::SharedString::from_static("Are you sure you want to delete the thread?"),
        [state, thread_id](rizu::App& app) {
            XLOG_DEBUG(delete_thread_target, "thread_id={}", thread_id);
            xmodels::thread::delete_thread(app, state, thread_id);
        },
        app);
}

// Works like delete_thread_dialog, but needs both ids, since delete_message finds a message by its
// thread and its own id.
rizu::Entity<vovud_ui::DialogContent> delete_message_dialog(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                            std::int64_t thread_id, std::int64_t message_id,
                                                            rizu::App& app)
{
    return delete_confirmation(
        rizu::SharedString::from_static("Delete message"),
        rizu::SharedString::from_static("Are you sure you want to delete the message?"),
        [state, thread_id, message_id](rizu::App& app) {
            XLOG_DEBUG(delete_message_target, "message_id={}", message_id);
            xmodels::message::delete_message(app, state, thread_id, message_id);
        },
        app);
}

// Opens an editor on a copy of the message's parts. Typed text is gathered in a separate map and
// reaches the message when Save is pressed; Cancel or closing the drawer leaves the message as it
// is.
rizu::Entity<vovud_ui::DrawerContent> edit_message_drawer(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                          std::int64_t thread_id, std::int64_t message_id,
                                                          rizu::App& app)
{
    constexpr std::uint8_t size = 4;
    // The message may be gone by now. The drawer is then built with an empty list of parts, and a
    // save returns false as long as the message cannot be found.
    auto found = xmodels::find_message(app, state.read(app), thread_id, message_id);
    // A const list held by a shared pointer: the body callback and the save handler use the same
    // one, so the positions used as keys in the map keep matching the parts while the drawer is
    // open.
    auto parts =
        std::make_shared<const std::vector<ai::Part>>(edited_parts(found ? found->read(app).content : std::nullopt));
    // The texts as typed, by part position; a save reads them.
    auto texts = std::make_shared<std::map<std::size_t, std::string>>();
    // Fills the map with the present text of each text part, so a part that the user never touches
    // is saved with its old text. For [text "a", file, text "b"] the map starts as {0: "a", 2:
    // "b"}; position 1 has no entry.
    for (std::size_t i = 0; i < parts->size(); ++i)
        if (const auto* text = std::get_if<ai::TextPart>(&(*parts)[i]))
            (*texts)[i] = std::string(text->text.view());

    auto drawer = vovud_ui::DrawerContent::create(app);
    drawer.update(app, [&](vovud_ui::DrawerContent& d, rizu::Context<vovud_ui::DrawerContent>&) {
        const auto renderer = d.popper_state()->renderer();
        d.props().size = size;
        d.props().header = std::make_shared<
            std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&, rizu::App&)>>(
            [renderer](const headless::DrawerOptions& o, rizu::Window&, rizu::App& app) {
                return drawer_header(rizu::SharedString::from_static("Message"), close_button(renderer), o.size, app);
            });
        // Runs again whenever the body is built, so nothing typed may live in here. That is why
        // the texts sit in a shared map outside the callback.
        d.props().body = std::make_shared<
            std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&, rizu::App&)>>(
            [renderer, parts, texts, state, thread_id, message_id](const headless::DrawerOptions& o, rizu::Window&,
                                                                    rizu::App& app) {
                auto section = vovud_ui::drawer_content_section_style(rizu::div(), o.size, app).flex().flex_col();
                for (std::size_t i = 0; i < parts->size(); ++i) {
                    const ai::Part& part = (*parts)[i];
                    auto entry = vovud_ui::drawer_form_entry_style(rizu::div(), o.size, app);
                    if (const auto* text = std::get_if<ai::TextPart>(&part)) {
                        // The position is part of the id, which keeps the text areas of a message
                        // with several text parts apart.
                        vovud_ui::TextArea area(rizu::ElementId(rizu::SharedString::from_static("TextInputState"), i));
                        // The area starts from the stored text and reports each input to the map
                        // under its position. The part itself is const and is not changed by
                        // typing.
                        area.input()
                            .default_value(text->text)
                            .min_rows(3)
                            .on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
                                [texts, i](headless::TextInputRenderer& input, rizu::App&) {
                                    (*texts)[i] = input.text_string();
                                }));
                        std::move(entry)
                            .child(vovud_ui::form_label_style(rizu::div(), app).child(rizu::SharedString::from_static("Content")))
                            .child(std::move(area).into_any_element());
                    } else if (const auto* file = std::get_if<ai::File>(&part)) {
                        std::move(entry)
                            .child(vovud_ui::form_label_style(rizu::div(), app)
                                       .child(rizu::SharedString::from_static("Attached File")))
                            .child(overlay_file_frame(*file, app));
                    } else if (const auto* link = std::get_if<ai::Link>(&part)) {
                        std::move(entry)
                            .child(vovud_ui::form_label_style(rizu::div(), app).child(rizu::SharedString::from_static("Link")))
                            .child(rizu::div().text_size(rizu::AbsoluteLength(rizu::rems(0.875f))).child(link->url));
                    }
                    // Entries are added in the order of the parts, so the drawer reads in the same
                    // order as the message content.
                    std::move(section).child(std::move(entry));
                }
                auto save = vovud_ui::Button().label(rizu::SharedString::from_static("Save"))
                                .color_variant(theme::ColorVariant::Primary);
                // The map is read at the time of the click, so the save sees the latest input. The
                // drawer closes only if the save reports success; otherwise it stays open with the
                // typed text still there.
                overlay_click(save, [renderer, parts, texts, state, thread_id, message_id](rizu::Window&, rizu::App& app) {
                    if (save_edited_message(app, state, thread_id, message_id, *parts, *texts))
                        headless::emit_dismiss_event(renderer, app);
                });
                return rizu::div()
                    .flex()
                    .flex_col()
                    .child(std::move(section))
                    .child(vovud_ui::drawer_actions_section_style(rizu::div(), o.size, app)
                               .flex()
                               .flex_row()
                               .justify_end()
                               .gap(rizu::DefiniteLength(rizu::Pixels(overlay_space(app, 2))))
                               .child(cancel_button(renderer, vovud_ui::ButtonVariant::Soft).into_any_element())
                               .child(std::move(save).into_any_element()))
                    .into_any_element();
            });
    });
    return drawer;
}

// Lists the bookmarked messages with a copy and a remove button for each. Just the window state is
// captured, and the list is read inside the body callback, so a bookmark removed here is absent
// the next time the body is built.
rizu::Entity<vovud_ui::DrawerContent> bookmarks_drawer(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                       rizu::App& app)
{
    auto drawer = vovud_ui::DrawerContent::create(app);
    drawer.update(app, [&](vovud_ui::DrawerContent& d, rizu::Context<vovud_ui::DrawerContent>&) {
        const auto renderer = d.popper_state()->renderer();
        d.props().header = std::make_shared<
            std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&, rizu::App&)>>(
            [renderer](const headless::DrawerOptions& o, rizu::Window&, rizu::App& app) {
                return drawer_header(rizu::SharedString::from_static("Bookmarked messages"), close_button(renderer), o.size,
                                     app);
            });
        d.props().body = std::make_shared<
            std::function<rizu::AnyElement(const headless::DrawerOptions&, rizu::Window&, rizu::App&)>>(
            [state](const headless::DrawerOptions& o, rizu::Window&, rizu::App& app) {
                auto section = vovud_ui::drawer_content_section_style(rizu::div(), o.size, app)
                                   .flex()
                                   .flex_col()
                                   .px(rizu::rems(1))
                                   .gap(rizu::DefiniteLength(rizu::Pixels(overlay_space(app, 2))));
                // Held as a value of its own, so the loop does not lean on a reference into the
                // app while the same app is being used to build elements.
                const auto bookmarks = state.read(app).bookmark_message_vec_entity.read(app);
                for (const auto& entity : bookmarks) {
                    const xmodels::Message message = entity.read(app);
                    const auto markdown = message_markdown(message);
                    // A message without markdown still gets its row, but the copy button is
                    // disabled and, further down, receives no click handler.
                    auto copy = vovud_ui::Button().icon(TablerIcon::Copy).icon_only(true)
                                    .variant(vovud_ui::ButtonVariant::Ghost)
                                    .disabled(!markdown);
                    // Every row has a button called Copy, so the message id is added to keep the
                    // element ids distinct. The remove button follows the same scheme.
                    copy.base_mut().element_id = rizu::ElementId(rizu::SharedString::from_static("Copy"),
                                                                 static_cast<std::uint64_t>(message.id));
                    set_button_tooltip(copy, rizu::SharedString::from_static("Copy"));
                    if (markdown)
                        overlay_click(copy, [markdown](rizu::Window&, rizu::App& app) { copy_markdown(app, markdown); });
                    auto remove = vovud_ui::Button().icon(TablerIcon::Trash).icon_only(true)
                                      .variant(vovud_ui::ButtonVariant::Ghost);
                    remove.base_mut().element_id = rizu::ElementId(rizu::SharedString::from_static("DeleteBookmark"),
                                                                   static_cast<std::uint64_t>(message.id));
                    set_button_tooltip(remove, rizu::SharedString::from_static("Delete bookmark"));
                    // Only the two ids are taken from the message, which is a local of this loop
                    // turn and is gone when the click comes.
                    overlay_click(remove, [state, thread_id = message.thread_id, id = message.id](rizu::Window& w,
                                                                                             rizu::App& app) {
                        xmodels::message::delete_bookmarked_message(app, state, thread_id, id);
                        // Requests a new draw, so that the list is read again without the removed
                        // entry.
                        w.refresh();
                    });
                    // The clamp alone sets the height: a fixed one cut the third line
                    // of fonts taller than 1.5 rem.
                    auto text = rizu::div().overflow_hidden();
                    text.style().text.line_clamp = 3;
                    // Without markdown the text block stays empty and the row shows just its
                    // buttons.
                    if (markdown)
                        std::move(text).child(*markdown);
                    // The message id identifies the row, so a row keeps its identity when an entry
                    // above it is removed; a position in the list would shift.
                    std::move(section).child(rizu::div()
                                                 .id(rizu::ElementId(static_cast<std::uint64_t>(message.id)))
                                                 .debug_selector(fmt::format("bookmark-{}", message.id))
                                                 .flex()
                                                 .flex_col()
                                                 .p(rizu::rems(0.75f))
                                                 .gap(rizu::DefiniteLength(rizu::Pixels(overlay_space(app, 1))))
                                                 .border_1()
                                                 .border_color(overlay_border(app))
                                                 .overflow_hidden()
                                                 .rounded(rizu::AbsoluteLength(rizu::Pixels(overlay_space(app, 1))))
                                                 .child(std::move(text))
                                                 .child(rizu::div()
                                                            .flex()
                                                            .flex_row()
                                                            .gap(rizu::DefiniteLength(rizu::Pixels(overlay_space(app, 2))))
                                                            .child(std::move(copy).into_any_element())
                                                            .child(std::move(remove).into_any_element())));
                }
                return std::move(section).into_any_element();
            });
    });
    return drawer;
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
