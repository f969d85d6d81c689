/*
 * Searches the model list and builds the picker's rows and trigger from the result. Matching
 * yields positions in the caller's list rather than copies; the row builder reads entries through
 * these positions, while the filter copies them and stores the match value in each copy. Each row
 * holds a closure that draws it later from its own copy of the content, so the rows do not depend
 * on the searched list staying alive. The small helpers at the top give the icons, gaps and
 * one-line texts the same styling wherever they appear.
 */
#include "ai-ui/model_picker.hpp"

#include <algorithm>
#include <string>

#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>
#include <xstd/fuzzy_matcher.hpp>
#include <xstd/text.hpp>

#include "ai-icons/ai_icon_element.hpp"
#include "headless/components/tooltip/tooltip.hpp"

namespace ai_ui {

namespace model_picker_cpp {

// Every icon is a square of 1 rem that refuses to shrink, so a long name beside it gives up width
// instead.
rizu::AnyElement icon(ai_icons::AiIcon which)
{
    rizu::StyleRefinement style;
    style.size.width = rizu::Length(rizu::rems(1));
    style.size.height = rizu::Length(rizu::rems(1));
    style.flex_shrink = 0;
    return ai_icons::ai_icon(which).with_style(style).into_any_element();
}

ai_icons::AiIcon modality_icon(Modality m)
{
    // Anything that is not an image is shown with the text icon, including a modality added later.
    return m == Modality::Image ? ai_icons::AiIcon::Image : ai_icons::AiIcon::Text;
}

// A flex item does not by default shrink below the width of its content. The zero minimum width
// lifts that limit, so that hiding the overflow and the ellipsis can take effect.
void one_line(rizu::StyleRefinement& style)
{
    style.min_size.width = rizu::Length(rizu::Pixels(0));
    style.overflow.x = rizu::Overflow::Hidden;
    style.text.white_space = rizu::WhiteSpace::Nowrap;
    style.text.text_overflow = rizu::TextOverflow::truncate("\xe2\x80\xa6");
}

void set_gap(rizu::StyleRefinement& style, rizu::DefiniteLength gap)
{
    style.gap.width = gap;
    style.gap.height = gap;
}

} // namespace model_picker_cpp

ModelItemContent item_content(const ProviderModel& entry)
{
    ModelItemContent out;
    out.icon = ai_icons::provider_icon(entry.provider.kind());
    out.name = entry.model.name();
    out.description = entry.model.description();
    out.input = entry.model.input_modalities();
    out.output = entry.model.output_modalities();
    // The pointer is null for a model that is not a language model, and the flag is then false
    // without being read.
    const auto* language = entry.model.as_language();
    out.reasoning = language && language->is_reasoning_supported;
    return out;
}

// The two branches rank differently: an empty search sorts by the values the entries already
// carry, while any other search takes over the order in which the fuzzy search returns its hits.
std::vector<ModelMatch> match_provider_models(std::string_view search, const std::vector<ProviderModel>& entries)
{
    std::vector<ModelMatch> kept;
    kept.reserve(entries.size());
    if (search.empty()) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            kept.push_back({i, entries[i].picker_value});
        // Stability is what keeps ties in list order: with values 5, 9 and 5 the places come out
        // as 1, 0, 2.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const ModelMatch& a, const ModelMatch& b) { return a.value > b.value; });
        return kept;
    }
    // The start of a name is what a person types: a name of any length
    // costs the same to match.
    std::string text;
    // One buffer is refilled for each entry to save allocations, so the returned view holds only
    // until the next call.
    const auto text_of = [&text](const ProviderModel& e) -> std::string_view {
        constexpr std::size_t matched_name_bytes = 1024;
        const std::string_view name = e.model.name().view();
        text.assign(e.provider.fields().name.view());
        text += ' ';
        // Cuts at or before byte 1024, never inside a UTF-8 character. Text after that point in a
        // model name cannot be found by a search; the provider name is not cut.
        text.append(name.substr(0, xstd::floor_char_boundary(name, matched_name_bytes)));
        return text;
    };
    // A negative score becomes 0 before the cast. Converted directly, -1 would turn into the
    // largest unsigned value and look like the best match.
    for (const xstd::FuzzyHit& hit : xstd::fuzzy_search(entries, search, text_of))
        kept.push_back({hit.index, static_cast<std::uint64_t>(std::max<std::int64_t>(hit.score, 0))});
    return kept;
}

std::vector<ProviderModel> filter_provider_models(std::string_view search, const std::vector<ProviderModel>& entries)
{
    std::vector<ProviderModel> kept;
    for (const ModelMatch& match : match_provider_models(search, entries)) {
        kept.push_back(entries[match.index]);
        // Overwrites the value in the copy only; the caller's entry keeps its own. After an empty
        // search both are the same number.
        kept.back().picker_value = match.value;
    }
    return kept;
}

rizu::AnyElement modalities_row(const std::vector<Modality>& input, const std::vector<Modality>& output)
{
    using namespace model_picker_cpp;
    // Without this an entry with no modalities would still show a lone arrow.
    if (input.empty() && output.empty())
        return rizu::Div().into_any_element();
    rizu::Div row;
    row.style().display = rizu::Display::Flex;
    row.style().flex_direction = rizu::FlexDirection::Row;
    row.style().align_items = rizu::AlignItems::Center;
    set_gap(row.style(), rizu::DefiniteLength(rizu::rems(0.25f)));
    row.style().margin.left = rizu::Length(rizu::rems(0.5f));
    row.style().flex_shrink = 0;
    for (Modality m : input)
        row.child(icon(modality_icon(m)));
    row.child(icon(ai_icons::AiIcon::Arrow));
    for (Modality m : output)
        row.child(icon(modality_icon(m)));
    return std::move(row).into_any_element();
}

