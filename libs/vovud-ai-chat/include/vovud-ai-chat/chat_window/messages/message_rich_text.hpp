#pragma once

// What the message views draw a message's content from: its markdown, built
// once per change of its content, and the rich text state a view keeps, which
// follows the message entity so a streaming reply is parsed once per update.
// Main thread.

#include <optional>
#include <string>
#include <string_view>

#include "rizu/app.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/message.hpp"

namespace headless::rich_text {
class RichTextRenderer;
}
namespace rizu {
class Window;
}

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

// The markdown a message shows, copies, speaks and counts; none without
// content.
std::optional<rizu::SharedString> message_markdown(const xmodels::Message& message);

// The markdown as the views' debug log lines show it.
std::string debug_markdown(const std::optional<rizu::SharedString>& markdown);

// The rich text state of the view being built for `message` (kept in the
// window's element state under the current element id); `target` is the
// view's log target.
rizu::Entity<headless::rich_text::RichTextRenderer> message_rich_text_state(
    const rizu::Entity<xmodels::Message>& message, std::string_view target, rizu::Window& window, rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
