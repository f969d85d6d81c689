/*
 * Builds the pieces the composer is put together from: round icon buttons, the message text area,
 * the send button, the attachment chips and the quick prompt menu. Most of the buttons pass
 * through icon_button, which attaches tooltip, click listener and debug selector in one place.
 * Typed text flows from the text area into the transient conversation, while the window state
 * hears just of a changed row count. The controls keep no state of their own: they read entities
 * when drawn and capture entity handles for the callbacks that run later.
 */
#include "vovud-ai-chat/chat_window/composer/composer_controls.hpp"

#include "ai-icons/ai_icon.hpp"
#include "headless/components/text_input/text_input.hpp"
#include "headless/components/tooltip/tooltip.hpp"
#include "rizu-image/svg.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/composer/attachment_section.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_choices.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_layout.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/button/hover_motion.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "vovud-ui/components/search_menu/search_menu_content.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input {

namespace controls_detail {

using rizu::px;
using rizu::rems;
using tabler_icons::TablerIcon;

constexpr std::string_view text_area_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::conversation_input_section::xcomponents::message_text_area";

rizu::SharedString text(std::string_view s) { return rizu::SharedString(s); }

rizu::SharedString tabler_path(TablerIcon icon) { return rizu::SharedString(tabler_icons::tabler_icon_asset_path(icon)); }

} // namespace controls_detail

using namespace controls_detail;

namespace controls_detail {

void add_tooltip(vovud_ui::Button& button, rizu::SharedString tooltip)
{
    // The tooltip's view is made inside the builder when that is called, so a button costs no
    // tooltip view when it is merely drawn. The text is moved into the closure, which therefore
    // owns it.
    button.base_mut().tooltip_builder = rizu::TooltipBuilder{
        std::make_shared<rizu::UniqueFunction<rizu::AnyView(rizu::Window&, rizu::App&)>>(
            [t = std::move(tooltip)](rizu::Window&, rizu::App& app) {
                return rizu::AnyView::from(headless::Tooltip::text(t, app));
            }),
        false};
}

void add_click(vovud_ui::Button& button, Handler on_click)
{
    // The listener is appended, so listeners already on the button stay. The click event is
    // dropped here because a Handler takes just the window and the app.
    button.base_mut().click_listeners.push_back(
        std::make_shared<rizu::UniqueFunction<void(const rizu::ClickEvent&, rizu::Window&, rizu::App&)>>(
            [f = std::move(on_click)](const rizu::ClickEvent&, rizu::Window& window, rizu::App& app) {
                f(window, app);
            }));
}

rizu::AnyElement with_selector(rizu::AnyElement element, std::string_view selector)
{
    // With no selector the element goes back as it came, which spares the layout an extra wrapping
    // div.
    if (selector.empty())
        return element;
    return rizu::div().debug_selector(std::string(selector)).child(std::move(element)).into_any_element();
}

} // namespace controls_detail

// Takes the description by value, so its click handler can be moved out into the button. The order
// matters at the end: listeners and tooltip go on the button while it is still a Button, and the
// selector wraps the finished element.
rizu::AnyElement icon_button(IconButton b, std::source_location at)
{
    // The setters change the button in place; assigning their result back
    // would move it onto itself and drop its listeners.
    vovud_ui::Button button(at);
    (void)std::move(button)
        .radius(theme::Radius::Full)
        .variant(vovud_ui::ButtonVariant::Ghost)
        .color_variant(b.danger ? theme::ColorVariant::Danger : theme::ColorVariant::Primary)
        .disabled(b.disabled)
        .tab_index(composer_tab_index)
        .child_svg(std::move(rizu_image::svg()).path(b.icon).size(rizu::Length(px(16))).flex_none());
    (void)std::move(button.inner()).selected(b.selected);
    // Added for a disabled button too, so that it can still tell why it is disabled, as the
    // reasoning button does with "Reasoning unsupported".
    if (b.tooltip)
        add_tooltip(button, *b.tooltip);
    // A disabled button gets no listener at all, so callers may pass a handler without checking
    // the disabled flag themselves.
    if (b.on_click && !b.disabled)
        add_click(button, std::move(b.on_click));
    return with_selector(std::move(button).into_any_element(), b.selector);
}

