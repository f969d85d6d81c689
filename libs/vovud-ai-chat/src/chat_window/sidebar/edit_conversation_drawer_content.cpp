/*
 * Builds the drawer for renaming a conversation. Opening it dismisses the context menu, copies the
 * current name into a shared pending value and creates a drawer whose header and body are drawn by
 * callbacks. The text field writes to the pending value and Save passes it to rename_conversation;
 * until then the edit touches nothing in the window state.
 */
#include "vovud-ai-chat/chat_window/sidebar/edit_conversation_drawer_content.hpp"

#include <memory>
#include <optional>

#include "../shared/overlay_parts.hpp"
#include "headless/components/text_input/text_input_renderer.hpp"
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation {

namespace rename_drawer_detail {

using rizu::App;
using rizu::Entity;
using rizu::SharedString;
using rizu::Window;
// The name as typed, shared by the field and Save while the drawer is open;
// none until edited when the conversation had no name.
using PendingName = std::shared_ptr<std::optional<SharedString>>;

// Draws the form from the pending name rather than from the stored one, so a redraw while the
// drawer is open does not bring back the old text.
rizu::AnyElement rename_body(const headless::DrawerOptions& options, App& app,
                             const Entity<headless::PopperContentRenderer>& dismiss, const PendingName& pending,
                             const Entity<xmodels::AIChatWindowState>& window_state, std::int64_t conversation_id)
{
    vovud_ui::TextField field(rizu::ElementId("EditConversationName"));
    (void)std::move(field.input()).placeholder(SharedString::from_static("Name"));
    // With no pending name the field gets no default and shows its placeholder.
    if (*pending)
        (void)std::move(field.input()).default_value(**pending);
    (void)std::move(field.input())
        .on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, App&)>>(
            [pending](headless::TextInputRenderer& input, App&) { *pending = SharedString(input.text_string()); }));

    auto save = vovud_ui::Button().label(SharedString::from_static("Save")).color_variant(theme::ColorVariant::Primary);
    save.base_mut().debug_selector = "EditConversationSave";
    // The pointer is captured, not the name, so the click sees the latest text. An unnamed
    // conversation left untouched passes none, while a name such as "Trip" that the user clears
    // passes an empty string, which is a different value.
    add_button_click(save, [dismiss, pending, window_state, conversation_id](const rizu::ClickEvent&, Window&, App& app) {
        headless::emit_dismiss_event(dismiss, app);
        ai_chat_sidebar::rename_conversation(app, window_state, conversation_id, *pending);
    });

    return vovud_ui::drawer_content_section_style(rizu::div(), options.size, app)
        .debug_selector("EditConversationDrawer")
        .child(vovud_ui::drawer_form_entry_style(rizu::div(), options.size, app)
                   .child(vovud_ui::form_label_style(rizu::div(), app).child(SharedString::from_static("Name")))
                   .child(rizu::div().debug_selector("EditConversationNameField").child(std::move(field).into_any_element())))
        .child(vovud_ui::drawer_actions_section_style(rizu::div(), options.size, app)
                   .child(cancel_button(dismiss).into_any_element())
                   .child(std::move(save).into_any_element()))
        .into_any_element();
}

} // namespace rename_drawer_detail

rizu::Entity<vovud_ui::DrawerContent> edit_conversation_drawer_content(
    const rizu::Entity<headless::PopperContentRenderer>& menu,
    const rizu::Entity<xmodels::AIChatWindowState>& window_state, std::int64_t conversation_id, rizu::App& app)
{
    using namespace rename_drawer_detail;
    // The menu is dismissed before the drawer is created; this handle is the menu's and must not
    // be confused with the drawer's own dismiss handle below.
    headless::emit_dismiss_event(menu, app);
    // Each call makes a new pending value, so text left in a cancelled drawer is not carried over
    // to the next one. It is shared because the field and Save are rebuilt on each draw and must
    // still meet on the same value.
    auto pending = std::make_shared<std::optional<SharedString>>();
    // Finds the starting name by id. If the conversation is no longer in the list, pending stays
    // none and the drawer opens with an empty field.
    for (const auto& handle : window_state.read(app).conversation_preview_vec_entity.read(app)) {
        const auto& preview = handle.read(app);
        if (preview.id == conversation_id) {
            *pending = preview.name;
            break;
        }
    }
    auto drawer = vovud_ui::DrawerContent::create(app);
    drawer.update(app, [&](vovud_ui::DrawerContent& d, rizu::Context<vovud_ui::DrawerContent>&) {
        auto dismiss = d.popper_state()->renderer();
        // The header gets the dismiss handle but not the pending name, so its close button leaves
        // without saving.
        d.props().header = std::make_shared<std::function<rizu::AnyElement(const headless::DrawerOptions&, Window&, App&)>>(
            [dismiss](const headless::DrawerOptions& o, Window&, App& app) {
                return drawer_header(SharedString::from_static("Conversation"), close_button(dismiss), o.size, app);
            });
        // This callback keeps a reference to pending, so the typed text lives as long as the
        // drawer's body can be drawn.
        d.props().body = std::make_shared<std::function<rizu::AnyElement(const headless::DrawerOptions&, Window&, App&)>>(
            [dismiss, pending, window_state, conversation_id](const headless::DrawerOptions& o, Window&, App& app) {
                return rename_body(o, app, dismiss, pending, window_state, conversation_id);
            });
    });
    return drawer;
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation
