#include "vovud-ui/components/select/select_trigger.hpp"

#include "brisel-ui/components/select_trigger.hpp"
#include "radix-themes/components/select_trigger.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

namespace select_trigger_cpp {

template <typename T>
rizu::AnyElement draw(SelectTriggerDescription description)
{
    T look(rizu::ElementId(0));
    look.inner() = std::move(description.button);
    for (rizu::AnyElement& child : description.children)
        (void)std::move(look).label(std::move(child));
    return std::move(look).into_any_element();
}

struct SelectTriggerLooks {
    static constexpr const char* type_name = SelectTrigger::type_name;
    using Description = SelectTriggerDescription;

    static rizu::AnyElement radix(SelectTriggerDescription d, rizu::Window&, rizu::App&)
    {
        return draw<radix_themes::SelectTrigger>(std::move(d));
    }
    static rizu::AnyElement brisel(SelectTriggerDescription d, rizu::Window&, rizu::App&)
    {
        return draw<brisel_ui::SelectTrigger>(std::move(d));
    }
};

} // namespace select_trigger_cpp

SelectTrigger::SelectTrigger(std::source_location at) : m_button(at) {}

SelectTrigger&& SelectTrigger::child(rizu::AnyElement element) &&
{
    m_children.push_back(std::move(element));
    return std::move(*this);
}

SelectTrigger&& SelectTrigger::label(rizu::SharedString text) &&
{
    return std::move(*this).child(rizu::into_any_element(std::move(text)));
}

SelectTrigger&& SelectTrigger::tab_index(std::int64_t index) &&
{
    (void)std::move(m_button).tab_index(index);
    return std::move(*this);
}

SelectTrigger&& SelectTrigger::radius(Radius radius) &&
{
    (void)std::move(m_button).radius(radius);
    return std::move(*this);
}
SelectTrigger&& SelectTrigger::size(std::uint8_t size) &&
{
    (void)std::move(m_button).size(size);
    return std::move(*this);
}
SelectTrigger&& SelectTrigger::color_variant(ColorVariant variant) &&
{
    (void)std::move(m_button).color_variant(variant);
    return std::move(*this);
}
SelectTrigger&& SelectTrigger::variant(ButtonVariant variant) &&
{
    (void)std::move(m_button).variant(variant);
    return std::move(*this);
}
SelectTrigger&& SelectTrigger::accent(std::optional<AccentColor> accent) &&
{
    (void)std::move(m_button).accent(accent);
    return std::move(*this);
}
SelectTrigger&& SelectTrigger::high_contrast(bool value) &&
{
    (void)std::move(m_button).high_contrast(value);
    return std::move(*this);
}
SelectTrigger&& SelectTrigger::disabled(bool value) &&
{
    (void)std::move(m_button).disabled(value);
    return std::move(*this);
}
SelectTrigger&& SelectTrigger::icon_only(bool value) &&
{
    (void)std::move(m_button).icon_only(value);
    return std::move(*this);
}

rizu::AnyElement SelectTrigger::into_any_element() &&
{
    return look_element<select_trigger_cpp::SelectTriggerLooks>(
        SelectTriggerDescription{std::move(m_button.inner()), std::move(m_children)});
}

} // namespace vovud_ui