// Two stacked shadows of the same faint black: a wider one 4 px down and a tighter one 2 px down.
// The negative spreads pull them in, so they show mainly below the card.
std::vector<rizu::BoxShadow> medium_shadow()
{
    const rizu::Hsla shade = rizu::hsla(0, 0, 0, 0.1f);
    return {rizu::BoxShadow{.blur_radius = px(6), .color = shade, .offset = {px(0), px(4)}, .spread_radius = px(-1)},
            rizu::BoxShadow{.blur_radius = px(4), .color = shade, .offset = {px(0), px(2)}, .spread_radius = px(-2)}};
}

rizu::Hsla border_color(rizu::App& app)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->border();
    // Used when no theme has been set as a global. The hue is a fraction of a full turn, so 240
    // degrees is written as 240 / 360, about 0.667.
    return rizu::hsla(240.0f / 360.0f, 0.06f, 0.87f, 1);
}

rizu::Hsla background_color(rizu::App& app)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->background();
    // The fallback without a theme is opaque white: lightness 1 and alpha 1.
    return rizu::hsla(0, 0, 1, 1);
}

// With fill set, the text area and the box around it take the full height of their parent, as the
// vertical layout needs. Without it the height is left to the area's rows, up to max_message_rows.
rizu::AnyElement message_text_area(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                   const rizu::Entity<xmodels::AIChatWindowState>& state_entity, rizu::App& app,
                                   bool fill)
{
    const auto& state = state_entity.read(app);
    // A copy of the handle, not a reference into the state, because the input callback below
    // captures it and runs long after this function has returned.
    const auto transient = state.transient_conversation;
    headless::TextArea area(rizu::ElementId("message_text_area"));
    area.renderer(text_input)
        .placeholder(text("Your message"))
        .max_rows(conversation_input_section::max_message_rows)
        .tab_index(composer_tab_index)
        .enter_enabled(false)
        .on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, rizu::App&)>>(
            [transient, state_entity](headless::TextInputRenderer& input, rizu::App& app) {
                auto typed = input.text_string();
                // The clamped count is what gets stored, so typing past max_message_rows doesn't
                // change the window state any further, and an empty input still counts as one row.
                const std::uint64_t rows = conversation_input_section::message_row_count(input.row_count);
                // Logged before the update below, which moves the string out of typed.
                XLOG_DEBUG(text_area_target, "text={}", typed);
                XLOG_DEBUG(text_area_target, "row_count={}", input.row_count);
                transient.update(app, [&](xmodels::TransientConversation& t, auto&) {
                    t.message_content = rizu::SharedString(std::move(typed));
                });
                // The window's state changes only with the row count: every
                // view that reads it (the sidebar, the thread columns)
                // would draw again for each key.
                if (state_entity.read(app).message_row_count != rows)
                    state_entity.update(app, [&](xmodels::AIChatWindowState& s,
                                                 rizu::Context<xmodels::AIChatWindowState>& cx) {
                        s.message_row_count = rows;
                        cx.notify();
                    });
            }));
    // A message already held by the transient conversation is handed to the area as its starting
    // text, so a draft carries over when the area is built anew, for instance after a change of
    // layout.
    if (state.transient_conversation.read(app).message_content)
        area.default_value(*state.transient_conversation.read(app).message_content);
    area.text_style([](rizu::StyleRefinement s) {
        s.padding.left = rizu::DefiniteLength(rems(0.5f));
        s.padding.right = rizu::DefiniteLength(rems(0.5f));
        s.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
        return s;
    });
    auto& style = area.style();
    style.size.width = rizu::Length(rizu::DefiniteLength::fraction(1));
    if (fill)
        style.size.height = rizu::Length(rizu::DefiniteLength::fraction(1));
    auto box = rizu::div().w_full();
    // The line height is a fixed number of pixels rather than one derived from the font size, so
    // the height of a text row is known in advance to code that sizes things by rows.
    box.style().text.line_height = rizu::DefiniteLength(px(conversation_input_section::message_row_height));
    box.style().text.font_size = rizu::AbsoluteLength(px(16));
    // The inner area's height is a fraction of this box, so the box has to be full height as well
    // for the fill to work.
    if (fill)
        (void)std::move(box).h_full();
    return std::move(box).child(std::move(area).into_any_element()).into_any_element();
}

