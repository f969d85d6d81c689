/*
 * Checks how the app passes key bindings to its keymap and action types to its registry. Each test
 * starts a new App on the headless TestPlatform, so versions and positions begin afresh. Send and
 * SendAgain share one name on purpose, and the death test is the one place that registers them
 * together.
 */
#include <gtest/gtest.h>

#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>

namespace app_bindings_test {

namespace {

using namespace rizu;

struct Send : ActionBase<Send> {
    static constexpr std::string_view action_name = "test::Send";
};
struct SendAgain : ActionBase<SendAgain> {
    static constexpr std::string_view action_name = "test::Send";
};

TEST(AppBindings, EveryBatchRaisesTheVersionAndKeepsPositions)
{
    auto app = App::create(std::make_shared<rizu_test::TestPlatform>());
    app->update([](App& cx) {
        cx.bind_keys({KeyBinding::make("enter", Send{}, "ConversationInput"), KeyBinding::make("ctrl-enter", Send{})});
        // An empty batch adds no position but still raises the version, which goes from 1 to 2.
        cx.bind_keys({});
    });
    EXPECT_EQ(app->keymap()->version(), 2u);
    auto positions = app->keymap()->binding_indices(type_id_of<Send>());
    EXPECT_EQ(std::vector(positions.begin(), positions.end()), (std::vector<std::size_t>{0, 1}));
}

TEST(AppBindings, RegistryKnowsTheFrameworkAndRegisteredActions)
{
    auto app = App::create(std::make_shared<rizu_test::TestPlatform>());
    EXPECT_EQ(app->actions().name_of(type_id_of<NoAction>()), "no_action::NoAction");
    ActionRegistrations list;
    list.add<Send>();
    app->register_actions(list);
    EXPECT_EQ(app->actions().name_of(type_id_of<Send>()), "test::Send");
}

TEST(AppBindingsDeathTest, TwoActionsWithOneNameStopStartUp)
{
    auto app = App::create(std::make_shared<rizu_test::TestPlatform>());
    ActionRegistrations list;
    // Adding both to the list passes; the clash is found once the app registers the list.
    list.add<Send, SendAgain>();
    EXPECT_DEATH(app->register_actions(list), "Action with name `test::Send` already registered");
}

} // namespace

} // namespace app_bindings_test
