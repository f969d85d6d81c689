#pragma once

// The pattern every kit control follows: the control is a builder value
// holding an unstyled description, and has no look of its own. The element
// made by `look_element` pushes the control's full type name as its element
// id, takes the description (once), asks the theme which look is in force and
// lays out that look's styled control in its place. Nothing about the look
// is kept, so a look switch restyles the control at the next frame. Phase
// order and measuring once per available space come with the frame's
// drawable.
//
// A control names its type and its two looks in one struct:
//
//     struct SliderLooks {
//         static constexpr const char* type_name = "vovud_ui::components::slider::slider::Slider";
//         using Description = headless::Slider;
//         static rizu::AnyElement radix(headless::Slider slider, rizu::Window& window, rizu::App& app);
//         static rizu::AnyElement brisel(headless::Slider slider, rizu::Window& window, rizu::App& app);
//     };
//
//     rizu::AnyElement Slider::into_any_element() &&
//     {
//         return vovud_ui::look_element<SliderLooks>(std::move(m_inner));
//     }
//
// Main thread only, like every element.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include <rizu/element.hpp>

#include "headless/child_element.hpp"

namespace vovud_ui {

enum class Look : std::uint8_t { Radix, Brisel };

// Brisel when the theme's variant is BriselUI, Radix for any other.
Look active_look(rizu::App& app);

// Stops the process with "default option value must be present".
[[noreturn]] void description_taken();

template <typename L>
concept ControlLooks = requires(typename L::Description d, rizu::Window& window, rizu::App& app) {
    { L::type_name } -> std::convertible_to<const char*>;
    { L::radix(std::move(d), window, app) } -> std::same_as<rizu::AnyElement>;
    { L::brisel(std::move(d), window, app) } -> std::same_as<rizu::AnyElement>;
};

// Its child is the look's element, laid out in this element's place.
template <ControlLooks L>
class LookElement : public headless::ChildElement {
public:
    using Description = typename L::Description;

    explicit LookElement(Description description) : m_description(std::move(description)) {}

    std::optional<rizu::ElementId> id() const
    {
        return rizu::ElementId(rizu::SharedString::from_static(L::type_name));
    }
    std::pair<rizu::LayoutId, rizu::AnyElement> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                               rizu::Window& window, rizu::App& app)
    {
        Description description = take();
        rizu::AnyElement look = active_look(app) == Look::Brisel ? L::brisel(std::move(description), window, app)
                                                                 : L::radix(std::move(description), window, app);
        const rizu::LayoutId layout_id = look.request_layout(window, app);
        return {layout_id, std::move(look)};
    }

private:
    Description take()
    {
        if (!m_description)
            description_taken();
        Description description = std::move(*m_description);
        m_description.reset();
        return description;
    }

    std::optional<Description> m_description;
};

template <ControlLooks L>
rizu::AnyElement look_element(typename L::Description description)
{
    return rizu::AnyElement::from(LookElement<L>(std::move(description)));
}

} // namespace vovud_ui
