/*
 * Draws a three-state checkbox and keeps its state between frames. The element made by
 * into_any_element resolves a CheckboxRenderer and moves the builder into its props; render then
 * turns those into a box with the style and child of the shown state. A click asks on_change, or a
 * plain toggle, for the next state and stores it in the renderer, where shown_state picks it up.
 */
#include "headless/components/checkbox/checkbox.hpp"

#include <chrono>

#include <xlog/log.hpp>

#include "headless/component_element.hpp"
#include "headless/components/animation/animation_element.hpp"

namespace headless {

namespace checkbox_impl {

constexpr const char* renderer_target = "headless::components::checkbox::xrenderer";

// Intermediate goes to Checked just as Unchecked does, so a plain toggle never leads back to
// Intermediate.
CheckboxState next_state(CheckboxState shown)
{
    return shown == CheckboxState::Checked ? CheckboxState::Unchecked : CheckboxState::Checked;
}

} // namespace checkbox_impl

std::string_view debug_form(CheckboxState state)
{
    switch (state) {
    case CheckboxState::Unchecked: return "Unchecked";
    case CheckboxState::Intermediate: return "Intermediate";
    case CheckboxState::Checked: return "Checked";
    }
    return "Unchecked";
}

Checkbox&& Checkbox::element_for(CheckboxState state, rizu::AnyElement element) &&
{
    switch (state) {
    case CheckboxState::Unchecked: unchecked_element = std::move(element); break;
    case CheckboxState::Intermediate: intermediate_element = std::move(element); break;
    case CheckboxState::Checked: checked_element = std::move(element); break;
    }
    return std::move(*this);
}

rizu::AnyElement Checkbox::into_any_element() &&
{
    return rizu::AnyElement::from(ComponentElement(
        "headless::components::checkbox::checkbox::Checkbox",
        [self = std::move(*this)](rizu::Window& window, rizu::App& app) mutable {
            auto renderer = resolve_renderer<CheckboxRenderer>(self.renderer_, self.interactivity_.element_id, window,
                                                               app, [] { return CheckboxRenderer(); });
            // Dropped before self moves into the props, which would otherwise carry a handle to
            // the renderer that holds them.
            self.renderer_.reset();
            app.update(renderer, [&](CheckboxRenderer& r, rizu::Context<CheckboxRenderer>&) {
                r.props = std::move(self);
            });
            return renderer_view(renderer);
        }));
}

// A state stored by a click wins over checked_; with neither set the box is Unchecked.
CheckboxState CheckboxRenderer::shown_state() const
{
    const Checkbox& p = default_option(props);
    if (state)
        return *state;
    return p.checked_.value_or(CheckboxState::Unchecked);
}

rizu::AnyElement CheckboxRenderer::render(rizu::Window&, rizu::Context<CheckboxRenderer>& cx)
{
    Checkbox& p = default_option(props);
    const CheckboxState shown = shown_state();
    rizu::Div box = rizu::Div::with_interactivity(std::exchange(p.interactivity_, rizu::Interactivity{}));
    if (auto base = rizu::fold_style_fns(p.base_style))
        box.style().refine(*base);
    const rizu::StyleFns& state_fns = shown == CheckboxState::Checked   ? p.checked_style
                                      : shown == CheckboxState::Unchecked ? p.unchecked_style
                                                                          : p.intermediate_style;
    // Refined after base_style, so the state's own style wins where both set a field.
    if (auto by_state = rizu::fold_style_fns(state_fns))
        box.style().refine(*by_state);

    std::optional<rizu::AnyElement>& shown_element = shown == CheckboxState::Checked     ? p.checked_element
                                                     : shown == CheckboxState::Unchecked ? p.unchecked_element
                                                                                         : p.intermediate_element;
    rizu::Div holder;
    if (shown_element) {
        holder.child(std::move(*shown_element));
        // A moved-from optional still counts as engaged; the reset keeps a later render from
        // adding the emptied element.
        shown_element.reset();
    }
    // The checked mark fades in, its opacity following the progress of a 150 ms animation; the
    // other two states appear at once.
    if (shown == CheckboxState::Checked) {
        box.child(AnimationElement<rizu::Div>(rizu::ElementId("Checkbox", 1), std::move(holder),
                                              Animation::of(std::chrono::milliseconds(150)))
                      .step([](rizu::Div child, float progress) { return std::move(child).opacity(progress); })
                      .into_any_element());
    } else {
        box.child(std::move(holder));
    }

    // A disabled box gets no click handler here, so neither on_change nor the toggle runs.
    if (!p.disabled_) {
        box.on_click([renderer = cx.entity(), shown, on_change = p.on_change_](const rizu::ClickEvent&,
                                                                               rizu::Window& window, rizu::App& app) {
            XLOG_DEBUG(checkbox_impl::renderer_target, "checkbox_check={}", debug_form(shown));
            // on_change receives the state before the click and returns the one to store, so it
            // can refuse a change by returning its argument.
            const CheckboxState next = on_change ? (*on_change)(shown, window, app) : checkbox_impl::next_state(shown);
            app.update(renderer, [&](CheckboxRenderer& r, rizu::Context<CheckboxRenderer>&) { r.state = next; });
        });
    }
    return box.into_any_element();
}

} // namespace headless