rizu::AnyElement send_button(Handler on_send, rizu::Window& window, rizu::App& app)
{
    vovud_ui::Button button;
    (void)std::move(button).tab_index(composer_tab_index);
    // Tooltip and listener go on first, because the hover motion below takes the button over by
    // move.
    add_tooltip(button, text("Send"));
    add_click(button, std::move(on_send));
    return with_selector(vovud_ui::send_button_hover_motion(std::move(button), window, app).into_any_element(),
                         "SendButton");
}

rizu::AnyElement toasts_keep_clear(const rizu::Entity<xmodels::AIChatWindowState>& state, rizu::App& app)
{
    // The marker is tied to the keep-clear value of the window's own toaster, so toasts and
    // composer have to come from the same state entity.
    return headless::toast_keep_clear_marker(state.read(app).toaster.read(app).keep_clear());
}

// Handles the send action when it comes from the keyboard. The send button doesn't pass through
// here, since a click should send wherever the focus is.
void send_from_text(const rizu::Entity<xmodels::TextInputRenderer>& text_input, const Handler& send,
                    rizu::Window& window, rizu::App& app)
{
    // The action can arrive while something else in the composer has the focus. It is then passed
    // on unhandled, so that the focused control's key press can still reach other handlers.
    if (!text_input.read(app).is_focused(window)) {
        window.propagate();
        return;
    }
    // Stopped before sending, so the same key press isn't also acted on further out.
    app.stop_propagation();
    send(window, app);
}

// Looks the list up through the transient conversation, and so reads a record that changes with
// typing. A caller that wants to avoid that read can pass the list to the overload below.
rizu::AnyElement attachment_row(const rizu::Entity<xmodels::AIChatWindowState>& state_entity, rizu::App& app)
{
    return attachment_row(state_entity, state_entity.read(app).transient_conversation.read(app).file_path_vec_entity,
                          app);
}

rizu::AnyElement attachment_row(const rizu::Entity<xmodels::AIChatWindowState>& state_entity,
                                const xmodels::VecEntity<xmodels::AttachedFile>& list, rizu::App& app)
{
    namespace attach = xconversation_input::attachment_section;
    auto row = rizu::div().flex().flex_row().items_center().w_full().gap(rizu::DefiniteLength(rems(0.5f)));
    (void)std::move(row).child(icon_button(IconButton{
        .icon = tabler_path(TablerIcon::Plus),
        .on_click = [state_entity](rizu::Window&, rizu::App& app) { attach::open_attachment_dialog(app, state_entity); },
    }));
    // The position in the list at the time of drawing, captured by each chip's remove button. It
    // holds good until the list changes: with files a, b, c, removing b at 1 makes c the new 1, so
    // the chips have to be drawn again before the next click.
    std::size_t index = 0;
    for (const auto& item : list.read(app)) {
        const std::string label = attach::chip_label(item.read(app).path.view());
        // Long names are cut at 8 rem. It takes the three settings together: hidden overflow, no
        // wrapping, and an ellipsis as the truncation mark.
        auto name = rizu::div().max_w(rizu::Length(rems(8))).overflow_hidden().child(text(label));
        name.style().text.white_space = rizu::WhiteSpace::Nowrap;
        name.style().text.text_overflow = rizu::TextOverflow::truncate(text("\xe2\x80\xa6"));
        // The chip's outline is an inset shadow with 1 px of spread instead of a border, so it
        // takes up no room in the layout.
        auto chip = rizu::div()
                        .debug_selector("Attachment:" + label)
                        .flex()
                        .flex_row()
                        .items_center()
                        .pl(rizu::DefiniteLength(px(8)))
                        .gap(rizu::DefiniteLength(px(4)))
                        .rounded(rizu::AbsoluteLength(px(9999)));
        (void)std::move(chip).shadow(
            {rizu::BoxShadow{.color = border_color(app), .inset = true, .spread_radius = px(1)}});
        (void)std::move(row).child(
            std::move(chip)
                .child(std::move(name))
                .child(icon_button(IconButton{
                    .icon = tabler_path(TablerIcon::X),
                    .on_click = [list, index](rizu::Window&, rizu::App& app) { attach::remove_attachment(app, list, index); },
                    .danger = true,
                }))
                .into_any_element());
        ++index;
    }
    return std::move(row).into_any_element();
}

