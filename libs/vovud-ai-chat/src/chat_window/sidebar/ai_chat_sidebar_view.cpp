/*
 * Draws the chat window's conversation list: a search field above a scrolling column of rows,
 * where a row is a button with its own context menu. render_sidebar keeps the filtered previews in
 * element state, and visible_rows asks a callback for rows by index into that list, so rows out of
 * view are not built. A row is a ConversationPreviewButton, whose render_button adds the
 * selection, marks, tooltip and menu. Typing goes through set_search_text to the same renderer,
 * while clicks and menu actions work on the shared window state by conversation id.
 */
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar_view.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "../shared/button_tooltip.hpp"
#include "ai-icons/ai_icon_element.hpp"
#include "headless/component_element.hpp"
#include "headless/components/popper/popper_content.hpp"
#include "headless/components/scroll_area/scroll_area.hpp"
#include "headless/components/text_input/text_input_renderer.hpp"
#include "kit-common/kit.hpp"
#include "rizu/div.hpp"
#include "rizu/elements/callback_element.hpp"
#include "rizu/interactivity/interactive_element.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/chat_window/sidebar/ai_chat_sidebar.hpp"
#include "vovud-ai-chat/chat_window/sidebar/delete_conversation_dialog_content.hpp"
#include "vovud-ai-chat/chat_window/sidebar/edit_conversation_drawer_content.hpp"
#include "vovud-ai-chat/engine/store_operations.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/drawer/drawer_content.hpp"
#include "vovud-ui/components/menu/menu_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "vovud-ui/components/text_field/text_field.hpp"
#include "xlog/log.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar {

