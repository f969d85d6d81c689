/*
 * Draws the chat window's title bar: sidebar toggle, new conversation and title on the left,
 * actions for the current state on the right. The bar's view makes a fresh element for each
 * render, and that element reads the window and app state and chooses the buttons from it. An open
 * conversation brings delete and add-thread buttons, while the new-conversation tab brings a
 * button that creates the conversation along with its threads. Clicks capture entity handles and
 * plain values, then call the title bar actions or open a dialog, drawer or window. Colours come
 * from the active theme.
 */
#include "vovud-ai-chat/chat_window/title_bar/ai_chat_title_bar.hpp"

#include <fmt/format.h>

#include <optional>
#include <source_location>

#include "../shared/button_tooltip.hpp"
#include "headless/component_element.hpp"
#include "rizu/div.hpp"
#include "rizu/interactivity/interactive_element.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "title-bar/title_bar.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/chat_window/messages/message_overlays.hpp"
#include "vovud-ai-chat/chat_window/sidebar/delete_conversation_dialog_content.hpp"
#include "vovud-ai-chat/chat_window/title_bar/title_bar_actions.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/settings/appearance.hpp"
#include "vovud-ai-chat/settings_window/settings_window.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar {

namespace bar_detail {

using rizu::AnyElement;
using rizu::App;
using rizu::Div;
using rizu::Entity;
using rizu::SharedString;
using rizu::Window;
using tabler_icons::TablerIcon;
using OnClick = std::function<void(const rizu::ClickEvent&, Window&, App&)>;

constexpr const char* type_path = "vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar::AIChatTitleBar";

// The click handler may stay empty: the delete and bookmark buttons have none, as the popper
// around them reacts to the click.
struct IconButton {
    TablerIcon icon;
    std::string tooltip;
    theme::ColorVariant color = theme::ColorVariant::Muted;
    bool disabled = false;
    OnClick on_click;
};

// The bar's icon button (size 3, ghost) with a tooltip; each call site
// passes its own place, which is the button's identity.
AnyElement icon_button(IconButton b, std::source_location at = std::source_location::current())
{
    // The call site's source location is passed on as the identity, so a helper that wraps
    // icon_button has to forward its own caller's location, or its buttons would share one.
    vovud_ui::Button button = vovud_ui::title_bar_button(at);
    (void)std::move(button)
                 .child_svg(tabler_icons::tabler_icon(b.icon).size(rizu::Length(rizu::Pixels(18))).flex_none())
                 .color_variant(b.color)
                 .disabled(b.disabled)
                 .tab_index(0);
    // A disabled button gets no handler at all, so its action can't run whatever the styling does.
    if (b.on_click && !b.disabled)
        add_button_click(button, std::move(b.on_click));
    // Has to come before the tooltip is set, because that line moves the string away.
    button.base_mut().debug_selector = "TitleBarButton:" + b.tooltip;
    set_button_tooltip(button, SharedString(std::move(b.tooltip)));
    return std::move(button).into_any_element();
}

Div group()
{
    return rizu::div().flex().flex_row().items_center().gap(rizu::DefiniteLength(rizu::rems(0.5f)));
}

// Decides the bar's contents from the state as it is now; a change shows up when the bar is
// rendered again.
AnyElement render(Window& window, App& app, const AIChatTitleBar::ToggleSidebar& toggle_sidebar,
                  const Entity<xmodels::AIChatWindowState>& window_state, const Entity<AppState>& app_state_entity)
{
    const auto& theme = theme::Theme::global(app);
    const auto& state = window_state.read(app);
    const auto& app_state = app_state_entity.read(app);
    const auto& conversation = state.conversation.read(app);
    // Plain values are copied out of the state, so the click handlers can carry them beyond this
    // render.
    const std::int64_t open_id = conversation.id;
    const std::size_t thread_count = conversation.thread_vec_entity.read(app).size();
    const std::size_t bookmarks = state.bookmark_message_vec_entity.read(app).size();
    const std::uint8_t tab = state.content_tab.read(app).value;

    Div left = group();
    (void)std::move(left).child(icon_button({.icon = TablerIcon::LayoutSidebar,
                                              .tooltip = "Toggle sidebar",
                                              .on_click = [toggle_sidebar](const rizu::ClickEvent&, Window& w, App& app) {
                                                  // The toggle is optional, so it is tested before the
                                                  // call; without one the click merely refreshes the
                                                  // window.
                                                  if (toggle_sidebar)
                                                      (*toggle_sidebar)(app);
                                                  w.refresh();
                                                  // Keeps the click from going on to handlers further
                                                  // out in the bar.
                                                  app.stop_propagation();
                                              }}));
    (void)std::move(left).child(icon_button({.icon = TablerIcon::SquareRoundedPlus,
                                              .tooltip = "New conversation",
                                              .on_click = [window_state](const rizu::ClickEvent&, Window&, App& app) {
                                                  start_new_conversation(app, window_state);
                                              }}));
    Div title = rizu::div()
                    .debug_selector("AIChatTitle")
                    .px(rizu::DefiniteLength(rizu::rems(1)))
                    .text_size(rizu::AbsoluteLength(rizu::rems(1.125f)));
    title.style().text.font_weight = rizu::FontWeight::medium();
    title.style().text.white_space = rizu::WhiteSpace::Nowrap;
    (void)std::move(left).child(std::move(title).child(SharedString::from_static("Vovud AI Chat")));

    Div right = group();
    // A nonzero id means a stored conversation is open. With id 0 the add button appears just on
    // the new-conversation tab, and on another tab neither it nor the delete button is shown.
    if (open_id != 0) {
        // The margin sits on a wrapper that is the popper's trigger, which sets the delete button
        // a little apart from its neighbours.
        Div trash = rizu::div().mr(rizu::Length(rizu::rems(0.5f)));
        (void)std::move(trash).child(icon_button(
            {.icon = TablerIcon::Trash, .tooltip = "Delete conversation", .color = theme::ColorVariant::Danger}));
        (void)std::move(right).child(
            vovud_ui::PopperRoot<vovud_ui::DialogContent>::center()
                .child(std::move(trash).into_any_element())
                .content([window_state, open_id](Window&, App& app) -> std::optional<Entity<vovud_ui::DialogContent>> {
                    // The id is the one open at render time, so the dialog names the conversation
                    // the user clicked on even if another is opened meanwhile.
                    return xconversation::delete_conversation_dialog_content(open_id, window_state, app);
                })
                .into_any_element());
        // Looked up during render and captured by the click below. Both parts are empty when no
        // model is enabled, and the thread is then requested without a provider or model.
        auto [provider_id, model_id] = first_enabled_model(app, app_state_entity);
        (void)std::move(right).child(icon_button(
            {.icon = TablerIcon::MessagePlus,
             .tooltip = "New thread",
             .disabled = !can_add_thread(thread_count),
             .on_click = [window_state, open_id, provider_id, model_id](const rizu::ClickEvent&, Window&, App& app) {
                 // Clicking with two threads open creates the third; at three can_add_thread
                 // returns false and the button is disabled.
                 app.stop_propagation();
                 create_thread_click(app, window_state, open_id, provider_id, model_id);
             }}));
    } else if (tab == xmodels::AIChatContentTab::new_conversation) {
        (void)std::move(right).child(icon_button({.icon = TablerIcon::MessagePlus,
                                                    .tooltip = "New thread",
                                                    .on_click = [window_state](const rizu::ClickEvent&, Window&, App& app) {
                                                        app.stop_propagation();
                                                        // No conversation id exists yet, so this path stores
                                                        // a conversation first and switches the tab when
                                                        // that has worked.
                                                        create_conversation_thread(app, window_state);
                                                    }}));
    }
    (void)std::move(right).child(
        vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer()
            .child(icon_button(
                {.icon = TablerIcon::Bookmark, .tooltip = bookmarks_tooltip(bookmarks), .disabled = bookmarks == 0}))
            .content([window_state](Window&, App& app) -> std::optional<Entity<vovud_ui::DrawerContent>> {
                // Built when the drawer asks for its content, so it reflects the bookmarks at that
                // time and not at the bar's last render.
                return message_list_section::bookmarks_drawer(window_state, app);
            })
            .into_any_element());
    // The toggle description supplies both the icon name and the tooltip. A name other than "Moon"
    // falls back to the sun icon.
    const auto toggle = xsettings::theme_mode_toggle(app_state.theme_mode_state.read(app));
    (void)std::move(right).child(icon_button(
        {.icon = toggle.icon_name == "Moon" ? TablerIcon::Moon : TablerIcon::Sun,
         .tooltip = std::string(toggle.tooltip),
         .on_click = [modes = app_state.theme_mode_state](const rizu::ClickEvent&, Window&, App& app) {
             // Changes the mode through the captured entity, so the handler does not depend on the
             // mode that was current when the bar was drawn.
             xsettings::change_binary_app_theme_mode(app, modes);
             app.stop_propagation();
         }}));
    (void)std::move(right).child(icon_button({.icon = TablerIcon::Settings,
                                                .tooltip = "Settings",
                                                .on_click = [app_state_entity](const rizu::ClickEvent&, Window&, App& app) {
                                                    settings_window::open_settings_window(app_state_entity, app);
                                                    app.stop_propagation();
                                                }}));

    title_bar::TitleBar bar(rizu::ElementId("AIChatTitleBar"));
    auto& style = bar.style();
    // The height comes from the window state, while cached receives its height as an argument; the
    // two have to agree or the bar won't fit its cached box.
    style.size.height = rizu::Length(rizu::Pixels(state.title_bar_height));
    style.border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    // This variant has dedicated title bar colours. Other themes use the grey scale, step 2 for
    // the background and the stronger step 6 for the bottom line.
    if (theme.variant == theme::ThemeVariant::BriselUI) {
        style.background = theme.polychromy().base.title_bar;
        style.border_color = theme.polychromy().base.title_bar_border;
    } else {
        const auto& gray = theme.radix.gray_scale().scales.solid;
        style.background = gray.step(2);
        style.border_color = gray.step(6);
    }
    (void)window;
    // The outer row spreads the two groups to opposite ends, so buttons coming and going on the
    // right don't shift the left group.
    return std::move(bar)
        .decorations(rizu::WindowDecorations::Client)
        .child(rizu::div()
                   .debug_selector("AIChatTitleBarContent")
                   .flex()
                   .flex_row()
                   .items_center()
                   .justify_between()
                   .w_full()
                   .px(rizu::DefiniteLength(rizu::rems(1)))
                   .child(std::move(left))
                   .child(std::move(right))
                   .into_any_element())
        .into_any_element();
}

} // namespace bar_detail

