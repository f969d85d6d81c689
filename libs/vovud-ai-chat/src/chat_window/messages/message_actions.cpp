/*
 * Holds the message logic behind the buttons and overlays, without drawing anything: which actions
 * a message offers, how its tokens are counted and how an edit is stored. For an edit,
 * edited_parts opens the content up into a list, the overlay collects typed text by position in
 * that list, and save_edited_message merges the two, updates the message in memory and then passes
 * the row to the database. The token encoder is shared by the process and is warmed up once in the
 * background.
 */
#include "vovud-ai-chat/chat_window/messages/message_actions.hpp"

#include <utility>

#include <fmt/format.h>

#include "bpe/encoder.hpp"
#include "rizu/clipboard.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/ordered_writes.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section {

namespace actions_detail {

using xmodels::AsyncStatus;

} // namespace actions_detail

using namespace actions_detail;

// The order of the list is the order on screen. A user message gets six buttons, an assistant
// message eight. For an assistant message that is awaiting and already has markdown, Copy and Stop
// are enabled while Speak, Tokens and Regenerate are not.
std::vector<ActionButton> message_action_buttons(xmodels::Role role, AsyncStatus status, bool has_markdown)
{
    const bool awaiting = status == AsyncStatus::Awaiting;
    std::vector<ActionButton> buttons = {
        {MessageAction::Copy, has_markdown},
        {MessageAction::Bookmark, true},
        {MessageAction::Edit, true},
        {MessageAction::Speak, has_markdown && !awaiting},
        {MessageAction::Tokens, has_markdown && !awaiting},
    };
    // Regenerate and Stop depend on the same flag with opposite signs, so exactly one of the two
    // is enabled at a time.
    if (role == xmodels::Role::Assistant) {
        buttons.push_back({MessageAction::Regenerate, !awaiting});
        buttons.push_back({MessageAction::Stop, awaiting});
    }
    buttons.push_back({MessageAction::Delete, true});
    return buttons;
}

void copy_markdown(rizu::App& app, const std::optional<rizu::SharedString>& markdown)
{
    if (!markdown)
        return;
    app.platform().write_to_clipboard(rizu::ClipboardItem::new_string(std::string(markdown->view())));
}

// Takes the encoder as an argument, so a failed load turns into a fixed text instead of an error
// for the caller.
rizu::SharedString token_count_text(const xstd::Result<std::shared_ptr<const bpe::Encoder>>& encoder,
                                    std::string_view markdown)
{
    if (!encoder)
        return rizu::SharedString::from_static("Unknown tokens");
    return rizu::SharedString(fmt::format("{} tokens", (*encoder)->count(markdown)));
}

rizu::SharedString token_count_text(std::string_view markdown)
{
    return token_count_text(bpe::o200k_base(), markdown);
}

namespace actions_detail {
// Calls o200k_base for its effect and drops the value; token_count_text asks the same function
// again later. A failure is logged here and shows up there as unknown tokens.
rizu::Task<void> build_encoder()
{
    if (const auto& built = bpe::o200k_base(); !built)
        XLOG_ERROR("vovud_ai_chat::ai_chat_window::xcomponents::message_list_section", "{}", built.error().to_string());
    co_return;
}

// Runs from the main loop, after the frame that first shows a token count.
rizu::Task<void> build_encoder_later(rizu::BackgroundExecutor background)
{
    co_await background.spawn(build_encoder());
}
} // namespace actions_detail

void warm_token_encoder(rizu::App& app)
{
    // exchange returns the old value: false on the first call, which goes on, and true from then
    // on, which returns. The flag is set before the work starts, so a failed build is not tried
    // again from here. As a plain bool it relies on calls coming from one thread.
    static bool started = false;
    if (std::exchange(started, true))
        return;
    app.foreground_executor().spawn(actions_detail::build_encoder_later(app.background_executor())).detach();
}

// Gives the editor one shape to work with: missing content becomes an empty list, plain text
// becomes a list of one text part, and a list of parts is copied. The last line relies on content
// being either text or parts.
std::vector<ai::Part> edited_parts(const std::optional<ai::Content>& content)
{
    if (!content)
        return {};
    if (const auto* text = content->as_text())
        return {ai::TextPart{*text}};
    return *content->as_parts();
}

// Replaces text parts by position and copies the rest. With parts [text "a", file, text "b"] and
// texts {0: "x"}, the result is [text "x", file, text "b"].
ai::Content edited_content(const std::vector<ai::Part>& parts, const std::map<std::size_t, std::string>& texts)
{
    std::vector<ai::Part> out;
    out.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto edited = texts.find(i);
        if (std::holds_alternative<ai::TextPart>(parts[i]) && edited != texts.end())
            out.push_back(ai::TextPart{rizu::SharedString(edited->second)});
        else
            out.push_back(parts[i]);
    }
    // Undoes the wrapping done by edited_parts, so plain text is stored as plain text again. A
    // list that held a single text part is also stored this way.
    if (out.size() == 1 && std::holds_alternative<ai::TextPart>(out[0]))
        return ai::Content(std::get<ai::TextPart>(out[0]).text);
    return ai::Content(std::move(out));
}

// Returns false, with nothing changed, when the message can no longer be found. True means that
// the message in memory was updated and the write was handed over; it says nothing about the
// outcome of the write.
bool save_edited_message(rizu::App& app, const rizu::Entity<xmodels::AIChatWindowState>& state,
                         std::int64_t thread_id, std::int64_t message_id, const std::vector<ai::Part>& parts,
                         const std::map<std::size_t, std::string>& texts)
{
    auto message = xmodels::find_message(app, state.read(app), thread_id, message_id);
    if (!message)
        return false;
    auto content = edited_content(parts, texts);
    message->update(app, [&](xmodels::Message& m, rizu::Context<xmodels::Message>& cx) {
        m.content = content;
        cx.notify();
    });
    XLOG_DEBUG("vovud_ai_chat::ai_chat_window::xcomponents::message_list_section::xcomponents::actions_section::"
               "xcomponents::edit_message_drawer",
               "message updated_content={}", content.is_text() ? "Text" : "Parts");
    // The id and the content are captured by copy, so the callback does not depend on this
    // function's locals. The key names the row being written, for example "messages:42" for id 42.
    xdb::write_row(app, fmt::format("messages:{}", message_id), [message_id, content](::xdb::Connection& c) {
        return xdb::message::update_message_content(c, message_id, content);
    });
    return true;
}

// Zero and one have their own wording; from two on the number is filled in, as in "5 bookmarked
// messages".
std::string bookmark_count_text(std::size_t count)
{
    if (count == 0)
        return "No bookmarked messages";
    if (count == 1)
        return "1 bookmarked message";
    return fmt::format("{} bookmarked messages", count);
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::message_list_section
