#pragma once

#include "ai/content.hpp"
#include "rizu/shared_string.hpp"
#include "vovud-ai-chat/model/message.hpp"

// Stored content as the markdown the message views render: text parts as
// paragraphs, image and PDF attachments as inline elements pointing at their
// files, web pages as links titled with the page's title. Names are
// HTML-escaped and paths percent-encoded, so a file name cannot add markup.
namespace vovud_ai_chat::xerod::content {

rizu::SharedString content_md(const ai::Content& content, xmodels::Role role);
rizu::SharedString link_content_md(const ai::Link& link);

} // namespace vovud_ai_chat::xerod::content
