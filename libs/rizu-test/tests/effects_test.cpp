/*
 * Exercises the effect queue of App: notifications, events, deferred calls, entity releases and
 * global changes made during an update are delivered when that update ends. The tests typically
 * create entities in one update, register callbacks in a second and trigger effects in a third,
 * then check a counter or log once it has returned. A callback stays registered only while its
 * Subscription lives or has been detached, so the tests keep subscriptions in locals. These are
 * declared after the counters and logs the callbacks capture by reference, and so are destroyed
 * before them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.hpp"

using namespace rizu;
using rizu_test::AppFixture;
using rizu_test::Counter;

namespace {

struct Changed {
    int value;
};
struct Renamed {
    std::string name;
};

struct Settings {
    int volume = 0;
};

// Takes the App by reference, so it is called from inside an update. The builder lambda copies the
// value and does not depend on this function's parameters.
Entity<Counter> make_counter(App& app, int value = 0)
{
    return app.new_entity<Counter>([value] { return Counter{value}; });
}

} // namespace

TEST(EffectsTest, NotificationsOfOneEntityInOneUpdateAreDeliveredOnce)
{
    AppFixture f;
    int calls = 0;
    auto entity = f.app->update([](App& app) { return make_counter(app); });
    auto subscription = f.app->update([&](App& app) {
        // The comma expression counts the call and then returns true, which keeps the observer
        // registered.
        return app.observe(entity.entity_id(), [&](App&) { return ++calls, true; });
    });
    f.app->update([&](App& app) {
        app.notify(entity.entity_id());
        app.notify(entity.entity_id());
        app.notify(entity.entity_id());
    });
    EXPECT_EQ(calls, 1);
}

TEST(EffectsTest, ObserverThatNotifiesItsEntityRunsAgainInTheSameFlush)
{
    AppFixture f;
    int calls = 0;
    auto entity = f.app->update([](App& app) { return make_counter(app); });
    auto subscription = f.app->update([&](App& app) {
        return app.observe(entity.entity_id(), [&, id = entity.entity_id()](App& cx) {
            // Notifying from inside the observer queues another run in the same flush. Runs 1 and
            // 2 notify again, run 3 does not, so the count ends at 3. Without the bound the flush
            // would keep feeding itself.
            if (++calls < 3)
                cx.notify(id);
            return true;
        });
    });
    f.app->update([&](App& app) { app.notify(entity.entity_id()); });
    EXPECT_EQ(calls, 3);
}

TEST(EffectsTest, SubscriptionSeesOnlyEventsQueuedAfterIt)
{
    AppFixture f;
    std::vector<int> seen;
    auto emitter = f.app->update([](App& app) { return make_counter(app); });
    Subscription subscription;
    f.app->update([&](App& app) {
        // Event 1 is still undelivered when the subscription is made, yet it must not reach it.
        // What counts is the place in the queue, not the moment of delivery.
        app.emit(emitter.entity_id(), Changed{1});
        subscription = app.subscribe<Changed>(emitter, [&](const Entity<Counter>&, const Changed& e, App&) {
            seen.push_back(e.value);
        });
        app.emit(emitter.entity_id(), Changed{2});
    });
    EXPECT_EQ(seen, std::vector<int>{2});
}

TEST(EffectsTest, ListenersChangingTheirSetDuringDelivery)
{
    AppFixture f;
    auto emitter = f.app->update([](App& app) { return make_counter(app); });
    std::vector<std::string> calls;
    Subscription self_dropping;
    Subscription late;
    Subscription other_type;
    f.app->update([&](App& app) {
        self_dropping = app.subscribe<Changed>(emitter, [&](const Entity<Counter>&, const Changed& e, App& cx) {
            calls.push_back(fmt::format("dropper {}", e.value));
            // The handler drops its own subscription while it is running and goes on using its
            // captures afterwards, so the running closure has to outlive its registration.
            self_dropping = Subscription();
            // Added while event 1 is being delivered. The new listener must miss that event and
            // get event 2 first, otherwise "late 1" would show up in the log.
            late = cx.subscribe<Changed>(emitter, [&](const Entity<Counter>&, const Changed& e2, App&) {
                calls.push_back(fmt::format("late {}", e2.value));
            });
        });
        // Same emitter but another event type: this listener must ignore both Changed events.
        other_type = app.subscribe<Renamed>(emitter, [&](const Entity<Counter>&, const Renamed& e, App&) {
            calls.push_back("renamed " + e.name);
        });
    });
    f.app->update([&](App& app) { app.emit(emitter.entity_id(), Changed{1}); });
    f.app->update([&](App& app) {
        app.emit(emitter.entity_id(), Changed{2});
        app.emit(emitter.entity_id(), Renamed{"x"});
    });
    EXPECT_EQ(calls, (std::vector<std::string>{"dropper 1", "late 2", "renamed x"}));
}

TEST(EffectsTest, CallbacksOfOneKeyRunInRegistrationOrder)
{
    AppFixture f;
    auto entity = f.app->update([](App& app) { return make_counter(app); });
    std::vector<int> order;
    std::vector<Subscription> subscriptions;
    f.app->update([&](App& app) {
        for (int i = 0; i < 4; ++i)
            subscriptions.push_back(app.observe(entity.entity_id(), [&, i](App&) {
                order.push_back(i);
                return true;
            }));
    });
    f.app->update([&](App& app) { app.notify(entity.entity_id()); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(EffectsTest, DroppingTheLastHandleInAnObserverReleasesBeforeTheNextEffect)
{
    AppFixture f;
    std::vector<std::string> log;
    // Held in an optional so that the last strong handle can be dropped in the middle of a flush.
    std::optional<Entity<Counter>> doomed = f.app->update([](App& app) { return make_counter(app); });
    auto trigger = f.app->update([](App& app) { return make_counter(app); });
    Subscription observer, release;
    f.app->update([&](App& app) {
        observer = app.observe(trigger.entity_id(), [&](App&) {
            // The deferred call is already queued when this handle goes away. The release must
            // still come first, because dropped entities are released between two effects and not
            // at the end of the queue.
            doomed.reset();
            log.push_back("observer");
            return true;
        });
        // The release observer does not keep the entity alive, or the reset above could never
        // trigger it.
        release = app.observe_release(*doomed, [&](Counter&, App&) { log.push_back("released"); });
    });
    f.app->update([&](App& app) {
        app.notify(trigger.entity_id());
        app.defer([&](App&) { log.push_back("deferred"); });
    });
    EXPECT_EQ(log, (std::vector<std::string>{"observer", "released", "deferred"}));
}

TEST(EffectsTest, DroppingASubscriptionAfterItsEntityWasReleasedDoesNothing)
{
    AppFixture f;
    int runs = 0;
    std::optional<Entity<Counter>> entity = f.app->update([](App& app) { return make_counter(app); });
    Subscription subscription = f.app->update([&](App& app) {
        return app.observe(entity->entity_id(), [&](App&) {
            ++runs;
            return true;
        });
    });
    // Copied out now, since the handle that supplies it is reset below while the id is still
    // needed.
    const EntityId id = entity->entity_id();
    f.app->update([&](App& app) { app.notify(id); });
    ASSERT_EQ(runs, 1);
    entity.reset();
    // An update with an empty body still flushes, and that flush releases the entity dropped
    // above.
    f.app->update([](App&) {});
    subscription = Subscription();
    // Neither the released id nor an entity made after it (which may take its
    // slot) reaches the observer again.
    f.app->update([&](App& app) {
        app.notify(id);
        auto next = make_counter(app);
        app.notify(next.entity_id());
    });
    EXPECT_EQ(runs, 1);
}

TEST(EffectsTest, ContextObserverHoldsOnlyAWeakHandleOfItsEntity)
{
    AppFixture f;
    auto source = f.app->update([](App& app) { return make_counter(app); });
    std::optional<Entity<Counter>> mirror = f.app->update([&](App& app) {
        // This builder form receives the context of the entity under construction, so the observer
        // is registered before the Counter value exists.
        return app.new_entity<Counter>([&](Context<Counter>& cx) {
            // Detaching leaves no Subscription to hold. The registration then lasts without an
            // owner, which makes it important that it does not keep the mirror alive.
            cx.observe(source, [](Counter& self, const Entity<Counter>& observed, Context<Counter>& inner) {
                self.value = observed.read(inner.app).value;
            }).detach();
            return Counter{};
        });
    });
    f.app->update([&](App& app) {
        source.update(app, [](Counter& c, Context<Counter>& cx) {
            c.value = 5;
            cx.notify();
        });
    });
    EXPECT_EQ(f.app->update([&](App& app) { return mirror->read(app).value; }), 5);
    auto weak = mirror->downgrade();
    mirror.reset();
    // The observer is still registered on source when this notification is flushed. If it held a
    // strong handle to the mirror, the weak handle would still upgrade afterwards.
    f.app->update([&](App& app) { app.notify(source.entity_id()); });
    EXPECT_FALSE(weak.upgrade());
}

TEST(EffectsTest, GlobalChangesNotifyObserversOncePerUpdate)
{
    AppFixture f;
    int calls = 0;
    f.app->update([](App& app) { app.set_global(Settings{1}); });
    auto subscription = f.app->observe_global(type_id_of<Settings>(), [&](App&) { return ++calls, true; });
    f.app->update([](App& app) {
        // Mutable access alone marks the global as changed, and update_global marks it again. Both
        // fall into one update, so the observer runs once, and the volume goes from 2 to 3.
        app.global_mut<Settings>().volume = 2;
        app.update_global<Settings>([](Settings& s, App&) { s.volume += 1; });
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(f.app->global<Settings>().volume, 3);
    EXPECT_EQ(f.app->try_global<Changed>(), nullptr);
}

TEST(EffectsTest, EmptyFlushReturnsAtOnce)
{
    AppFixture f;
    f.app->update([](App&) {});
    // Called outside an update with nothing queued. It has to return and leave the App unborrowed.
    f.app->flush_effects();
    EXPECT_FALSE(f.app->is_borrowed());
}

using EffectsDeathTest = ::testing::Test;

TEST(EffectsDeathTest, MissingGlobalAndNestedBorrowStop)
{
    // The fixture is built inside the statement because a death test runs it in a child process.
    // The pattern leaves room for the namespace in front of the type name.
    EXPECT_DEATH(
        {
            AppFixture f;
            (void)f.app->global<Settings>();
        },
        "no global of type .*Settings exists");
    EXPECT_DEATH(
        {
            AppFixture f;
            (void)f.app->global_mut<Settings>();
        },
        "no state of type .*Settings exists");
    // The outer update holds the borrow while its callback runs, so code inside must use the App
    // it is handed instead of calling update again.
    EXPECT_DEATH(
        {
            AppFixture f;
            f.app->update([&](App&) { f.app->update([](App&) {}); });
        },
        "App is already borrowed");
}
