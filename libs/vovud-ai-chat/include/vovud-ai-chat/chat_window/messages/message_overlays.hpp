#pragma once

// The dialogs and drawers that the thread columns and the message action bar
// open: the delete confirmations of a thread and of a message, the
// edit-message drawer and the bookmarks drawer. Each builder makes a new
// content entity every time its trigger is pressed. Main thread.

#include <cstdint>
#include <functional>

#include "rizu/app_core.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ui {
class DialogContent;
class DrawerContent;
} // namespace vovud_ui

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

// A 400-pixel dialog with a title, a text and "Cancel" and "Delete";
// "Delete" runs `confirm`, then the dialog closes.
rizu::Entity<vovud_ui::DialogContent> delete_confirmation(rizu::SharedString title, rizu::SharedString text,
                                                          std::function<void(rizu::App&)> confirm, rizu::App& app);

// "Delete thread": the thread leaves the open conversation, its rows and
// files follow in the background.
rizu::Entity<vovud_ui::DialogContent> delete_thread_dialog(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                           std::int64_t thread_id, rizu::App& app);
// "Delete message": the message leaves its column, its row and files follow.
rizu::Entity<vovud_ui::DialogContent> delete_message_dialog(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                            std::int64_t thread_id, std::int64_t message_id,
                                                            rizu::App& app);

// "Message": the message's text parts in text areas, its files and links
// shown; "Save" puts the edited content on the message and its row.
rizu::Entity<vovud_ui::DrawerContent> edit_message_drawer(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                          std::int64_t thread_id, std::int64_t message_id,
                                                          rizu::App& app);

// "Bookmarked messages": a card per bookmark, newest first, with copy and
// "Delete bookmark".
rizu::Entity<vovud_ui::DrawerContent> bookmarks_drawer(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                                       rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
