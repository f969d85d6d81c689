#include "vovud-ui/components/select/select_item.hpp"

#include <memory>

#include "headless/component_element.hpp"

namespace vovud_ui {

SelectItem::SelectItem(std::source_location at) : m_row(rizu::ElementId::code_location(at)) {}

SelectItem&& SelectItem::label(Label label) &&
{
    m_row.label.clear();
    m_row.label.push_back(std::make_shared<Label>(std::move(label)));
    return std::move(*this);
}

SelectItem&& SelectItem::on_click(OnClick handler) &&
{
    m_row.on_click = std::make_shared<OnClick>(std::move(handler));
    return std::move(*this);
}

SelectItem&& SelectItem::disabled(bool value) &&
{
    m_row.disabled = value;
    return std::move(*this);
}

SelectItem&& SelectItem::accent(std::optional<theme::AccentColor> accent) &&
{
    m_row.color_name = accent ? static_cast<std::uint8_t>(*accent) : headless::no_color_name;
    return std::move(*this);
}

SelectItem&& SelectItem::radius(theme::Radius radius) &&
{
    m_row.radius = radius;
    return std::move(*this);
}

SelectItem&& SelectItem::selected_style(rizu::StyleFn fn) &&
{
    headless::push_style_fn(m_row.chosen_style, std::move(fn));
    return std::move(*this);
}

} // namespace vovud_ui
