/*
 * Lays out the open conversation's threads side by side as resizable columns that scroll sideways
 * together when the window is too narrow for them. The element's entry point opens an id scope and
 * calls the renderer, which fetches its long-lived objects (composer width, resizer, observers)
 * from element state and then builds one column per thread. With two or more threads a column also
 * carries a floating bar, drawn by a cached view, for that thread's settings and deletion.
 * Observers on the content tab and the layout drop the stored column widths. In the vertical
 * layout the composer is placed to the right of the scrolled row.
 */
#include "vovud-ai-chat/chat_window/threads/thread_list_section.hpp"

#include <vector>

#include <fmt/format.h>

#include "../shared/keyed_element_state.hpp"
#include "headless/component_element.hpp"
#include "headless/components/resizer/resizer.hpp"
#include "headless/components/scroll_area/scroll_area.hpp"
#include "kit-common/kit.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "rizu/window.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/chat_window/composer/conversation_input_section.hpp"
#include "vovud-ai-chat/chat_window/composer/thread_settings_drawer.hpp"
#include "vovud-ai-chat/chat_window/messages/message_overlays.hpp"
#include "vovud-ai-chat/chat_window/threads/thread_section.hpp"
#include "vovud-ai-chat/engine/conversation.hpp"
#include "vovud-ui/components/button/button.hpp"
#include "vovud-ui/components/dialog/dialog_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_list_section {

