#pragma once

// A slider without a look: picks a value between `min` and `max` in steps
// of `step` by a press on the track or a drag of the thumb, along one axis.
// The kits style its four parts (track container, bar, fill, thumb) through
// style lists and read the renderer's value and track bounds to size the
// fill. Each change emits `SliderValueEvent` from the renderer, notifies it,
// then calls the `on_change` callbacks in order.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/element.hpp>
#include <rizu/interactivity/interactive_element.hpp>
#include <rizu/interactivity/styled.hpp>

#include "headless/components/layout/kit_layout.hpp"
#include "theme/theme.hpp"

namespace headless {

class SliderRenderer;

struct SliderValueEvent {
    float value = 0;
};

// The payload of a thumb drag: the slider renderer being dragged.
struct ThumbDrag {
    rizu::EntityId slider;
};

// Read only by the kits.
struct SliderAppearance {
    bool high_contrast = false;
    // 0 Classic, 1 Surface, 2 Soft.
    std::uint8_t variant = 1;
    // 0 to 3.
    std::uint8_t size = 2;
    theme::ColorVariant color_variant = theme::ColorVariant::Muted;
    // None defers to the colour variant.
    std::optional<palette::AccentColor> accent;
    theme::Radius radius = theme::Radius::Medium;
};

class Slider : public rizu::Styled<Slider>, public rizu::InteractiveElement<Slider> {
public:
    using OnChange = std::shared_ptr<const std::function<void(float, rizu::App&)>>;

    Slider() = default;
    explicit Slider(rizu::ElementId id) { interactivity_.element_id = std::move(id); }

    rizu::StyleRefinement& style() { return interactivity_.base_style; }
    rizu::Interactivity& interactivity() { return interactivity_; }

    Slider&& on_change(std::function<void(float, rizu::App&)> f) &&;
    // Replaces (and drops) any renderer set before.
    Slider&& renderer(rizu::Entity<SliderRenderer> renderer) &&
    {
        renderer_ = std::move(renderer);
        return std::move(*this);
    }
    Slider&& range(float min, float max, float step) &&
    {
        this->min = min;
        this->max = max;
        this->step = step;
        return std::move(*this);
    }

    rizu::AnyElement into_any_element() &&;

    rizu::Interactivity interactivity_;
    rizu::StyleFns container_style;
    rizu::StyleFns bar_style;
    rizu::StyleFns fill_style;
    rizu::StyleFns thumb_style;
    std::optional<std::vector<OnChange>> on_change_;
    std::optional<float> default_value = 0.5f;
    std::optional<rizu::Entity<SliderRenderer>> renderer_;
    float min = 0.0f;
    float max = 1.0f;
    float step = 0.1f;
    bool disabled = false;
    Axis axis = Axis::Horizontal;
    bool reversed = false;
    bool value_tooltip = false;
    SliderAppearance appearance;
};

class SliderRenderer {
public:
    std::optional<Slider> props = Slider();
    std::optional<float> value;
    // The bar's bounds in window coordinates as of the last frame.
    rizu::Bounds<rizu::Pixels> track_bounds{};

    // The chosen value, else the default, else 0; within [min, max].
    float current_value() const;
    // Where the current value lies between min and max, 0 to 1.
    float percentage() const;
    bool disabled() const;
    Axis axis() const;
    bool reversed() const;
    const SliderAppearance& appearance() const;

    rizu::AnyElement render(rizu::Window& window, rizu::Context<SliderRenderer>& cx);

    // The value a pointer at `position` selects, quantised and clamped.
    float value_at(rizu::Point<rizu::Pixels> position) const;
    // Stores the value at `position`, then emits, notifies and calls the
    // change callbacks.
    static void set_value_from_position(const rizu::Entity<SliderRenderer>& renderer,
                                        rizu::Point<rizu::Pixels> position, rizu::App& app);
};

// The value as the tooltip shows it: a plain decimal number.
std::string format_slider_value(float value);

} // namespace headless
