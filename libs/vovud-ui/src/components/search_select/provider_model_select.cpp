#include "vovud-ui/components/search_select/provider_model_select.hpp"

#include "headless/components/tooltip/tooltip.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"

namespace vovud_ui {

SelectTrigger provider_model_trigger(SelectTrigger trigger, float gap, const ai::provider::ProviderModel* chosen)
{
    rizu::Interactivity& base = trigger.base_mut();
    base.tooltip_builder = rizu::TooltipBuilder{
        std::make_shared<rizu::UniqueFunction<rizu::AnyView(rizu::Window&, rizu::App&)>>(
            [](rizu::Window&, rizu::App& app) {
                return rizu::AnyView::from(
                    headless::Tooltip::text(rizu::SharedString::from_static(ai_ui::trigger_tooltip), app));
            }),
        false};
    rizu::StyleRefinement& style = trigger.style();
    style.gap.width = rizu::DefiniteLength(rizu::Pixels(gap));
    style.gap.height = rizu::DefiniteLength(rizu::Pixels(gap));
    style.min_size.width = rizu::Length(rizu::rems(12));
    if (chosen)
        return std::move(trigger).child(ai_ui::trigger_content(*chosen, gap));
    return trigger;
}

rizu::Entity<SearchSelectContent> provider_model_content(
    rizu::App& app, std::shared_ptr<const std::vector<ai::provider::ProviderModel>> entries, ModelChoice chosen,
    ai_ui::OnSelect on_select)
{
    rizu::Entity<SearchSelectContent> made = SearchSelectContent::create(app);
    // A model's name may be any length: its row cuts it, the list stays in reach.
    headless::push_style_fn(app.read(made).state()->content_styles, [](rizu::StyleRefinement style) {
        style.max_size.width = rizu::Length(rizu::rems(40));
        return style;
    });
    app.read(made)
        .placeholder(rizu::SharedString::from_static(ai_ui::search_placeholder))
        .rows_builder(std::make_shared<std::function<void(const std::optional<rizu::SharedString>&,
                                                          SearchSelectContent&, rizu::App&)>>(
            [entries = std::move(entries), chosen = std::move(chosen), on_select = std::move(on_select)](
                const std::optional<rizu::SharedString>& query, SearchSelectContent& content, rizu::App&) {
                ai_ui::ModelRows rows =
                    ai_ui::model_rows(query ? query->view() : std::string_view(), *entries, chosen, on_select);
                headless::SelectContentState& state = *content.state();
                state.items = std::move(rows.rows);
                state.selected_ix = rows.selected_ix;
                state.focused_ix = rows.selected_ix;
            }));
    return made;
}

rizu::AnyElement provider_model_select(SelectTrigger trigger, float gap,
                                       std::shared_ptr<const std::vector<ai::provider::ProviderModel>> entries,
                                       ModelChoice chosen, ai_ui::OnSelect on_select,
                                       std::optional<headless::Corner> corner, std::source_location at)
{
    const ai::provider::ProviderModel* shown = nullptr;
    if (chosen)
        for (const ai::provider::ProviderModel& entry : *entries)
            if (entry.provider.id() == chosen->first && entry.model.id() == chosen->second)
                shown = &entry;
    rizu::AnyElement face = provider_model_trigger(std::move(trigger), gap, shown).into_any_element();
    auto root = PopperRoot<SearchSelectContent>::component(at);
    if (corner)
        root.anchor().component_corner = *corner;
    return std::move(root)
        .child(std::move(face))
        .content([entries = std::move(entries), chosen = std::move(chosen), on_select = std::move(on_select)](
                     rizu::Window&, rizu::App& app) -> std::optional<rizu::Entity<SearchSelectContent>> {
            return provider_model_content(app, entries, chosen, on_select);
        })
        .into_any_element();
}

} // namespace vovud_ui
