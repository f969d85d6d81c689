#pragma once

#include <cstddef>
#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "rizu/app_core.hpp"
#include "rizu/platform.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

// The composer's attachments: up to three files picked in the platform's
// open dialog, kept by path in the composer's list. Files are judged by their
// first bytes, never by their names. Main thread.
namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input::attachment_section {

inline constexpr std::size_t max_files = 3;
// Only this much of each file is read, to learn its type.
inline constexpr std::size_t sniff_bytes = 1024;
inline constexpr std::string_view too_large_toast = "Please select files up to 32 MB";
// The file dialog's window title: the action and the program.
inline constexpr std::string_view attach_dialog_title = "Attach Files - Vovud AI Chat";

// The add button: opens the multi-file dialog and, once it answers, replaces
// the list with the accepted files (see xcompute_file_path_vec_entity).
void open_attachment_dialog(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                            std::source_location at = std::source_location::current());

// Awaits the dialog. Cancelled: nothing changes. More than three files: the
// toast "Please select 3 files only", nothing changes. Otherwise the files are
// read on a worker, and each file's first bytes decide: an image (PNG, JPEG),
// a PDF or UTF-8 text is kept, any other file, and anything that is not a
// regular file (a FIFO, a device), gets the toast "Please select supported
// files (jpg, png, pdf, plain text)", and a file over `max_attachment_bytes`
// the toast `too_large_toast`; then the list is replaced by the kept files,
// in order. A file that cannot be opened or read ends the task with its
// error and changes nothing. Nothing is copied here.
rizu::Task<xstd::Result<void>> xcompute_file_path_vec_entity(rizu::AsyncApp cx,
                                                             rizu::Task<rizu::PathsPromptResult> prompt,
                                                             rizu::Entity<xmodels::AIChatWindowState> state);

// The type the content shows, or none for an unsupported file.
std::optional<ai::FileType> sniff_file_type(std::span<const std::uint8_t> head);

// A chip's remove button, with the index the chip was drawn with. An index
// no longer in the list does nothing.
void remove_attachment(rizu::App& app, const xmodels::VecEntity<xmodels::AttachedFile>& list, std::size_t index);

// A chip's label: the path's file name, empty when it has none or it is not
// valid UTF-8.
std::string chip_label(std::string_view path);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input::attachment_section
