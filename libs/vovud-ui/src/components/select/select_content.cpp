#include "vovud-ui/components/select/select_content.hpp"

#include <rizu/view.hpp>

#include "brisel-ui/components/lists.hpp"
#include "radix-themes/components/lists.hpp"
#include "vovud-ui/components/look_element.hpp"

namespace vovud_ui {

void push_select_item(headless::SelectContentState& state, SelectItem item)
{
    headless::SelectItem row = std::move(item).into_row();
    row.id = rizu::ElementId(static_cast<std::uint64_t>(state.items.size()));
    state.items.push_back(headless::SelectRow::of(std::move(row)));
}

SelectContent::SelectContent(headless::SharedSelectContentState state, headless::SharedPopperContentState popper,
                             rizu::Entity<headless::SelectContent> radix, rizu::Entity<headless::SelectContent> brisel)
    : m_state(std::move(state)), m_popper(std::move(popper)), m_radix(std::move(radix)), m_brisel(std::move(brisel))
{
}

rizu::Entity<SelectContent> SelectContent::create(rizu::App& app)
{
    return create(app, std::make_shared<headless::SelectContentState>(), headless::PopperContentState::create(app));
}

rizu::Entity<SelectContent> SelectContent::create(rizu::App& app, headless::SharedSelectContentState state,
                                                  headless::SharedPopperContentState popper)
{
    auto radix = radix_themes::select_content(app, state, popper);
    auto brisel = brisel_ui::select_content(app, state, popper);
    return app.new_entity<SelectContent>([&] {
        return SelectContent(std::move(state), std::move(popper), std::move(radix), std::move(brisel));
    });
}

const SelectContent& SelectContent::item(SelectItem item) const
{
    push_select_item(*m_state, std::move(item));
    return *this;
}

const SelectContent& SelectContent::separator() const
{
    m_state->items.push_back(headless::SelectRow::separator());
    return *this;
}

const SelectContent& SelectContent::set_selected(std::optional<std::size_t> ix) const
{
    m_state->selected_ix = ix;
    return *this;
}

const SelectContent& SelectContent::variant() const
{
    m_state->item_look = 2;
    return *this;
}

const SelectContent& SelectContent::color_variant() const
{
    m_state->color_variant = theme::ColorVariant::Primary;
    return *this;
}

rizu::AnyElement SelectContent::render(rizu::Window&, rizu::Context<SelectContent>& cx)
{
    const auto& look = active_look(cx.app) == Look::Brisel ? m_brisel : m_radix;
    return rizu::AnyView::from(look).into_any_element();
}

} // namespace vovud_ui