namespace sidebar_view {

using rizu::AnyElement;
using rizu::App;
using rizu::Div;
using rizu::ElementId;
using rizu::Entity;
using rizu::SharedString;
using rizu::Window;
using tabler_icons::TablerIcon;

constexpr const char* sidebar_type_path =
    "vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar::ai_chat_sidebar::AIChatSidebar";
constexpr const char* button_type_path = "vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar::xcomponents::"
                                         "conversation_preview_button::ConversationPreviewButton";
// Log target shared by the row's render line and the Delete action, so one filter shows both.
constexpr std::string_view button_target =
    "vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar::xcomponents::conversation_preview_button";

// The subscription that refilters on every change of the preview list,
// kept beside the renderer for as long as the sidebar is drawn.
struct PreviewListObservation {
    // Nothing reads this field: the struct is held only so that the subscription lives as long as
    // its element state.
    rizu::Subscription subscription;
};

rizu::Length rem_len(float rems)
{
    return rizu::Length(rizu::rems(rems));
}

// Without flex_shrink(0) a long name in the same flex row could squeeze the icon below its 1rem
// size.
AnyElement icon_box(rizu_image::Svg icon)
{
    return std::move(icon).size(rem_len(1)).flex_shrink(0).into_any_element();
}

// The provider's mark, or the generic one for no or an unknown provider.
AnyElement row_icon(App& app, const Entity<AppState>& app_state, const std::optional<SharedString>& provider_id)
{
    // The scan is linear and runs again for each row built; the providers are entities read one by
    // one, and the first matching id decides.
    if (provider_id)
        for (const auto& provider : app_state.read(app).providers.read(app).providers) {
            const auto& p = provider.read(app);
            if (p.id() == *provider_id)
                return icon_box(ai_icons::ai_icon(ai_icons::provider_icon(p.kind())));
        }
    return icon_box(tabler_icons::tabler_icon(TablerIcon::Ai));
}

// A column of `count` rows of one height, `gap` apart, as tall as all of
// them, that builds, lays out and paints only the rows inside the content
// mask it is painted under (the scroll area's viewport). The first row's
// height stands for every row's.
AnyElement visible_rows(std::size_t count, rizu::Rems gap, std::function<AnyElement(std::size_t, App&)> row,
                        Window& window, App& app)
{
    // Measuring below builds row 0, which would index past the end of an empty list.
    if (count == 0)
        return rizu::div().into_any_element();
    // This element is built only to be measured and is then dropped. It is measured at min-content
    // size, before the column's width is known, so a row's height must not depend on its width or
    // on its name.
    const float row_height =
        row(0, app)
            .measure({rizu::AvailableSpace::min_content(), rizu::AvailableSpace::min_content()}, window, app)
            .height.value;
    // The pitch is the distance from the top of one row to the top of the next, so row ix starts
    // at ix * pitch.
    const float pitch = row_height + rizu::to_pixels(gap, window.rem_size()).value;
    rizu::StyleRefinement style;
    style.size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    // The last row has no gap after it, so one gap is taken off. With 10 rows of 32px and a 4px
    // gap the pitch is 36 and the height 10 * 36 - 4 = 356. The scroll range comes from this
    // height, since the rows themselves take no part in the layout.
    style.size.height = rizu::Length(rizu::Pixels(static_cast<float>(count) * pitch - (pitch - row_height)));
    // The column is taller than the viewport when the list is long; shrinking it to fit would
    // leave nothing to scroll and break the row positions.
    style.flex_shrink = 0;
    using Rows = std::vector<AnyElement>;
    // The first callback runs at prepaint, when the bounds are known, and hands its rows to the
    // second, which paints them. The vector owns the elements between the two phases.
    return AnyElement::from(rizu::CallbackElement<Rows>(
        std::move(style),
        [count, pitch, row_height, row = std::move(row)](rizu::Bounds<rizu::Pixels> bounds, Window& w, App& a) {
            Rows rows;
            // Guards the divisions by pitch below; rows without height have nothing to show
            // anyway.
            if (pitch <= 0)
                return rows;
            // Mask and bounds share one coordinate space, so their difference is how far the
            // column has been scrolled past the top of the viewport.
            const auto mask = w.paint_context().content_mask().bounds;
            const float top = mask.origin.y.value - bounds.origin.y.value;
            const float bottom = top + mask.size.height.value;
            // With a pitch of 36, top 100 and bottom 300, first is floor(2.78) = 2 and end is
            // ceil(8.33) = 9, so rows 2 to 8 are built, including those partly cut off. The clamp
            // to 0 comes before the cast because a negative float can't be converted to size_t;
            // top is negative when the column starts below the mask's top edge.
            const auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(top / pitch)));
            // The end is exclusive and capped at count. If the mask lies wholly above or below the
            // column, end is not greater than first and the loop builds nothing.
            const auto end = std::min(count, static_cast<std::size_t>(std::max(0.0f, std::ceil(bottom / pitch))));
            for (std::size_t ix = first; ix < end; ++ix) {
                AnyElement element = row(ix, a);
                // Each row is laid out as a root of its own at its computed position, with the
                // column's full width and the measured height, so skipped rows need no
                // placeholders.
                element.prepaint_as_root(
                    {bounds.origin.x, rizu::Pixels(bounds.origin.y.value + static_cast<float>(ix) * pitch)},
                    {rizu::AvailableSpace::definite(bounds.size.width),
                     rizu::AvailableSpace::definite(rizu::Pixels(row_height))},
                    w, a);
                rows.push_back(std::move(element));
            }
            return rows;
        },
        [](rizu::Bounds<rizu::Pixels>, Rows rows, Window& w, App& a) {
            for (AnyElement& element : rows)
                element.paint(w, a);
        }));
}

