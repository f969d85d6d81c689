#pragma once

// The pieces both composers draw: the message text area, the send button,
// the attachment row, and the icon buttons of their rows (temporary, web
// search, reasoning, quick prompt). Each is built anew every frame from the
// entities it is given; none keeps state of its own. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string_view>
#include <vector>

#include "rizu/div.hpp"
#include "rizu/element.hpp"
#include "rizu/geometry.hpp"
#include "rizu/forward.hpp"
#include "rizu/shared_string.hpp"
#include "rizu/style.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input {

// Focusable controls of the composers take this tab index.
inline constexpr std::int64_t composer_tab_index = 10;

using Handler = std::function<void(rizu::Window&, rizu::App&)>;

// An icon button of the composers: fully rounded, ghost, tab index 10, with a
// tooltip when one is given.
struct IconButton {
    // The icon's asset path (tabler or AI icon set).
    rizu::SharedString icon;
    std::optional<rizu::SharedString> tooltip;
    Handler on_click;
    bool selected = false;
    bool disabled = false;
    bool danger = false;
    // Names the button's bounds in the frame's debug record.
    std::string_view selector;
};
rizu::AnyElement icon_button(IconButton button, std::source_location at = std::source_location::current());

// The two black 10 % shadows under a composer card.
std::vector<rizu::BoxShadow> medium_shadow();
// The theme's border colour (a light gray without a theme).
rizu::Hsla border_color(rizu::App& app);
rizu::Hsla background_color(rizu::App& app);

// The composer text: "Your message", 1 to 5 rows, "enter" left to the
// composer's key context. Every edit becomes the composer's message and
// row count. `fill` lets it take its box's whole height (vertical composer).
rizu::AnyElement message_text_area(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                   const rizu::Entity<xmodels::AIChatWindowState>& state, rizu::App& app,
                                   bool fill = false);

// The arrow that sends.
rizu::AnyElement send_button(Handler on_send, rizu::Window& window, rizu::App& app);

// Placed inside a composer (whose box it fills, so the box must be placed
// relatively): the window's toasts keep clear of that box.
rizu::AnyElement toasts_keep_clear(const rizu::Entity<xmodels::AIChatWindowState>& state, rizu::App& app);

// The composer's send action, fired by "enter" anywhere in its key context:
// sends only while the text has the focus. A focused button of the composer
// takes the key itself, so the action passes it on.
void send_from_text(const rizu::Entity<xmodels::TextInputRenderer>& text_input, const Handler& send,
                    rizu::Window& window, rizu::App& app);

// The add button and one chip per attached file.
rizu::AnyElement attachment_row(const rizu::Entity<xmodels::AIChatWindowState>& state, rizu::App& app);
// The same for the composer's own list of files (which never changes): a
// view that renders it does not read the composer's text along with it.
rizu::AnyElement attachment_row(const rizu::Entity<xmodels::AIChatWindowState>& state,
                                const xmodels::VecEntity<xmodels::AttachedFile>& files, rizu::App& app);

// Ghost or filled ghost, by the flag shown.
rizu::AnyElement temporary_toggle(bool is_temporary, Handler on_click);

// "Web search", selected while on.
rizu::AnyElement web_search_button(bool is_enabled, Handler on_click);

// The reasoning icon of the effort, or "Reasoning unsupported" and disabled.
rizu::AnyElement reasoning_button(std::optional<xmodels::ReasoningEffort> effort, bool is_supported,
                                  Handler on_click);
// Whether a thread's model reasons: found, a language model, and marked so.
bool is_reasoning_supported(rizu::App& app, const rizu::Entity<AppState>& app_state,
                            const std::optional<rizu::SharedString>& provider_id,
                            const std::optional<rizu::SharedString>& model_id);

// The box of the composer's card, written by the card's holder every frame
// (empty until the card is laid out once).
using CardBox = std::shared_ptr<rizu::Bounds<rizu::Pixels>>;

// Keeps `box` the bounds of `holder`'s only child, the card, as laid out.
rizu::Div card_holder(rizu::Div holder, CardBox box);

// The lightning bolt opening the prompt library's searchable menu; a choice
// replaces the composer text. The menu opens beside `card` (above it, below
// when there is no room), so the card stays readable.
rizu::AnyElement quick_prompt_button(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                     const rizu::Entity<AppState>& app_state, CardBox card, rizu::App& app);

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input