rizu::AnyElement reasoning_badge(bool reasoning)
{
    if (!reasoning)
        return rizu::Div().into_any_element();
    rizu::Div badge;
    badge.style().display = rizu::Display::Flex;
    badge.style().flex_direction = rizu::FlexDirection::Row;
    badge.style().align_items = rizu::AlignItems::Center;
    badge.style().margin.left = rizu::Length(rizu::rems(0.5f));
    badge.style().flex_shrink = 0;
    model_picker_cpp::set_gap(badge.style(), rizu::DefiniteLength(rizu::rems(0.25f)));
    badge.child(model_picker_cpp::icon(ai_icons::AiIcon::Reasoning));
    return std::move(badge).into_any_element();
}

// The row and the name are both limited to one line: the row must be able to shrink inside the
// trigger, and the name must be able to shrink inside the row.
rizu::AnyElement trigger_content(const ProviderModel& entry, float gap)
{
    rizu::Div row;
    row.style().display = rizu::Display::Flex;
    row.style().flex_direction = rizu::FlexDirection::Row;
    row.style().align_items = rizu::AlignItems::Center;
    model_picker_cpp::set_gap(row.style(), rizu::DefiniteLength(rizu::Pixels(gap)));
    row.style().overflow.y = rizu::Overflow::Hidden;
    model_picker_cpp::one_line(row.style());
    row.child(model_picker_cpp::icon(ai_icons::provider_icon(entry.provider.kind())));
    rizu::Div name;
    model_picker_cpp::one_line(name.style());
    name.child(entry.model.name());
    row.child(std::move(name).into_any_element());
    return std::move(row).into_any_element();
}

ModelRows model_rows(std::string_view search, const std::vector<ProviderModel>& entries,
                     const std::optional<std::pair<SharedString, SharedString>>& selected, OnSelect on_select)
{
    ModelRows out;
    const std::vector<ModelMatch> kept = match_provider_models(search, entries);
    out.rows.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ProviderModel& entry = entries[kept[i].index];
        const SharedString provider_id = entry.provider.id();
        const SharedString model_id = entry.model.id();
        // The index is the row's place after filtering, not the entry's place in the list: if the
        // chosen model is third in the list but the only match, it is row 0. Should two entries
        // carry the same pair of ids, the first row wins.
        if (selected && selected->first == provider_id && selected->second == model_id && !out.selected_ix)
            out.selected_ix = i;
        // The element id is built from the row's position, so the same model gets another id when
        // a search moves it.
        headless::SelectItem item(rizu::ElementId(SharedString::from_static("model"), i));
        const ModelItemContent content = item_content(entry);
        // The closure runs when the row is drawn, after this loop has ended, so it captures the
        // content by value. Capturing the entry by reference would tie the row to the caller's
        // vector.
        item.label.push_back(std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
            [content](rizu::Window&, rizu::App& app) {
                rizu::Div row;
                row.style().display = rizu::Display::Flex;
                row.style().flex_direction = rizu::FlexDirection::Row;
                row.style().align_items = rizu::AlignItems::Center;
                row.style().flex_grow = 1;
                rizu::Div mark;
                mark.style().margin.right = rizu::Length(rizu::rems(0.5f));
                mark.style().flex_shrink = 0;
                mark.child(model_picker_cpp::icon(content.icon));
                rizu::Div name;
                name.style().flex_grow = 1;
                name.style().margin.right = rizu::Length(rizu::rems(0.75f));
                // A name of any length stays on its line, cut with an ellipsis.
                model_picker_cpp::one_line(name.style());
                name.child(content.name);
                if (content.description) {
                    // Copied once more for the tooltip builder, which may run after this drawing
                    // closure has returned.
                    const SharedString description = *content.description;
                    name.interactivity().element_id = rizu::ElementId(SharedString("description"));
                    name.interactivity().tooltip_builder = rizu::TooltipBuilder{
                        std::make_shared<rizu::UniqueFunction<rizu::AnyView(rizu::Window&, rizu::App&)>>(
                            [description](rizu::Window&, rizu::App& a) {
                                return rizu::AnyView::from(headless::Tooltip::text(description, a));
                            }),
                        false};
                }
                (void)app;
                row.child(std::move(mark));
                row.child(std::move(name));
                row.child(modalities_row(content.input, content.output));
                row.child(reasoning_badge(content.reasoning));
                return std::move(row).into_any_element();
            }));
        // Without a handler the click stays unset, so the row is shown but does nothing. The ids
        // are captured by value for the same reason as the content.
        if (on_select) {
            item.on_click = std::make_shared<std::function<void(rizu::Window&, rizu::App&)>>(
                [on_select, provider_id, model_id](rizu::Window& w, rizu::App& a) {
                    (*on_select)(provider_id, model_id, w, a);
                });
        }
        out.rows.push_back(headless::SelectRow::of(std::move(item)));
    }
    // The placeholder has neither a label nor a click handler, and the chosen index stays empty.
    // Callers therefore cannot take one row to mean one match.
    if (out.rows.empty())
        out.rows.push_back(headless::SelectRow::of(headless::SelectItem(rizu::ElementId(SharedString("no-model")))));
    return out;
}

} // namespace ai_ui