// Zero and one have wordings of their own, and from two on the number is formatted in: 2 gives "2
// bookmarked messages". The zero text goes with a disabled button.
std::string bookmarks_tooltip(std::size_t count)
{
    if (count == 0)
        return "No bookmarked messages";
    if (count == 1)
        return "1 bookmarked message";
    return fmt::format("{} bookmarked messages", count);
}

// Moves the handles into the closure, which leaves this object spent. The closure hands them to
// render as const references and so doesn't use them up.
rizu::AnyElement AIChatTitleBar::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        bar_detail::type_path,
        [toggle = std::move(m_toggle_sidebar), window_state = std::move(m_window_state),
         app_state = std::move(m_app_state)](rizu::Window& window, rizu::App& app) {
            return bar_detail::render(window, app, toggle, window_state, app_state);
        }));
}

// Copies the view's fields into a new element each time, because the element is consumed while the
// view has to stay renderable.
rizu::AnyElement AIChatTitleBarView::render(rizu::Window&, rizu::Context<AIChatTitleBarView>&)
{
    return AIChatTitleBar(toggle_sidebar, window_state, app_state).into_any_element();
}

// The caller supplies the height because the outer box is fixed here, apart from what the bar's
// contents would measure.
rizu::AnyView AIChatTitleBarView::cached(const rizu::Entity<AIChatTitleBarView>& view, float height)
{
    rizu::StyleRefinement bar;
    bar.size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    bar.size.height = rizu::Length(rizu::Pixels(height));
    // In a column that runs out of height the bar keeps its full size and the other children have
    // to shrink.
    bar.flex_shrink = 0.0f;
    return rizu::AnyView::from(view).cached(std::move(bar));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_title_bar