// Builds the sidebar from state that outlives the frame: the renderer holds the filtered previews,
// and both the search callback and the row callback capture its handle.
AnyElement render_sidebar(Window& window, App& app, const Entity<xmodels::AIChatWindowState>& window_state,
                          const Entity<AppState>& app_state)
{
    const auto& theme = theme::Theme::global(app);
    // The renderer has to exist before the observation below, whose factory passes this handle to
    // observe_conversation_previews.
    auto renderer = headless::element_state_renderer<AIChatSidebarRenderer>(
        std::nullopt, window, app, [] { return AIChatSidebarRenderer{}; }, "renderer");
    (void)headless::element_state_renderer<PreviewListObservation>(
        std::nullopt, window, app,
        [&] { return PreviewListObservation{observe_conversation_previews(app, renderer, window_state)}; },
        "conversation_preview_vec_subscription");

    // Rows are built only where the list shows them.
    auto row = [renderer, window_state, app_state](std::size_t ix, App& app) {
        // The index refers to the filtered list, not to the window state's full one, and must be
        // below the row_count taken from that same list. The list is read when the row is built,
        // which is during prepaint for the rows shown.
        const auto& preview = renderer.read(app).conversation_previews[ix].preview;
        // Passing the marks here spares render_button its search through the full preview list for
        // each row.
        return ConversationPreviewButton(window_state, preview.id, preview.name,
                                         row_icon(app, app_state, preview.provider_id))
            .marks(preview.is_pinned.value_or(false), preview.is_temporary.value_or(false))
            .into_any_element();
    };
    const std::size_t row_count = renderer.read(app).conversation_previews.size();

    Div root = rizu::div().debug_selector("AIChatSidebar").flex().flex_col().size_full();
    // sidebar_colors takes the style by value and returns it, so it is moved out and assigned
    // back; the border is set afterwards on the result.
    root.style() = theme.sidebar_colors(std::move(root.style()));
    root.style().border_widths.right = rizu::AbsoluteLength(rizu::Pixels(1));
    kit_common::set_gap(root.style(), kit_common::space(theme, 2));

    headless::ScrollArea list;
    // The list takes the height left over by the search field.
    list.style().flex_grow = 1;
    list.axis(headless::ScrollAxis::Vertical);
    // The padding sits inside the scroll area, so the bottom rem scrolls with the rows and shows
    // only at the end of the list.
    list.child(rizu::div()
                   .flex()
                   .flex_col()
                   .px(rizu::DefiniteLength(rizu::rems(1)))
                   .pb(rizu::DefiniteLength(rizu::rems(1)))
                   .child(visible_rows(row_count, rizu::rems(0.25f), std::move(row), window, app))
                   .into_any_element());
    // The setters are called on std::move(...) but change the field in place: their result is
    // discarded and the same object is added to the tree below. The button code further down
    // relies on the same pattern.
    vovud_ui::TextField search(ElementId("AIChatSidebarSearchField"));
    (void)std::move(search.input())
        .placeholder(SharedString::from_static(search_placeholder))
        .tab_index(0)
        .on_input(std::make_shared<std::function<void(headless::TextInputRenderer&, App&)>>(
            [renderer, window_state](headless::TextInputRenderer& input, App& app) {
                // The whole current text is passed on each input, not just the change, so clearing
                // the field passes an empty search text.
                set_search_text(app, renderer, window_state, SharedString(input.text().to_string()));
            }));
    // The search field is a sibling of the scroll area rather than its child, so it stays in place
    // while the rows scroll.
    return std::move(root)
        .child(rizu::div()
                   .debug_selector("AIChatSidebarSearch")
                   .pt(rizu::DefiniteLength(rizu::rems(1)))
                   .px(rizu::DefiniteLength(rizu::rems(1)))
                   .child(std::move(search).into_any_element()))
        .child(std::move(list).into_any_element())
        .into_any_element();
}

// Callers must pass string literals, since from_static is given the bare pointer. The text also
// forms the selector, for example "ConversationPreviewMenu:Rename".
Div menu_label(const char* text)
{
    return rizu::div().debug_selector(fmt::format("ConversationPreviewMenu:{}", text)).child(SharedString::from_static(text));
}