namespace thread_list_detail {

constexpr const char* thread_list_type =
    "vovud_ai_chat::ai_chat_window::xcomponents::thread_list_section::thread_list_section::ThreadListSection";
// Compared as an ElementId with the keys of the resizer's panel map, so the text has to equal the
// id under which a composer width is stored.
constexpr std::string_view composer_panel = "ConversationInputSection";
// The resizer's own minimum, kept while the row shrinks.
constexpr float column_min_width = 100.0f;
// Beside the vertical composer a column keeps room for a line of words:
// narrower, words break inside and the action bar stands on end.
constexpr float vertical_column_min_width = 200.0f;

// Kept as an entity in element state, so the width outlives the frame that first created it.
struct ThreadsSectionRenderer {
    float vertical_composer_width = thread_list_section::vertical_composer_width;
};

using Observers = std::shared_ptr<std::vector<rizu::Subscription>>;

// Forgets stored panel widths; `keep_composer` spares the vertical composer's.
void column_drop_widths(const rizu::Entity<headless::ResizerRenderer>& resizer, bool keep_composer, rizu::App& app)
{
    // The update closure runs while this function is still on the stack, which is why it may
    // capture keep_composer by reference.
    resizer.update(app, [&](headless::ResizerRenderer& r, rizu::Context<headless::ResizerRenderer>& cx) {
        // A panel is erased unless both conditions hold. With keep_composer false the inner test
        // fails for each key and the map ends up empty; with it true, just the entry keyed by
        // composer_panel stays.
        std::erase_if(r.panels, [&](const auto& panel) {
            return !(keep_composer && panel.first == rizu::ElementId(composer_panel));
        });
        // Erasing from the map tells nobody by itself; the notify lets observers of the resizer
        // see that widths are gone.
        cx.notify();
    });
}

// Subscribes to the two settings that make stored widths stale. The caller must keep the returned
// handle, because the subscriptions live in the shared vector.
Observers column_observers(const xmodels::AIChatWindowState& state,
                             const rizu::Entity<headless::ResizerRenderer>& resizer, rizu::App& app)
{
    auto observers = std::make_shared<std::vector<rizu::Subscription>>();
    // The callbacks hold a weak handle, so a subscription does not keep the resizer alive after
    // its element state is dropped.
    auto weak = resizer.downgrade();
    // A change of content tab passes true for keep_composer: the thread columns go back to an even
    // start and a stored composer width survives.
    observers->push_back(app.observe(state.content_tab.entity_id(), [weak](rizu::App& app) {
        auto strong = weak.upgrade();
        if (strong)
            column_drop_widths(*strong, true, app);
        // Reports whether the resizer still existed, so the result turns false once there is
        // nothing left to reset.
        return strong.has_value();
    }));
    // A change of layout passes false and clears the whole map, since the columns' minimum moves
    // between 100 and 200 pixels and old widths were chosen for the other arrangement.
    observers->push_back(app.observe(state.conversation_section_layout.entity_id(), [weak](rizu::App& app) {
        auto strong = weak.upgrade();
        if (strong)
            column_drop_widths(*strong, false, app);
        return strong.has_value();
    }));
    return observers;
}

// Works without a theme global too: the lookup yields a pointer, and when that is null a fixed
// light grey is used instead.
rizu::Hsla column_border(rizu::App& app)
{
    if (const auto* t = app.try_global<theme::Theme>())
        return t->border();
    return rizu::hsla_from_u32(0xd9d9e0ff);
}

rizu_image::Svg column_icon(tabler_icons::TablerIcon which)
{
    return tabler_icons::tabler_icon(which).size(rizu::Length(rizu::Pixels(16))).flex_none();
}

// The floating bar of one column: the thread's settings, then its deletion.
rizu::AnyElement column_actions(const ThreadListSection& self, const xmodels::Thread& thread, rizu::Hsla border,
                             rizu::App& app)
{
    // Built in steps because the model name is optional. std::move on the button is just a cast
    // that selects the rvalue builder methods, which change it in place, so the variable stays
    // usable until it is handed over as an element.
    auto settings = vovud_ui::Button().radius(theme::Radius::Full).variant(vovud_ui::ButtonVariant::Ghost).tab_index(10);
    // When the thread's model can't be found the label is skipped and the button shows its icon
    // alone.
    if (auto name = thread_model_name(app, self.app_state, thread)) {
        // In a narrow column the name gives way (with an ellipsis) before the bar leaves the column.
        rizu::Div label = rizu::div().min_w(rizu::Length(rizu::Pixels(0))).overflow_hidden();
        // The style is moved out, given truncation and moved back, so the settings already on the
        // label are kept.
        label.style() = kit_common::truncate(std::move(label.style()));
        std::move(settings).child(std::move(label).child(rizu::into_any_element(std::move(*name))).into_any_element());
    }
    std::move(settings).child_svg(column_icon(tabler_icons::TablerIcon::MessageCog));
    auto remove = vovud_ui::Button()
                      .radius(theme::Radius::Full)
                      .variant(vovud_ui::ButtonVariant::Ghost)
                      .color_variant(theme::ColorVariant::Danger)
                      .child_svg(column_icon(tabler_icons::TablerIcon::Trash));
    auto remove_root = vovud_ui::PopperRoot<vovud_ui::DialogContent>::center()
                           .child(std::move(remove).into_any_element())
                           .content([state = self.window_state, id = thread.id](rizu::Window&, rizu::App& app) {
                               // The dialog is built when the popper asks for its content. The
                               // window state and the thread id are captured by value because the
                               // thread reference belongs to this render.
                               return std::optional(message_list_section::delete_thread_dialog(state, id, app));
                           });

    // A zero minimum width lets the bar become narrower than its content, which the truncated
    // label needs in order to give way.
    rizu::Div bar = rizu::div()
                        .min_w(rizu::Length(rizu::Pixels(0)))
                        .p(rizu::rems(0.25f))
                        .border_1()
                        .border_color(border)
                        .rounded(rizu::AbsoluteLength(rizu::Pixels(9999)))
                        .flex()
                        .flex_row()
                        .items_center()
                        .justify_center()
                        .gap(rizu::DefiniteLength(rizu::rems(0.5f)))
                        .cursor_pointer();
    bar.style() = theme::subtle_shadow(std::move(bar.style()));
    bar.style().glass_type = rizu::GlassType::Liquid;
    // The settings trigger may shrink below its content: its holder has no
    // content-sized minimum, and the trigger fills the holder.
    rizu::AnyElement settings_root = rizu::div()
                                         .min_w(rizu::Length(rizu::Pixels(0)))
                                         .child(xthread::edit_thread::thread_settings_drawer_root(
                                             self.window_state, self.app_state, thread.id,
                                             std::move(settings).into_any_element()))
                                         .into_any_element();
    std::move(bar)
        .debug_selector(fmt::format("thread-actions-{}", thread.id))
        .occlude()
        .child(std::move(settings_root))
        .child(std::move(remove_root).into_any_element());
    // The full-width row pushes the bar to the right edge, so a short bar hugs the corner while a
    // long one can use the whole row.
    return rizu::div().w_full().flex().flex_row().justify_end().child(std::move(bar).into_any_element()).into_any_element();
}

// A column's bar as a view of its own, cached at the height it drew at: it
// renders again only for what it read (its thread, the model names, a
// button's hover), so a key typed in the composer replays it.
struct ColumnActionsView {
    ThreadListSection section;
    rizu::Entity<xmodels::Thread> thread;

