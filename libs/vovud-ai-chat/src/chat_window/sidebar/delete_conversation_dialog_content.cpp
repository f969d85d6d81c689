/*
 * Builds the dialog that asks before a conversation is deleted. The entry function creates the
 * dialog entity and gives it a callback that draws the body on demand. Both buttons close the
 * dialog through its own popper renderer, and only the confirm button goes on to
 * confirm_delete_conversation with the captured id.
 */
#include "vovud-ai-chat/chat_window/sidebar/delete_conversation_dialog_content.hpp"

#include "../shared/overlay_parts.hpp"
#include "kit-common/kit.hpp"
#include "rizu/div.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation {

namespace delete_dialog_detail {

using rizu::App;
using rizu::Entity;
using rizu::Window;

// Runs when the dialog draws its children, so the buttons are built anew each time and hold no
// state beyond the captured handles and id.
rizu::AnyElement body(App& app, const Entity<headless::PopperContentRenderer>& dismiss,
                      const Entity<xmodels::AIChatWindowState>& window_state, std::int64_t conversation_id)
{
    vovud_ui::Button confirm;
    (void)std::move(confirm).label(rizu::SharedString::from_static("Delete")).color_variant(theme::ColorVariant::Danger);
    confirm.base_mut().debug_selector = "DeleteConversationConfirm";
    add_button_click(confirm, [dismiss, window_state, conversation_id](const rizu::ClickEvent&, Window&, App& app) {
        // The dismiss event goes out before the deletion, so closing does not wait for the change
        // to the conversation list.
        headless::emit_dismiss_event(dismiss, app);
        ai_chat_sidebar::confirm_delete_conversation(app, window_state, conversation_id);
    });

    rizu::Div actions = rizu::div().flex().flex_row().justify_end();
    kit_common::set_gap(actions.style(), kit_common::space(theme::Theme::global(app), 2));
    // Cancel receives nothing but the dismiss handle, so it has no way to reach the conversation.
    return rizu::div()
        .flex()
        .flex_col()
        .child(vovud_ui::dialog_top_section(rizu::div(), app)
                   .child(rizu::SharedString::from_static("Delete conversation")))
        .child(vovud_ui::dialog_section(rizu::div(), app)
                   .child(rizu::SharedString::from_static("Are you sure you want to delete the conversation?")))
        .child(std::move(actions)
                   .child(cancel_button(dismiss).into_any_element())
                   .child(std::move(confirm).into_any_element()))
        .into_any_element();
}

} // namespace delete_dialog_detail

rizu::Entity<vovud_ui::DialogContent> delete_conversation_dialog_content(
    std::int64_t conversation_id, const rizu::Entity<xmodels::AIChatWindowState>& window_state, rizu::App& app)
{
    auto dialog = vovud_ui::DialogContent::create(app);
    dialog.update(app, [&](vovud_ui::DialogContent& d, rizu::Context<vovud_ui::DialogContent>&) {
        // The dismiss handle belongs to the dialog itself, so the entity has to be created first
        // and its content filled in through update.
        auto dismiss = d.popper_state()->renderer();
        d.props().center_width = rizu::DefiniteLength(rizu::Pixels(400));
        // The callback outlives this function, so it captures the handles and the id by value; a
        // reference to the parameters would dangle by the time the body is drawn.
        d.props().children = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
            [dismiss, window_state, conversation_id](rizu::Window&, rizu::App& app) {
                return delete_dialog_detail::body(app, dismiss, window_state, conversation_id);
            });
    });
    return dialog;
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation
