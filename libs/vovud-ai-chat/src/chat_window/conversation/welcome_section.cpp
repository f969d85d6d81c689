/*
 * Draws a welcome screen: a serif title that settles into place above two cards of links, one for
 * actions inside the app and one for web pages. WelcomeSection hands its two entities to a
 * component whose callback calls render, which puts the whole tree together. One animator renderer
 * entity is shared by the title and by the click handler of the root element, so a click there can
 * reset and replay the greeting. The link handlers hold entities or string views and look up what
 * they need at the time of the click, not when the screen is drawn.
 */
#include "vovud-ai-chat/chat_window/conversation/welcome_section.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "headless/component_element.hpp"
#include "headless/components/animator/animator.hpp"
#include "kit-common/kit.hpp"
#include "rizu/div.hpp"
#include "rizu/platform.hpp"
#include "theme/theme.hpp"
#include "vovud-ai-chat/app_state/app_state.hpp"
#include "vovud-ai-chat/model/ai_chat_window_state.hpp"
#include "vovud-ai-chat/settings_window/settings_window.hpp"
#include "vovud-ui/typography/link.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents::welcome_section {

namespace welcome_detail {

using rizu::AnyElement;
using rizu::App;
using rizu::Div;
using rizu::Entity;
using rizu::ElementId;
using rizu::SharedString;
using rizu::Window;
using Step = WelcomeTextAnimatorStep;
using TitleRenderer = headless::AnimatorRenderer<Step, Div>;

constexpr const char* type_path = "vovud_ai_chat::ai_chat_window::xcomponents::welcome_section::WelcomeSection";

// Both members are views and own no text. The entries must point at storage that outlives the
// click handlers, as the string literals below do.
struct ResourceLink {
    std::string_view label;
    std::string_view url;
};
// Links appear in this order. A label also becomes the element id in link_label, so the labels
// have to differ from each other.
constexpr ResourceLink resource_links[] = {
    {"Vovud", "https://vovud.app"},
    {"View Blog", "https://vovud.app/blog"},
    {"View Docs", "https://vovud.app/docs"},
};

rizu::DefiniteLength px_len(float v)
{
    return rizu::DefiniteLength(rizu::Pixels(v));
}

float space(const theme::Theme& theme, std::size_t step)
{
    return kit_common::space(theme, step);
}

// Works on a copy of the theme's border colour and halves its alpha, so the theme itself stays as
// it was: an alpha of 1.0 becomes 0.5, and 0.4 becomes 0.2.
rizu::Hsla half_border(const theme::Theme& theme)
{
    rizu::Hsla c = theme.border();
    c.a *= 0.5f;
    return c;
}

// Takes the div by value and gives it back, so a caller can pass a fresh div and go on chaining on
// the result.
Div serif(Div d)
{
    d.style().text.font_family = SharedString::from_static("IBM Plex Serif");
    return d;
}

// Marks every scene as not started and plays the greeting again from now.
void restart_title(App& app, const Entity<TitleRenderer>& renderer)
{
    renderer.update(app, [&](TitleRenderer& r, rizu::Context<TitleRenderer>& cx) {
        // Scenes and props may each be unset, so each is checked before use. With neither set, the
        // call just moves the step back and notifies.
        if (r.scenes)
            for (auto& [step, scene] : *r.scenes) {
                // The end mark and the start time are cleared together; a scene that has already
                // run would otherwise carry one of them into the replay.
                scene.completed = false;
                scene.start.reset();
            }
        // The step goes back to High before advance is called, so the sequence begins at the
        // raised position and next_step leads on to Low.
        r.current_step = Step::WelcomeTextHigh;
        if (r.props)
            r.advance(app);
        cx.notify();
    });
}

// Builds the title line and wraps it in a two-step animator. Only the bottom padding of the line
// moves: High sets it to the raised value, Low brings it down to zero, and the border under the
// text moves with it.
AnyElement welcome_title(const theme::Theme& theme, const Entity<TitleRenderer>& renderer)
{
    Div text = serif(rizu::div()).text_size(rizu::AbsoluteLength(rizu::rems(2)));
    Div line = rizu::div().debug_selector("WelcomeTitle").flex().flex_row().items_center().justify_center().px(px_len(space(theme, 4)));
    line.style().border_widths.bottom = rizu::AbsoluteLength(rizu::Pixels(1));
    line.style().border_color = half_border(theme);

    using Animate = std::function<void(Div&, float, Window&, App&)>;
    // Makes a callback that shrinks the bottom padding as progress p goes from 0 to 1. With px at
    // 8, p = 0 gives 8, p = 0.5 gives 4 and p = 1 gives 0. The value px is captured by copy
    // because the callback runs after this function has returned.
    auto padding = [](float px) {
        return std::make_shared<const Animate>([px](Div& d, float p, Window&, App&) {
            d.style().padding.bottom = px_len(px * (1.0f - p));
        });
    };
    headless::Animator<Step, Div> animator(ElementId("WelcomeTextAnimator"));
    animator.child = std::move(line).child(std::move(text).child(SharedString::from_static("Welcome to Vovud AI Chat")));
    animator.initial_step = Step::WelcomeTextHigh;
    animator.advance = true;
    // High is followed by Low, and Low by nothing, so the greeting plays once and stops until
    // restart_title sets the step back.
    animator.next_step = std::make_shared<const std::function<std::optional<Step>(Step, App&)>>(
        [](Step step, App&) -> std::optional<Step> {
            if (step == Step::WelcomeTextHigh)
                return Step::WelcomeTextLow;
            return std::nullopt;
        });
    animator.renderer = renderer;
    // High holds the raised line for one frame; Low lowers it.
    auto raised = std::make_shared<const Animate>(
        [](Div& d, float, Window&, App&) { d.style().padding.bottom = px_len(welcome_title_raised_px); });
    // Low starts at the same padding that High holds, since p = 0 yields the full raised value, so
    // there is no jump between the two scenes.
    return std::move(animator)
        .scene(Step::WelcomeTextHigh, headless::AnimatorScene<Div>{.on_animate = std::move(raised)})
        .scene(Step::WelcomeTextLow,
               headless::AnimatorScene<Div>{.duration = std::chrono::milliseconds(welcome_title_settle_ms),
                                            .on_animate = padding(welcome_title_raised_px)})
        .into_any_element();
}

// Returns the link without a click handler; render adds one to each. The label serves as both text
// and id.
rizu::StatefulElement<Div> link_label(App& app, std::string_view label)
{
    // 7: no size of its own, the card's text size.
    return vovud_ui::Link::create(7, app)
        .child(SharedString(std::string(label)))
        .id(ElementId(SharedString(std::string(label))));
}

// The title is used as the element id as well as the heading, so cards shown side by side need
// different titles. The items are moved in and end up below the heading in the order given.
rizu::StatefulElement<Div> card(const theme::Theme& theme, std::string_view title, std::vector<AnyElement> items)
{
    const auto& muted = theme.muted_scale().solid;
    Div heading = serif(rizu::div()).text_color(muted.step(9)).mb(rizu::Length(rizu::Pixels(space(theme, 1))));
    heading.style().text.font_weight = rizu::FontWeight{kit_common::font_weight(theme, 3)};
    return theme.rounded(rizu::div())
        .id(ElementId(SharedString(std::string(title))))
        .flex()
        .flex_col()
        .items_start()
        .justify_start()
        .w(rizu::Length(rizu::rems(14)))
        .py(px_len(space(theme, 5)))
        .px(px_len(space(theme, 7)))
        .gap(px_len(space(theme, 1) / 4))
        .border_1()
        .border_color(half_border(theme))
        .bg(muted.step(2))
        .hover([hover = muted.step(3)](rizu::StyleBuilder s) { return std::move(s).bg(hover); })
        .child(std::move(heading).child(SharedString(std::string(title))))
        .children(std::move(items));
}

AnyElement render(Window& window, App& app, const Entity<xmodels::AIChatWindowState>& window_state,
                  const Entity<AppState>& app_state)
{
    const auto& theme = theme::Theme::global(app);
    // This entity is what ties the click on the root to the animation: restart_title must get the
    // same renderer that welcome_title gives to the animator, or the replay would change state
    // that nothing draws.
    auto title_renderer = headless::element_state_renderer<TitleRenderer>(
        ElementId("WelcomeSection"), window, app, [] { return TitleRenderer(); }, "animator_renderer_entity");

    std::vector<AnyElement> start_items;
    start_items.push_back(link_label(app, "Start Conversation")
                              .on_click([window_state](const rizu::ClickEvent&, Window&, App& app) {
                                  // The tab entity is read from the window state inside the
                                  // handler, so the click acts on the one that is current then.
                                  xmodels::set_ai_chat_content_tab(app, window_state.read(app).content_tab,
                                                                   xmodels::AIChatContentTab::new_conversation);
                              })
                              .into_any_element());
    start_items.push_back(link_label(app, "Open Settings")
                              .on_click([app_state](const rizu::ClickEvent&, Window&, App& app) {
                                  settings_window::open_settings_window(app_state, app);
                              })
                              .into_any_element());

    std::vector<AnyElement> links;
    for (const auto& link : resource_links)
        links.push_back(link_label(app, link.label)
                            .on_click([url = link.url](const rizu::ClickEvent&, Window&, App& app) {
                                app.platform().open_url(url);
                            })
                            .into_any_element());
    auto resources = rizu::div()
                        .id(ElementId("Resources"))
                        .flex()
                        .flex_col()
                        .w(rizu::Length(rizu::rems(12)))
                        .gap(px_len(1))
                        .children(std::move(links));

    std::vector<AnyElement> cards;
    cards.push_back(card(theme, "Getting Started", std::move(start_items)).into_any_element());
    std::vector<AnyElement> resource_items;
    resource_items.push_back(std::move(resources).into_any_element());
    cards.push_back(card(theme, "Resources", std::move(resource_items)).into_any_element());

    // The root fills the window area given to it and centres its content, so a click on the empty
    // space around the cards also replays the title.
    return rizu::div()
        .id(ElementId("WelcomeSection"))
        .debug_selector("WelcomeSection")
        .size_full()
        .flex()
        .flex_col()
        .items_center()
        .justify_center()
        .gap(px_len(space(theme, 8)))
        .on_click([title_renderer](const rizu::ClickEvent&, Window&, App& app) { restart_title(app, title_renderer); })
        .child(welcome_title(theme, title_renderer))
        .child(rizu::div().flex().flex_row().gap(px_len(space(theme, 6))).children(std::move(cards)))
        .into_any_element();
}

} // namespace welcome_detail

// Consumes the section: both entities are moved into the component's callback, which keeps them
// for as long as it may be asked to render. The WelcomeSection object should not be used
// afterwards.
rizu::AnyElement WelcomeSection::into_any_element() &&
{
    return rizu::AnyElement::from(headless::ComponentElement(
        welcome_detail::type_path, [window_state = std::move(m_window_state), app_state = std::move(m_app_state)](
                                       rizu::Window& window, rizu::App& app) {
            return welcome_detail::render(window, app, window_state, app_state);
        }));
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents::welcome_section
