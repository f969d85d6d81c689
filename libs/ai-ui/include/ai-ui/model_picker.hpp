#pragma once

// The model picker's content: the rows of every selectable model matching a
// search (provider name, one blank and model name, fuzzy, smart case, best
// first, equal scores in list order), the chosen row, the placeholder row
// when nothing matches, and the trigger's content for the chosen model. A
// click on a row hands back the pair (provider id, model id).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/element.hpp>

#include "ai-icons/ai_icon.hpp"
#include "ai/provider/provider_model.hpp"
#include "headless/components/select/select_content.hpp"

namespace ai_ui {

using ai::provider::Modality;
using ai::provider::ProviderModel;
using rizu::SharedString;

inline constexpr std::string_view search_placeholder = "Search models\xe2\x80\xa6";
inline constexpr std::string_view trigger_tooltip = "Select model";

// What a row shows of an entry.
struct ModelItemContent {
    ai_icons::AiIcon icon = ai_icons::AiIcon::Ai;
    SharedString name;
    std::optional<SharedString> description;
    std::vector<Modality> input;
    std::vector<Modality> output;
    // Only language models reason.
    bool reasoning = false;
};
ModelItemContent item_content(const ProviderModel& entry);

// An entry matching a search: its place in the searched list and its value
// (the match score, or the entry's own picker value for an empty search).
struct ModelMatch {
    std::size_t index = 0;
    std::uint64_t value = 0;
};
// The entries matching `search`, by place, without copying them: highest
// value first, ties in list order; an empty search keeps every entry.
std::vector<ModelMatch> match_provider_models(std::string_view search, const std::vector<ProviderModel>& entries);
// The same entries copied, the value as each one's picker value.
std::vector<ProviderModel> filter_provider_models(std::string_view search, const std::vector<ProviderModel>& entries);

// One icon per input modality, the arrow, one per output modality; nothing
// when both lists are empty.
rizu::AnyElement modalities_row(const std::vector<Modality>& input, const std::vector<Modality>& output);
// The reasoning icon, or nothing.
rizu::AnyElement reasoning_badge(bool reasoning);
// The provider icon and the model name in one truncated row, `gap` apart.
rizu::AnyElement trigger_content(const ProviderModel& entry, float gap);

using OnSelect = std::shared_ptr<std::function<void(const SharedString& provider_id, const SharedString& model_id,
                                                    rizu::Window&, rizu::App&)>>;

struct ModelRows {
    std::vector<headless::SelectRow> rows;
    // The chosen model's row, when it is among them.
    std::optional<std::size_t> selected_ix;
};
// The rows for `search`; with nothing left, one empty placeholder row.
ModelRows model_rows(std::string_view search, const std::vector<ProviderModel>& entries,
                     const std::optional<std::pair<SharedString, SharedString>>& selected, OnSelect on_select);

} // namespace ai_ui