// The icon shows the present state, while the tooltip names what a click would lead to.
rizu::AnyElement temporary_toggle(bool is_temporary, Handler on_click)
{
    return icon_button(IconButton{
        .icon = tabler_path(is_temporary ? TablerIcon::GhostFilled : TablerIcon::Ghost),
        .tooltip = text(is_temporary ? "Switch to permanent conversation" : "Switch to temporary conversation"),
        .on_click = std::move(on_click),
        .selector = "TemporaryToggle",
    });
}

rizu::AnyElement web_search_button(bool is_enabled, Handler on_click)
{
    return icon_button(IconButton{.icon = tabler_path(TablerIcon::WorldSearch),
                                  .tooltip = text("Web search"),
                                  .on_click = std::move(on_click),
                                  .selected = is_enabled,
                                  .selector = "WebSearchButton"});
}

rizu::AnyElement reasoning_button(std::optional<xmodels::ReasoningEffort> effort, bool is_supported, Handler on_click)
{
    using ai_icons::AiIcon;
    // These defaults stand for a model without reasoning support. The branches below replace them
    // where support is known.
    AiIcon icon = AiIcon::ReasoningNone;
    std::string_view tooltip = "Reasoning unsupported";
    // An effort stored on the thread is ignored when the model doesn't support reasoning, so a
    // leftover setting of Three still shows as unsupported.
    if (is_supported && effort) {
        switch (*effort) {
        case xmodels::ReasoningEffort::One: icon = AiIcon::ReasoningEffortOne, tooltip = "Low reasoning effort"; break;
        case xmodels::ReasoningEffort::Two: icon = AiIcon::ReasoningEffortTwo, tooltip = "Medium reasoning effort"; break;
        case xmodels::ReasoningEffort::Three:
            icon = AiIcon::ReasoningEffortThree, tooltip = "High reasoning effort";
            break;
        }
    } else if (is_supported) {
        // Supported but with no effort chosen: the icon stays ReasoningNone and just the tooltip
        // differs from the unsupported case.
        tooltip = "No reasoning";
    }
    return icon_button(IconButton{.icon = rizu::SharedString(ai_icons::asset_path(icon)),
                                  .tooltip = text(tooltip),
                                  .on_click = std::move(on_click),
                                  .disabled = !is_supported,
                                  .selector = "ReasoningButton"});
}

// Answers false when no model is found for the two ids and when the model found is not a language
// model, so callers need no checks of their own for unset ids.
bool is_reasoning_supported(rizu::App& app, const rizu::Entity<AppState>& app_state,
                            const std::optional<rizu::SharedString>& provider_id,
                            const std::optional<rizu::SharedString>& model_id)
{
    auto model = xerod::conversation::find_provider_model(app, provider_id, model_id, app_state);
    if (!model)
        return false;
    const auto* language = model->model.as_language();
    return language && language->is_reasoning_supported;
}

