#pragma once

// A three-state checkbox without a look: the caller gives the element shown
// for each state and style lists for the box; a click cycles the state (or
// asks `on_change`), and the checked element fades in over 150 ms. The
// state a click chose lives in the `CheckboxRenderer` and wins over the
// builder's `checked` from then on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/styled.hpp>

#include "theme/theme.hpp"

namespace headless {

enum class CheckboxState : std::uint8_t { Unchecked, Intermediate, Checked };
std::string_view debug_form(CheckboxState state);

class CheckboxRenderer;

// Read only by the kits; the defaults are those of both looks.
struct CheckboxAppearance {
    bool high_contrast = false;
    // 0 to 2.
    std::uint8_t size = 1;
    // 0 Classic, 1 Surface, 2 Soft.
    std::uint8_t variant = 1;
    theme::ColorVariant color_variant = theme::ColorVariant::Muted;
    // None defers to the colour variant.
    std::optional<palette::AccentColor> accent;
    theme::Radius radius = theme::Radius::Medium;
};

class Checkbox : public rizu::Styled<Checkbox>, public rizu::InteractiveElement<Checkbox> {
public:
    using OnChange = std::shared_ptr<const std::function<CheckboxState(CheckboxState, rizu::Window&, rizu::App&)>>;

    Checkbox() = default;
    explicit Checkbox(rizu::ElementId id) { interactivity_.element_id = std::move(id); }

    rizu::StyleRefinement& style() { return interactivity_.base_style; }
    rizu::Interactivity& interactivity() { return interactivity_; }

    Checkbox&& checked(std::optional<CheckboxState> state) &&
    {
        checked_ = state;
        return std::move(*this);
    }
    Checkbox&& disabled(bool disabled) &&
    {
        disabled_ = disabled;
        return std::move(*this);
    }
    Checkbox&& on_change(std::function<CheckboxState(CheckboxState, rizu::Window&, rizu::App&)> f) &&
    {
        on_change_ = std::make_shared<const std::function<CheckboxState(CheckboxState, rizu::Window&, rizu::App&)>>(
            std::move(f));
        return std::move(*this);
    }
    Checkbox&& element_for(CheckboxState state, rizu::AnyElement element) &&;
    // Replaces any renderer set before.
    Checkbox&& renderer(rizu::Entity<CheckboxRenderer> renderer) &&
    {
        this->renderer_ = std::move(renderer);
        return std::move(*this);
    }

    rizu::AnyElement into_any_element() &&;

    rizu::Interactivity interactivity_;
    rizu::StyleFns base_style;
    rizu::StyleFns checked_style;
    rizu::StyleFns unchecked_style;
    rizu::StyleFns intermediate_style;
    std::optional<rizu::Entity<CheckboxRenderer>> renderer_;
    // Taken out by the render of the frame they were built in.
    std::optional<rizu::AnyElement> checked_element;
    std::optional<rizu::AnyElement> unchecked_element;
    std::optional<rizu::AnyElement> intermediate_element;
    OnChange on_change_;
    bool disabled_ = false;
    std::optional<CheckboxState> checked_;
    CheckboxAppearance appearance;
};

class CheckboxRenderer {
public:
    // The last rendered builder (a default one at creation) and the state a
    // click chose.
    std::optional<Checkbox> props = Checkbox();
    std::optional<CheckboxState> state;

    // The renderer's state, else the builder's, else unchecked.
    CheckboxState shown_state() const;
    rizu::AnyElement render(rizu::Window& window, rizu::Context<CheckboxRenderer>& cx);
};

} // namespace headless
