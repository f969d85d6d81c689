// The model picker's search, rows and choice.

#include <gtest/gtest.h>

#include "ai-ui/model_picker.hpp"
#include "kit_fixture.hpp"

namespace ai_ui_test {
namespace {

using ai::provider::ImageModel;
using ai::provider::LanguageModel;
using ai::provider::ProviderModel;
using rizu::SharedString;

// Ids are the names with "-id" appended, so "OpenAI" and "o3" give "OpenAI-id" and "o3-id". The
// tests below spell these out, and the suffix keeps a mix-up of id and name from passing
// unnoticed.
ProviderModel entry(std::string provider_name, std::string model, bool reasons = false)
{
    ai::provider::OpenAIProvider p;
    p.id = SharedString(provider_name + "-id");
    p.name = SharedString(provider_name);
    LanguageModel m(model + "-id", SharedString(model));
    m.is_reasoning_supported = reasons;
    return ProviderModel{m, p};
}

std::vector<std::string> names(const std::vector<ProviderModel>& list)
{
    std::vector<std::string> out;
    for (const auto& e : list)
        out.emplace_back(e.model.name().view());
    return out;
}

TEST(ModelPicker, FilterAndOrder)
{
    // "Claude" can only be found by "anthropic" through its provider's name, and "gemma-pt" only
    // matches "gpt" with gaps between the letters.
    const std::vector<ProviderModel> all = {
        entry("OpenAI", "gpt-4o"), entry("OpenAI", "GPT Image"), entry("Anthropic", "Claude"),
        entry("Groq", "gemma-pt"), entry("OpenAI", "o3"),
    };
    struct Case {
        std::string search;
        std::vector<std::string> kept;
    } cases[] = {
        {"", {"gpt-4o", "GPT Image", "Claude", "gemma-pt", "o3"}},
        // Lower case ignores case; the tightest match leads; ties keep list order.
        {"gpt", {"gpt-4o", "GPT Image", "gemma-pt"}},
        // One capital: exact case.
        {"GPT", {"GPT Image"}},
        {"anthropic", {"Claude"}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        const auto kept = ai_ui::filter_provider_models(c.search, all);
        auto got = names(kept);
        auto want = c.kept;
        // Both lists are sorted so that this comparison checks only which entries are kept. The
        // order is checked apart from it, by the values falling or staying level from one entry to
        // the next.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.search;
        for (std::size_t i = 1; i < kept.size(); ++i)
            EXPECT_GE(kept[i - 1].picker_value, kept[i].picker_value) << c.search;
    }
    // No entry was given a picker value of its own, so all are equal and an empty search must
    // return the list in its given order.
    EXPECT_EQ(names(ai_ui::filter_provider_models("", all)), names(all));
    EXPECT_EQ(ai_ui::filter_provider_models("gpt", all).front().model.name().view(), "gpt-4o");
    // Equal scores keep the application's order.
    const std::vector<ProviderModel> twins = {entry("A", "same"), entry("B", "same"), entry("C", "same")};
    // The model names are identical, so the order can only be told from the providers.
    std::vector<std::string> providers;
    for (const auto& e : ai_ui::filter_provider_models("same", twins))
        providers.emplace_back(e.provider.fields().name.view());
    EXPECT_EQ(providers, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ModelPicker, RowsHighlightTheChosenModelAndAClickGivesItsIds)
{
    const std::vector<ProviderModel> all = {entry("OpenAI", "gpt-4o"), entry("OpenAI", "o3", true),
                                            entry("Anthropic", "Claude")};
    // Shared with the handler, which keeps its own pointer, so that the test can read what the
    // click recorded.
    auto picked = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
    auto on_select = std::make_shared<std::function<void(const SharedString&, const SharedString&, rizu::Window&,
                                                         rizu::App&)>>(
        [picked](const SharedString& p, const SharedString& m, rizu::Window&, rizu::App&) {
            picked->emplace_back(std::string(p.view()), std::string(m.view()));
        });
    const std::pair<SharedString, SharedString> chosen{SharedString("OpenAI-id"), SharedString("o3-id")};

    auto rows = ai_ui::model_rows("", all, chosen, on_select);
    ASSERT_EQ(rows.rows.size(), 3u);
    // "o3" is second in the list and nothing is filtered out, hence row 1. The next check searches
    // for "claude", which removes "o3" and leaves no row chosen although a choice was passed in.
    EXPECT_EQ(rows.selected_ix, 1u);
    EXPECT_EQ(ai_ui::model_rows("claude", all, chosen, on_select).selected_ix, std::nullopt);

    // The click handler takes a window and an application, so a real test window is opened just to
    // call it; its content is empty because the rows are never drawn.
    radix_themes_test::KitWindow w([](rizu::Window&, rizu::App&) { return rizu::Div().into_any_element(); });
    (void)w.app->update_window(w.handle, [&](rizu::Window& window, rizu::App& app) {
        (*rows.rows[2].item->on_click)(window, app);
    });
    ASSERT_EQ(picked->size(), 1u);
    EXPECT_EQ(picked->front(), (std::pair<std::string, std::string>{"Anthropic-id", "Claude-id"}));

    // Nothing matches: one empty placeholder row that picks nothing.
    auto none = ai_ui::model_rows("qqq", all, chosen, on_select);
    // Stops the test before the first row is read if there is none.
    ASSERT_EQ(none.rows.size(), 1u);
    EXPECT_TRUE(none.rows[0].item->label.empty());
    EXPECT_FALSE(none.rows[0].item->on_click);
    EXPECT_EQ(ai_ui::search_placeholder, "Search models\xe2\x80\xa6");
    EXPECT_EQ(ai_ui::trigger_tooltip, "Select model");
}

TEST(ModelPicker, ItemContentReasoningOnlyForLanguageModels)
{
    // The entry starts as a language model with reasoning switched on; replacing its model with an
    // image model must make the flag disappear, while the provider, and with it the icon, stays
    // the same.
    ProviderModel image = entry("OpenAI", "dall-e", true);
    ImageModel model;
    model.id = SharedString("dall-e");
    model.name = SharedString("DALL-E");
    model.output_modalities = {ai::provider::Modality::Image};
    image.model = model;
    EXPECT_FALSE(ai_ui::item_content(image).reasoning);
    EXPECT_TRUE(ai_ui::item_content(entry("OpenAI", "o3", true)).reasoning);
    EXPECT_EQ(ai_ui::item_content(image).icon, ai_icons::AiIcon::OpenAI);
    EXPECT_EQ(ai_ui::item_content(image).output.size(), 1u);
}

} // namespace
} // namespace ai_ui_test