// Writes down where the holder's first child was placed, after its children are prepainted. The
// box is shared, so whoever holds the same pointer sees the bounds from the latest pass. The child
// to be measured must come first in the holder.
rizu::Div card_holder(rizu::Div holder, CardBox box)
{
    return std::move(holder).on_children_prepainted(
        [box = std::move(box)](const std::vector<rizu::Bounds<rizu::Pixels>>& children, rizu::Window&, rizu::App&) {
            // A null box or a holder without children leaves things as they are.
            if (box && !children.empty())
                *box = children.front();
        });
}

// The menu is filled through its query callback: each call filters the prompts again and rebuilds
// the items, and a click on an item puts its content into the text input.
rizu::AnyElement quick_prompt_button(const rizu::Entity<xmodels::TextInputRenderer>& text_input,
                                     const rizu::Entity<AppState>& app_state, CardBox card, rizu::App& app)
{
    const auto prompts = app_state.read(app).prompts;
    using Content = vovud_ui::SearchMenuContent;
    auto root = vovud_ui::PopperRoot<Content>::component();
    // The box is shared with card_holder, which fills it in. It may be null, and the menu then
    // opens at the button itself.
    root.anchor().attach_box = std::move(card);
    return std::move(root)
        .child(icon_button(IconButton{
            .icon = tabler_path(TablerIcon::Bolt), .tooltip = text("Quick prompt"), .selector = "QuickPromptButton"}))
        .content([prompts, text_input](rizu::Window&, rizu::App& app) -> std::optional<rizu::Entity<Content>> {
            auto content = Content::create(app);
            const auto& c = content.read(app);
            c.menu().read(app).style([](rizu::StyleRefinement s) {
                s.max_size.height = rizu::Length(rems(16));
                return s;
            });
            c.placeholder(text("Search prompts\xe2\x80\xa6"));
            c.query_callback(std::make_shared<
                             std::function<void(const std::optional<rizu::SharedString>&, Content&, rizu::App&)>>(
                [prompts, text_input](const std::optional<rizu::SharedString>& query, Content& menu, rizu::App& app) {
                    namespace choices = conversation_input_section;
                    const auto entries = choices::quick_prompt_entries(app, prompts, query);
                    const auto& list = menu.menu().read(app);
                    // The focused index goes along with the items. If item 7 had the focus and the
                    // new query leaves two entries, the old index would point past the end.
                    list.state()->items.clear();
                    list.state()->focused_ix.reset();
                    if (entries.empty()) {
                        // With no matches the list gets a single custom row showing the empty
                        // state, and the return below skips the item loop.
                        list.custom([](std::size_t, rizu::Window&, rizu::App&) {
                            return vovud_ui::empty_state_box(rizu::div(), {}).into_any_element();
                        });
                        return;
                    }
                    for (std::size_t i = 0; i < entries.size(); ++i) {
                        const auto& entry = entries[i];
                        // The entries vector is local to this callback, so the label and click
                        // closures copy the name and content they need. The id uses the position
                        // in the sorted result, not an id of the prompt.
                        list.item(vovud_ui::MenuItem()
                                      .id(rizu::ElementId(text("quick_prompt"), i))
                                      .label([name = entry.name](const headless::MenuItem&, rizu::Window&, rizu::App&) {
                                          return rizu::div()
                                              .debug_selector("QuickPrompt:" + std::string(name.view()))
                                              .child(name)
                                              .into_any_element();
                                      })
                                      .on_click([text_input, content = entry.content](rizu::Window&, rizu::App& app) {
                                          choices::choose_quick_prompt(app, text_input, content);
                                      }));
                    }
                }));
            return content;
        })
        .into_any_element();
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::xconversation_input