// The row's context menu: star or unstar, rename, delete. Rename and Delete
// are triggers of their own drawer and dialog, whose builders close this
// menu first.
Entity<vovud_ui::MenuContent> conversation_preview_menu(App& app, const Entity<xmodels::AIChatWindowState>& state,
                                                        std::int64_t id, bool starred)
{
    auto menu = vovud_ui::MenuContent::create(app);
    const auto& m = menu.read(app);
    // This handle closes the menu. Rename and Delete capture it because their overlays are opened
    // from inside the menu, which would otherwise stay open beneath them.
    const auto dismiss = m.popper_state()->renderer();
    m.soft().style([](rizu::StyleRefinement s) {
        s.min_size.width = rizu::Length(rizu::rems(8));
        return s;
    });
    // The action carries only the id and no wanted value, so the label is what tells the user
    // which way the pin will change; it uses the state captured when the menu was built.
    m.item(vovud_ui::MenuItem()
               .id(ElementId("ConversationPreviewStar"))
               .label([starred](const headless::MenuItem&, Window&, App&) {
                   return menu_label(starred ? "Unstar" : "Star").into_any_element();
               })
               .on_click([state, id](Window&, App& app) {
                   xmodels::conversation::change_conversation_is_pinned(app, state, id);
               }));
    // render_override gets the menu's own row and makes it the trigger of a drawer root, so the
    // row keeps its look. The dismiss handle goes to the drawer builder, which emits the event
    // itself, whereas Delete emits it in its own content callback.
    m.item(vovud_ui::MenuItem()
               .id(ElementId("ConversationPreviewRename"))
               .render_override([state, id, dismiss](const headless::MenuItem&, Div row, Window&, App&) {
                   return vovud_ui::PopperRoot<vovud_ui::DrawerContent>::drawer()
                       .child(std::move(row).child(menu_label("Rename").into_any_element()).into_any_element())
                       .content([state, id, dismiss](Window&, App& app) -> std::optional<Entity<vovud_ui::DrawerContent>> {
                           return xconversation::edit_conversation_drawer_content(dismiss, state, id, app);
                       })
                       .into_any_element();
               }));
    m.item(vovud_ui::MenuItem()
               .id(ElementId("ConversationPreviewDelete"))
               .render_override([state, id, dismiss](const headless::MenuItem&, Div row, Window&, App& app) {
                   // The menu's colours are one variant for all its rows:
                   // this row takes the danger colour for its text.
                   Div label = menu_label("Delete");
                   label.style().text.color = theme::Theme::global(app).danger_scale().solid.step(11);
                   return vovud_ui::PopperRoot<vovud_ui::DialogContent>::center()
                       .child(std::move(row).child(std::move(label).into_any_element()).into_any_element())
                       .content([state, id, dismiss](Window&, App& app) -> std::optional<Entity<vovud_ui::DialogContent>> {
                           XLOG_DEBUG(button_target, "conversation_id={}", id);
                           // The dialog builder takes no menu handle, so the menu has to be
                           // dismissed here, before the dialog is built.
                           headless::emit_dismiss_event(dismiss, app);
                           return xconversation::delete_conversation_dialog_content(id, state, app);
                       })
                       .into_any_element();
               }));
    return menu;
}

