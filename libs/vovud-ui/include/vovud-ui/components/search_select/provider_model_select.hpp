#pragma once

// The model picker joined to the kit's select: a trigger showing the chosen
// model, and a search select listing every selectable model that matches
// the typed search (fuzzy, best first), with the chosen model's row marked
// and highlighted. A click hands back (provider id, model id) and closes.

#include <memory>
#include <optional>
#include <source_location>
#include <utility>
#include <vector>

#include "ai-ui/model_picker.hpp"
#include "headless/components/popper/popper_anchor.hpp"
#include "vovud-ui/components/search_select/search_select_content.hpp"
#include "vovud-ui/components/select/select_trigger.hpp"

namespace vovud_ui {

using ModelChoice = std::optional<std::pair<rizu::SharedString, rizu::SharedString>>;

// The "Select model" tooltip, `gap` on both axes, at least 12 rem wide, and
// the chosen entry's provider icon and name when there is one.
SelectTrigger provider_model_trigger(SelectTrigger trigger, float gap, const ai::provider::ProviderModel* chosen);

// The picker's list over `entries` (never changed), "Search models…" in
// its field.
rizu::Entity<SearchSelectContent> provider_model_content(
    rizu::App& app, std::shared_ptr<const std::vector<ai::provider::ProviderModel>> entries, ModelChoice chosen,
    ai_ui::OnSelect on_select);

// The whole picker: `trigger` made the picker's trigger inside a popper
// root (its id the caller's place) that opens the picker's list at
// `corner` of the trigger (the kit's seed, the top-left, opens it above).
rizu::AnyElement provider_model_select(SelectTrigger trigger, float gap,
                                       std::shared_ptr<const std::vector<ai::provider::ProviderModel>> entries,
                                       ModelChoice chosen, ai_ui::OnSelect on_select,
                                       std::optional<headless::Corner> corner = std::nullopt,
                                       std::source_location at = std::source_location::current());

} // namespace vovud_ui
