// The model picker through the kit's search select: it opens on every
// model, filters as the user types, and a click hands back the pair of ids.

#include <gtest/gtest.h>

#include "headless/actions.hpp"
#include "headless/components/popper/popper_root.hpp"
#include "kit_fixture.hpp"
#include "icon_assets.hpp"
#include "vovud-ui/components/search_select/provider_model_select.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;
using ai::provider::ProviderModel;

ProviderModel model_entry(std::string provider, std::string model)
{
    ai::provider::OpenAIProvider p;
    p.id = SharedString(provider + "-id");
    p.name = SharedString(provider);
    return ProviderModel{ai::provider::LanguageModel(model + "-id", SharedString(model)), p};
}

struct Picked {
    std::vector<std::pair<std::string, std::string>> ids;
};

// The picker's trigger at (20, 20), "gpt-4o" chosen; the list opens below.
KitWindow::Build picker_window(std::shared_ptr<Picked> picked)
{
    auto entries = std::make_shared<const std::vector<ProviderModel>>(std::vector<ProviderModel>{
        model_entry("OpenAI", "gpt-4o"), model_entry("Anthropic", "Claude"), model_entry("OpenAI", "o3")});
    return [picked, entries](Window&, App&) {
        Div root;
        root.style().display = Display::Flex;
        root.style().align_items = AlignItems::Start;
        root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                                DefiniteLength(Pixels(20))};
        root.child(vovud_ui::provider_model_select(
            vovud_ui::SelectTrigger(), 8, entries, std::pair(SharedString("OpenAI-id"), SharedString("gpt-4o-id")),
            std::make_shared<std::function<void(const SharedString&, const SharedString&, Window&, App&)>>(
                [picked](const SharedString& provider, const SharedString& model, Window&, App&) {
                    picked->ids.emplace_back(provider.view(), model.view());
                }),
            headless::Corner::BottomLeft));
        return root.into_any_element();
    };
}

// Icons and keys set up, then a click on the trigger opens the list.
void open_picker(KitWindow& w)
{
    w.app->update([](App& cx) {
        serve_kit_icons(cx);
        cx.bind_keys(headless::default_key_bindings());
    });
    w.draw();
    w.click(40, 30);
    w.draw();
}

// The open list's state, through the overlay's view.
headless::SharedSelectContentState open_state(KitWindow& w)
{
    const auto& overlays = w.app->read(*w.window_root).overlays();
    if (overlays.empty())
        return nullptr;
    auto content = overlays.back().view.entity().downcast<vovud_ui::SearchSelectContent>();
    return content ? w.app->read(*content).state() : nullptr;
}

TEST(KitModelSelect, FiltersAsTypedAndAClickGivesTheProviderAndModelIds)
{
    auto picked = std::make_shared<Picked>();
    KitWindow w(picker_window(picked));
    open_picker(w);
    ASSERT_EQ(w.overlay_count(), 1u);
    const auto state = open_state(w);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->items.size(), 3u);
    EXPECT_EQ(state->selected_ix, 0u) << "the chosen model's row";
    EXPECT_EQ(state->focused_ix, 0u);

    ASSERT_TRUE(w.type("cl"));
    ASSERT_EQ(state->items.size(), 1u);
    EXPECT_EQ(state->selected_ix, std::nullopt) << "the chosen model no longer matches";

    ASSERT_TRUE(w.type("zz"));
    ASSERT_EQ(state->items.size(), 1u) << "the empty-result row";
    EXPECT_FALSE(state->items[0].item->on_click);
    w.key("backspace");
    w.key("backspace");

    // The one row, highlighted, sits below the trigger and the search section.
    w.key("down");
    EXPECT_EQ(state->focused_ix, 0u);
    float row_y = 0;
    for (const Quad& q : w.scene().quads())
        if (height(q.bounds) == 32 && top(q.bounds) > 60)
            row_y = top(q.bounds) + 16;
    ASSERT_GT(row_y, 60.0f);
    w.click(80, row_y);
    w.draw();
    ASSERT_EQ(picked->ids.size(), 1u);
    EXPECT_EQ(picked->ids[0], (std::pair<std::string, std::string>("Anthropic-id", "Claude-id")));
    EXPECT_EQ(w.overlay_count(), 0u);
}

// Keys faster than frames: a Down and Enter that come before the next draw
// act on the rows of all that was typed.
TEST(KitModelSelect, KeysBeforeTheNextFrameActOnTheRowsOfAllThatWasTyped)
{
    auto picked = std::make_shared<Picked>();
    KitWindow w(picker_window(picked));
    open_picker(w);
    const auto state = open_state(w);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->items.size(), 3u);

    auto type_undrawn = [&](std::string_view text) {
        auto handler = std::move(w.surface->input_handler);
        ASSERT_TRUE(handler);
        handler->replace_text_in_range(std::nullopt, text);
        if (!w.surface->input_handler)
            w.surface->input_handler = std::move(handler);
    };
    type_undrawn("o");
    type_undrawn("3");
    w.test_window->simulate_input(KeyDownEvent{*Keystroke::parse("down")});
    ASSERT_EQ(state->items.size(), 1u) << "\"o3\" alone";
    EXPECT_EQ(state->focused_ix, 0u);
    w.test_window->simulate_input(KeyDownEvent{*Keystroke::parse("enter")});
    w.draw();
    w.draw();
    ASSERT_EQ(picked->ids.size(), 1u);
    EXPECT_EQ(picked->ids[0], (std::pair<std::string, std::string>("OpenAI-id", "o3-id")));
    EXPECT_EQ(w.overlay_count(), 0u);
}

} // namespace
} // namespace vovud_ui_test
