/*
 * Collects a button's settings through chained calls and renders them into an interactive box. The
 * setters consume the button and hand it on, and style functions pile up in lists that are folded
 * only at render time. Rendering strips a disabled button of its listeners, turns the base into a
 * div, adds the press-and-hold listeners, restores the id and then sets the state styles and
 * children. A running hold is a task in a shared cell kept in the window's element state, so
 * listeners of different frames act on the same task.
 */
#include "headless/components/button/button.hpp"

#include <xlog/log.hpp>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/task.hpp>
#include <rizu/window.hpp>

#include "headless/component_element.hpp"

namespace headless {

namespace button_impl {

constexpr const char* hold_target = "headless::components::button::xcomponents::holdable_button";

// Shared by the hold listeners of one frame and kept across frames; dropping
// the task cancels the hold.
using HoldCell = std::shared_ptr<std::optional<rizu::Task<void>>>;

// When folding yields no style the result is an empty refinement, which changes nothing when
// refined onto another.
rizu::StyleRefinement fold_or_empty(const rizu::StyleFns& list)
{
    return rizu::fold_style_fns(list).value_or(rizu::StyleRefinement{});
}

// Calls back once after the delay and then after every interval. With a delay of 500 ms and an
// interval of 100 ms, the calls come at about 500, 600 and 700 ms. The parameters are taken by
// value because the coroutine runs on after the mouse listener that started it has returned.
rizu::Task<void> hold_loop(rizu::WeakWindow window, rizu::Duration delay, std::optional<rizu::Duration> interval,
                           HoldCallback on_hold)
{
    const rizu::BackgroundExecutor background = window.app().background_executor();
    co_await background.timer(delay);
    auto call = [&] { return window.update([&](rizu::Window& w, rizu::App& app) { (*on_hold)(w, app); }); };
    // A failed window update is logged and ends the hold; without an interval the hold ends after
    // this single call.
    if (!rizu::log_err(call()) || !interval)
        co_return;
    for (;;) {
        // The wait starts after the callback returns, so the callback's own running time adds to
        // the period.
        co_await background.timer(*interval);
        if (!rizu::log_err(call()))
            co_return;
    }
}

// Removes the listeners but leaves styles, focus settings and the id alone. A listener kind that
// is not cleared here would still fire on a disabled button.
void clear_listeners(rizu::Interactivity& i)
{
    i.mouse_down_listeners.clear();
    i.mouse_up_listeners.clear();
    i.mouse_move_listeners.clear();
    i.scroll_wheel_listeners.clear();
    i.key_down_listeners.clear();
    i.key_up_listeners.clear();
    i.modifiers_changed_listeners.clear();
    i.action_listeners.clear();
    i.drop_listeners.clear();
    i.click_listeners.clear();
    i.aux_click_listeners.clear();
    i.drag_listener.reset();
    i.hover_listener.reset();
    i.can_drop.reset();
}

} // namespace button_impl

struct ButtonRender {
    static rizu::AnyElement render(Button button, rizu::Window& window, rizu::App& app);
};

Button::Button(rizu::ElementId id) { m_base.element_id = std::move(id); }

Button&& Button::child(rizu::AnyElement element) &&
{
    m_children.push_back(std::move(element));
    // A plain child that comes first clears the flag. For later children the flag may stay as it
    // is, since is_icon_only also requires exactly one child.
    m_only_child_is_icon = m_children.size() == 1 ? false : m_only_child_is_icon;
    return std::move(*this);
}

Button&& Button::icon(rizu::AnyElement element) &&
{
    m_children.push_back(std::move(element));
    ++m_icon_children;
    m_only_child_is_icon = m_children.size() == 1;
    return std::move(*this);
}

Button&& Button::tab_index(std::int64_t index) &&
{
    m_base.focusable = true;
    m_base.tab_stop = true;
    m_base.tab_index = index;
    // The tab settings live in the base and in the tracked focus handle, so both are set. Only a
    // handle already present at this call is updated.
    if (m_base.tracked_focus_handle)
        m_base.tracked_focus_handle->set_tab_index(index).set_tab_stop(true);
    return std::move(*this);
}

Button&& Button::style(rizu::StyleFn fn) &&
{
    push_style_fn(m_style, std::move(fn));
    return std::move(*this);
}
Button&& Button::active_style(rizu::StyleFn fn) &&
{
    push_style_fn(m_active_style, std::move(fn));
    return std::move(*this);
}
Button&& Button::focus_style(rizu::StyleFn fn) &&
{
    push_style_fn(m_focus_style, std::move(fn));
    return std::move(*this);
}
Button&& Button::selected_style(rizu::StyleFn fn) &&
{
    push_style_fn(m_selected_style, std::move(fn));
    return std::move(*this);
}
Button&& Button::hover_style(rizu::StyleFn fn) &&
{
    push_style_fn(m_hover_style, std::move(fn));
    return std::move(*this);
}

Button&& Button::hold_delay(rizu::Duration delay) &&
{
    m_hold_delay = delay;
    return std::move(*this);
}
Button&& Button::hold_interval(rizu::Duration interval) &&
{
    m_hold_interval = interval;
    return std::move(*this);
}
Button&& Button::on_hold(HoldCallback callback) &&
{
    m_on_hold = std::move(callback);
    return std::move(*this);
}

Button&& Button::disabled(bool value) &&
{
    m_disabled = value;
    return std::move(*this);
}
Button&& Button::selected(bool value) &&
{
    m_selected = value;
    return std::move(*this);
}
Button&& Button::icon_only(bool value) &&
{
    m_icon_only = value;
    return std::move(*this);
}

// The explicit setting is enough by itself; otherwise the sole child must have come through
// `icon`. An icon followed by a label makes two children and gives false.
bool Button::is_icon_only() const
{
    return m_icon_only || (m_children.size() == 1 && m_only_child_is_icon);
}

rizu::AnyElement Button::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        type_path, [button = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            return ButtonRender::render(std::move(button), window, app);
        }));
}

