/*
 * Lays out an open conversation: thread columns, a striped banner above them when the conversation
 * is temporary, and in the horizontal layout a composer layer on top. render computes the height
 * the composer needs and ends the columns that far above the bottom edge. The columns live in
 * their own cached view, kept under a key in the window's element state. One text input entity
 * goes to both the columns and the composer layer.
 */
#include "vovud-ai-chat/chat_window/conversation/conversation_section.hpp"

#include "../shared/keyed_element_state.hpp"
#include "headless/component_element.hpp"
#include "headless/components/text_input/text_input_renderer.hpp"
#include "rizu/div.hpp"
#include "rizu/view.hpp"
#include "tabler-icons/tabler_icon_element.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/chat_window/composer/composer_layout.hpp"
#include "vovud-ai-chat/chat_window/composer/conversation_input_section.hpp"
#include "vovud-ai-chat/chat_window/threads/thread_list_section.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_section {

namespace section_detail {

using rizu::AnyElement;
using rizu::App;
using rizu::Div;
using rizu::Entity;
using rizu::SharedString;
using rizu::Window;

constexpr const char* type_path =
    "vovud_ai_chat::ai_chat_window::xcomponents::conversation_section::ConversationSection";

// Diagonal stripes `width` px wide with `interval` px between them, packed
// into the one number the renderer's slash fill reads.
rizu::SlashPattern slash_pattern(rizu::Hsla color, std::uint32_t width, std::uint32_t interval)
{
    // For width 8 and interval 8 this gives 8 * 255 * 65535 + 8 * 255 = 133693440, which a float
    // holds exactly. The product is taken in 64 bits because 32 would overflow from a width of
    // 258. Floats near this size are 8 apart, so other pairs may be rounded slightly.
    const std::uint64_t packed = std::uint64_t{width} * 255 * 0xffff + std::uint64_t{interval} * 255;
    return rizu::SlashPattern{color, static_cast<float>(packed)};
}

AnyElement temporary_banner(const theme::Theme& theme)
{
    // Only the colour of the border is set in this chain; the width follows below for the bottom
    // edge alone, so the banner gets a single line towards the threads.
    Div banner = rizu::div()
                     .debug_selector("TemporaryBanner")
                     .w_full()
                     .flex()
                     .flex_col()
                     .items_center()
                     .p(rizu::DefiniteLength(rizu::rems(0.5f)))
                     .border_color(theme.border())
                     .bg(slash_pattern(theme.scale(theme::ColorVariant::Primary).solid.step(3), 8, 8));
    banner.style().border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    auto icon = tabler_icons::tabler_icon(tabler_icons::TablerIcon::GhostFilled)
                    .size(rizu::Length(rizu::rems(1)))
                    .text_color(theme.muted_scale().solid.step(12));
    return std::move(banner)
        .child(rizu::div()
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(rizu::DefiniteLength(rizu::rems(0.5f)))
                   .child(std::move(icon).into_any_element())
                   .child(SharedString::from_static(temporary_banner_text)))
        .into_any_element();
}

// The thread columns as a view of their own, cached at the box they fill:
// they render again only for what they read (the conversation, its threads,
// a column's stream or width), so a key typed in the composer replays them.
struct ThreadListView {
    // Holds the entity handles the view was built with, so later renders read current data through
    // them rather than from a snapshot.
    thread_list_section::ThreadListSection section;
    AnyElement render(Window&, rizu::Context<ThreadListView>&)
    {
        // Converts a temporary copy, because the conversion may consume its object and the view
        // has to keep the section for its next render.
        return thread_list_section::ThreadListSection(section).into_any_element();
    }
};

// The thread columns take the rest of the column's height.
AnyElement thread_list(const Entity<headless::TextInputRenderer>& text, const Entity<xmodels::AIChatWindowState>& state,
                       const Entity<AppState>& app_state, Window& window, App& app)
{
    // The factory captures the handles passed on the call that runs it, and a view kept under this
    // key goes on using them. The outer braces fill ThreadListView, the inner ones its section.
    auto view = keyed_element_state<Entity<ThreadListView>>(window, "ThreadListView", [&] {
        return app.new_entity<ThreadListView>([&] { return ThreadListView{{text, state, app_state}}; });
    });
    // Growing takes the height the banner leaves. The zero minimum lets this flex item become
    // smaller than its content; without it, tall columns could push past the space reserved for
    // the composer.
    return rizu::div()
        .debug_selector("ThreadListSection")
        .relative()
        .flex_grow()
        .min_h(rizu::Length(rizu::Pixels(0)))
        .child(rizu::AnyView::from(view).cached(rizu::StyleBuilder{}.size_full().refinement).into_any_element())
        .into_any_element();
}

AnyElement render(Window& window, App& app, const Entity<headless::TextInputRenderer>& text,
                  const Entity<xmodels::AIChatWindowState>& window_state, const Entity<AppState>& app_state)
{
    const auto& theme = theme::Theme::global(app);
    const auto& state = window_state.read(app);
    const bool horizontal =
        state.conversation_section_layout.read(app).value == xmodels::ConversationSectionLayout::horizontal;
    // Depends on the layout as well as on the message's row count and row height, so the columns
    // give up space as the text being typed grows.
    const float reserve = conversation_input_section::composer_reserve(horizontal, state.message_row_count,
                                                                       state.message_row_height);
    const bool temporary = state.conversation.read(app).is_temporary;

    // Pinned to all four edges, with the bottom one raised by the reserve: in a section 800 px
    // high, a reserve of 120 leaves 680 for the banner and the columns.
    Div threads = rizu::div()
                      .debug_selector("ConversationThreads")
                      .absolute()
                      .top(rizu::Length(rizu::Pixels(0)))
                      .left(rizu::Length(rizu::Pixels(0)))
                      .right(rizu::Length(rizu::Pixels(0)))
                      .bottom(rizu::Length(rizu::Pixels(reserve)))
                      .flex()
                      .flex_col();
    // The banner goes in before the list because child order is the top-to-bottom order of this
    // column. The results of child() are dropped and threads is used again, so these statements
    // rely on child() changing the Div in place.
    if (temporary)
        (void)std::move(threads).child(temporary_banner(theme));
    (void)std::move(threads).child(thread_list(text, window_state, app_state, window, app));

    // Being relative, the root is what the absolute threads box and composer layer measure their
    // edges from. The threads are added first, so the composer layer comes after them and lies on
    // top.
    Div root = rizu::div()
                   .debug_selector("ConversationSection")
                   .relative()
                   .size_full()
                   .min_w(rizu::Length(rizu::rems(32)))
                   .child(std::move(threads));
    // The horizontal composer is a layer over the whole section that places
    // itself; the vertical one belongs to the thread columns' row.
    if (horizontal)
        (void)std::move(root).child(
            rizu::div()
                .debug_selector("ComposerLayer")
                .absolute()
                .inset_0()
                .child(conversation_input_section::conversation_input_section(text, window_state, app_state, window, app)));
    return std::move(root).into_any_element();
}

} // namespace section_detail

// Hands all three handles to the component's callback, leaving this object spent.
rizu::AnyElement ConversationSection::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        section_detail::type_path,
        [text = std::move(m_message_text_area_renderer), window_state = std::move(m_window_state),
         app_state = std::move(m_app_state)](rizu::Window& window, rizu::App& app) {
            return section_detail::render(window, app, text, window_state, app_state);
        }));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::conversation_section