    rizu::AnyElement render(rizu::Window&, rizu::Context<ColumnActionsView>& cx)
    {
        return column_actions(section, thread.read(cx.app), column_border(cx.app), cx.app);
    }
};

// The factory captures by reference, but the view it makes owns copies of the section and the
// thread handle and can render in later frames.
rizu::AnyElement cached_column_actions(const ThreadListSection& self, const rizu::Entity<xmodels::Thread>& thread,
                                       rizu::Window& window, rizu::App& app)
{
    // Keyed by the thread's entity: a conversation loaded again makes new ones.
    auto view = window.use_state_entity<ColumnActionsView>(
        rizu::ElementId(rizu::SharedString::from_static("ColumnActions"), thread.entity_id().as_u64()), app,
        [&] { return ColumnActionsView{self, thread}; });
    // The bar keeps to the column's bottom-right corner and never reaches past its left edge.
    rizu::StyleRefinement place;
    place.position = rizu::Position::Absolute;
    // With a rem of 16 pixels the insets take 8 on the left and 24 on the right, so a 200 pixel
    // column leaves the bar at most 168.
    place.inset.left = rizu::Length(rizu::rems(0.5f));
    place.inset.right = rizu::Length(rizu::rems(1.5f));
    place.inset.bottom = rizu::Length(rizu::rems(0.75f));
    return rizu::AnyView::from(view).cached_at_drawn_height(std::move(place)).into_any_element();
}

// Expects to run inside an element id scope, as the keyed states below are looked up under it. The
// section is taken by value, since its handles are copied into the columns and the composer.
rizu::AnyElement render(ThreadListSection self, rizu::Window& window, rizu::App& app)
{
    auto section = keyed_element_state<rizu::Entity<ThreadsSectionRenderer>>(
        window, "renderer_entity", [&] { return app.new_entity<ThreadsSectionRenderer>([] { return ThreadsSectionRenderer{}; }); });
    // The resizer has to persist between frames because it holds the widths the user dragged.
    auto resizer = keyed_element_state<rizu::Entity<headless::ResizerRenderer>>(window, "resizer_renderer_entity", [&] {
        return app.new_entity<headless::ResizerRenderer>([] { return headless::ResizerRenderer{}; });
    });
    const rizu::Hsla border = column_border(app);
    // The observers are created through keyed element state too: once for this element, not on
    // each frame, and they stay subscribed as long as that state is kept.
    const auto& state = self.window_state.read(app);
    (void)keyed_element_state<Observers>(window, "element_state_on",
                                   [&] { return column_observers(state, resizer, app); });

    const auto& conversation = state.conversation.read(app);
    // A copy of the handles, so the loop does not walk a list inside the app while the column
    // builders receive the app as mutable. Id 0 means no stored conversation is open, and the row
    // stays empty.
    std::vector<rizu::Entity<xmodels::Thread>> threads;
    if (conversation.id != 0)
        threads = conversation.thread_vec_entity.read(app);
    // A lone thread gets no bar, so from this view a conversation can't be emptied of its last
    // thread.
    const bool with_actions = threads.size() >= 2;
    const bool vertical =
        state.conversation_section_layout.read(app).value == xmodels::ConversationSectionLayout::vertical;
    const float min_width = vertical ? vertical_column_min_width : column_min_width;

    // One handle renderer is shared by the columns; it paints the divider in the border colour
    // read for this frame.
    auto handle = std::make_shared<headless::HandleRenderer>(
        [border](rizu::Div line, rizu::Window&, rizu::App&) { return std::move(line).bg(border).into_any_element(); });
    auto row = headless::Resizer(rizu::ElementId::code_location())
                   .axis(headless::ResizerAxis::Horizontal)
                   .renderer(resizer);
    const auto provider = self.app_state.read(app).open_ai_provider;
    // What the columns need at least; a narrower section scrolls them sideways.
    const float least_width = min_width * static_cast<float>(threads.size());
    for (const auto& entity : threads) {
        const xmodels::Thread& thread = entity.read(app);
        // The column is positioned relative so that the absolutely placed bar measures its insets
        // from this column and not from the row.
        auto column = rizu::div().debug_selector(fmt::format("thread-{}", thread.id)).relative().size_full().overflow_hidden().child(
            // Keyed by the thread: each column keeps its own scroll position.
            thread_section::cached_thread_section(
                thread_section::ThreadSection{rizu::ElementId(rizu::SharedString::from_static("ThreadSection"),
                                                              static_cast<std::uint64_t>(thread.id)),
                                              entity, provider, self.window_state, self.app_state},
                window, app));
        if (with_actions)
            std::move(column).child(cached_column_actions(self, entity, window, app));
        // Panels are keyed by thread id, so a stored width follows its thread when a neighbour is
        // added or removed.
        std::move(row).panel(headless::Resizable(rizu::ElementId(static_cast<std::uint64_t>(thread.id)))
                                       .min_size(min_width)
                                       .fill(true)
                                       .handle_renderer(handle)
                                       .child(std::move(column).into_any_element()));
    }
    // Three threads in the vertical layout need 3 × 200 = 600 pixels, otherwise 3 × 100 = 300. In
    // a 500 pixel space the first row stays 600 wide and scrolls, while the second simply fills
    // the space.
    row.style().min_size.width = rizu::Length(rizu::Pixels(least_width));
    headless::ScrollArea sideways;
    auto columns = std::move(sideways)
                       .axis(headless::ScrollAxis::Horizontal)
                       .fill(true)
                       .child(std::move(row).into_any_element())
                       .into_any_element();
    // In the other layout the columns are the whole result; no composer is drawn here.
    if (!vertical)
        return columns;
    // The vertical composer stands beside the scrolled row, not in it: its
    // send button never leaves the window, however many columns there are.
    const float width = section.read(app).vertical_composer_width;
    auto composer = rizu::div()
                        .flex_none()
                        .h_full()
                        .w(rizu::Length(rizu::Pixels(width)))
                        .border_color(border)
                        .child(conversation_input_section::vertical_conversation_input_section(
                            self.message_text_area_renderer, self.window_state, self.app_state, window, app));
    composer.style().border_widths.left = rizu::AbsoluteLength(rizu::Pixels(1));
    // The holder of the columns grows into what the composer leaves. Its zero minimum width
    // matters: without it the row's least width would count as the holder's own and push the
    // composer out.
    return rizu::div()
        .flex()
        .flex_row()
        .size_full()
        .child(rizu::div().relative().flex_grow().min_w(rizu::Length(rizu::Pixels(0))).h_full().child(std::move(columns)))
        .child(std::move(composer))
        .into_any_element();
}

} // namespace thread_list_detail

using namespace thread_list_detail;

// Returns nothing when the thread's provider and model pair isn't found, so callers have to cope
// with a missing name.
std::optional<rizu::SharedString> thread_model_name(rizu::App& app, const rizu::Entity<AppState>& app_state,
                                                    const xmodels::Thread& thread)
{
    auto found = xerod::conversation::find_provider_model(app, thread.provider_id, thread.model_id, app_state);
    if (!found)
        return std::nullopt;
    return found->model.name();
}

rizu::AnyElement ThreadListSection::into_any_element() &&
{
    // The closure is mutable because render consumes the section it captured, which makes it good
    // for a single call.
    return rizu::AnyElement::from(headless::ComponentElement(
        thread_list_type, [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            // Opens the id scope in which render finds its renderer, resizer and observers again
            // on the next frame.
            return window.with_element_id(rizu::ElementId::code_location(),
                                          [&] { return render(std::move(self), window, app); });
        }));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::thread_list_section