// Draws one row. The icon is taken by reference and moved into the button, so a call uses it up;
// marks is a copy, so filling it in here does not reach the caller.
AnyElement render_button(App& app, const Entity<xmodels::AIChatWindowState>& window_state, std::int64_t id,
                         const std::optional<SharedString>& name, std::optional<AnyElement>& icon,
                         std::optional<ConversationPreviewButton::Marks> marks)
{
    const auto& state = window_state.read(app);
    if (!marks) {
        // Without given marks they are looked up in the full preview list. The default set here
        // stays if no preview has this id.
        marks.emplace();
        for (const auto& handle : state.conversation_preview_vec_entity.read(app)) {
            const auto& p = handle.read(app);
            if (p.id == id) {
                marks = ConversationPreviewButton::Marks{p.is_pinned.value_or(false), p.is_temporary.value_or(false)};
                break;
            }
        }
    }
    const bool starred = marks->starred;
    const bool temporary = marks->temporary;
    const auto open_id = state.conversation.read(app).id;
    // An id of 0 means that no stored conversation is open, so it must not select a row, even one
    // whose own id is 0.
    const bool selected = open_id != 0 && open_id == id;
    XLOG_DEBUG(button_target, "conversation_id={}, conversation={}", id, open_id);

    vovud_ui::Button button;
    // The cast maps each signed id to its own unsigned value, so ids that differ stay different as
    // element ids.
    button.base_mut().element_id = ElementId(static_cast<std::uint64_t>(id));
    button.base_mut().debug_selector = fmt::format("ConversationPreview-{}", id);
    // A tab stop: Enter opens the conversation, the menu key its menu.
    (void)std::move(button)
        .variant(vovud_ui::ButtonVariant::Ghost)
        .color_variant(theme::ColorVariant::Muted)
        .tab_index(0);
    (void)std::move(button.inner()).selected(selected);
    button.style().justify_content = rizu::AlignContent::Start;
    button.style().overflow.x = rizu::Overflow::Hidden;
    button.style().overflow.y = rizu::Overflow::Hidden;
    button.style().size.width = rizu::Length(rizu::DefiniteLength::fraction(1.0f));
    if (icon)
        (void)std::move(button).child(std::move(*icon));
    // The label grows into the free width, which pushes the mark to the right edge, and truncation
    // cuts a long name instead of widening the row.
    Div label = rizu::div().flex_grow();
    label.style() = kit_common::truncate(std::move(label.style()));
    (void)std::move(button).child(std::move(label).child(preview_label(name)).into_any_element());
    // A row shows one mark at most: a conversation both temporary and starred gets the ghost
    // alone.
    if (temporary)
        (void)std::move(button).child(icon_box(tabler_icons::tabler_icon(TablerIcon::GhostFilled)));
    else if (starred)
        (void)std::move(button).child(icon_box(tabler_icons::tabler_icon(TablerIcon::StarFilled)));
    // The callback captures the id rather than the preview, so it does not depend on the filtered
    // list keeping its order until the click.
    add_button_click(button, [window_state, id](const rizu::ClickEvent&, Window&, App& app) {
        open_conversation_preview(app, window_state, id);
    });
    // An empty name has nothing to tell on hover.
    if (name && !name->view().empty())
        set_button_tooltip(button, *name);
    // A position anchor: only a right press opens the menu, at the pointer.
    auto root = vovud_ui::PopperRoot<vovud_ui::MenuContent>::component();
    root.anchor().popper_anchor_type = headless::PopperAnchorType::Position;
    // The button already uses the bare id as its element id, so the root takes a named child of it
    // to keep their states apart.
    return std::move(root)
        .id(ElementId::named_child(ElementId(static_cast<std::uint64_t>(id)), "ConversationPreviewButton"))
        .child(std::move(button).into_any_element())
        .content([window_state, id, starred](Window&, App& app) -> std::optional<Entity<vovud_ui::MenuContent>> {
            return conversation_preview_menu(app, window_state, id, starred);
        })
        .into_any_element();
}

} // namespace sidebar_view

// Consumes the object: the entity handles move into the closure, and the state behind them is read
// only when the component renders.
rizu::AnyElement AIChatSidebar::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        sidebar_view::sidebar_type_path,
        [window_state = std::move(m_window_state), app_state = std::move(m_app_state)](rizu::Window& window,
                                                                                        rizu::App& app) {
            return sidebar_view::render_sidebar(window, app, window_state, app_state);
        }));
}

// The handles are copied into a fresh AIChatSidebar on each render because into_any_element
// consumes it, while the view must keep its own.
rizu::AnyElement AIChatSidebarView::render(rizu::Window&, rizu::Context<AIChatSidebarView>&)
{
    return AIChatSidebar(window_state, app_state).into_any_element();
}

// The cached view is given a full-size style of its own, so it fills its parent.
rizu::AnyView AIChatSidebarView::cached(const rizu::Entity<AIChatSidebarView>& view)
{
    return rizu::AnyView::from(view).cached(rizu::StyleBuilder{}.size_full().refinement);
}

// The closure is mutable because render_button moves the icon out of it.
rizu::AnyElement ConversationPreviewButton::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        sidebar_view::button_type_path,
        [window_state = std::move(m_window_state), id = m_id, name = std::move(m_name), icon = std::move(m_icon),
         marks = m_marks](rizu::Window&, rizu::App& app) mutable {
            return sidebar_view::render_button(app, window_state, id, name, icon, marks);
        }));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::ai_chat_sidebar