rizu::AnyElement ButtonRender::render(Button b, rizu::Window& window, rizu::App& app)
{
    using namespace button_impl;
    rizu::Interactivity base = std::move(b.m_base);
    if (b.m_disabled) {
        clear_listeners(base);
        // Nothing shows focus on a disabled button: Tab passes it by.
        base.tab_stop = false;
        // Undoes in the handle what tab_index set there; changing the base alone would leave the
        // handle a tab stop.
        if (base.tracked_focus_handle)
            base.tracked_focus_handle->set_tab_stop(false);
    }
    // The id is taken off the base here and given back through `id` below, which turns the
    // finished box into a stateful element. A base without one uses 0.
    const rizu::ElementId id = base.element_id.value_or(rizu::ElementId(0));
    base.element_id.reset();
    rizu::Div box = rizu::Div::with_interactivity(std::move(base));
    box.style().refine_opt(rizu::fold_style_fns(b.m_style));

    // Needs both the delay and the callback; an interval alone sets up nothing.
    if (b.m_hold_delay && b.m_on_hold) {
        // The key is derived from the button's id with a name of its own, which keeps the hold
        // cell apart from state stored under the id itself.
        const rizu::UniqueElementId key =
            window.with_element_id(rizu::ElementId::named_child(id, "hold_task"), [&] { return window.unique_element_id(); });
        XLOG_DEBUG("rizu::window::window::element_state", "unique_element_id={}", key.to_string());
        HoldCell cell = window.with_element_state<HoldCell>(key, [](std::optional<HoldCell> previous, rizu::Window&) {
            XLOG_DEBUG("rizu::window::window::element_state", "element_state.is_some={}", previous.has_value());
            // Reusing the previous cell matters when the window redraws during a press: the
            // release is then seen by a newer frame's listener, which could not reach the task
            // through a new cell.
            HoldCell made = previous ? std::move(*previous) : std::make_shared<std::optional<rizu::Task<void>>>();
            return std::pair(made, made);
        });
        if (!b.m_disabled) {
            // The task gets a weak window, so a pending hold does not keep the window alive.
            rizu::WeakWindow weak = window.to_async(app);
            std::move(box).on_mouse_down(
                rizu::MouseButton::left(),
                [cell, weak, delay = *b.m_hold_delay, interval = b.m_hold_interval,
                 on_hold = b.m_on_hold](const rizu::MouseDownEvent&, rizu::Window&, rizu::App& cx) {
                    XLOG_DEBUG(hold_target, "on_mouse_down");
                    // Assigning drops, and so cancels, a hold still running.
                    *cell = cx.foreground_executor().spawn(hold_loop(weak, delay, interval, on_hold));
                });
            std::move(box).on_mouse_up(rizu::MouseButton::left(),
                                       [cell](const rizu::MouseUpEvent&, rizu::Window&, rizu::App&) {
                                           XLOG_DEBUG(hold_target, "on_mouse_up");
                                           // Dropping the task cancels it whether it is waiting
                                           // for the delay or already repeating; with no hold
                                           // running this does nothing.
                                           cell->reset();
                                       });
            // Leaving the button ends the hold. Seen on every move, also while
            // pressed, when the framework's hover state stays false.
            box.interactivity().hover_listener.reset();
            box.interactivity().mouse_move_listeners.emplace_back(
                [cell](const rizu::MouseMoveEvent&, rizu::DispatchPhase phase, const rizu::Hitbox& hitbox,
                       rizu::Window& w, rizu::App&) {
                    // Limiting this to the bubble phase handles each move once, not again during
                    // capture.
                    if (phase == rizu::DispatchPhase::Bubble && !hitbox.id.is_hovered(w))
                        cell->reset();
                });
        }
    }

    rizu::StatefulElement<rizu::Div> stateful = std::move(box).id(id);
    rizu::Interactivity& i = stateful.interactivity();
    if (i.focusable)
        i.focus_style = fold_or_empty(b.m_focus_style);
    rizu::StyleRefinement hover = fold_or_empty(b.m_hover_style);
    if (b.m_selected) {
        // The selected style goes on top of the hover style, so where both set a value, such as
        // the background, a selected button keeps its selected look under the pointer. The active
        // style is left out for the same button, so pressing does not apply it.
        hover.refine(fold_or_empty(b.m_selected_style));
        i.base_style.refine(fold_or_empty(b.m_selected_style));
    } else {
        i.active_style = fold_or_empty(b.m_active_style);
    }
    i.hover_style = std::move(hover);
    for (rizu::AnyElement& child : b.m_children)
        std::move(stateful).child(std::move(child));
    return std::move(stateful).into_any_element();
}

// Sets the font size for a size step and keeps the text on one line; the rest of the style passes
// through unchanged.
rizu::StyleRefinement text_size_for_size(rizu::StyleRefinement style, std::uint8_t size,
                                         const std::vector<float>& sizes)
{
    const std::size_t index = size >= 3 ? 4 : size;
    // A list too short for the step leaves the font size as passed in: with two entries, size 2
    // changes only the wrapping.
    if (index < sizes.size())
        style.text.font_size = rizu::AbsoluteLength(rizu::Pixels(sizes[index]));
    style.text.white_space = rizu::WhiteSpace::Nowrap;
    return style;
}

} // namespace headless
