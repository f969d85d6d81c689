/*
 * Checks the life of entities from reserving an id to releasing the value, first through App and
 * then on EntityMap and EntityCountTable directly. Handles only change reference counts; the value
 * of an entity whose count reached zero stays in the map until a flush takes it out. An update
 * leases the value out of the map and puts it back afterwards, which is why nested access to the
 * same entity must stop the process. Several tests run an empty update just to cause a flush.
 */
#include <thread>

#include <gtest/gtest.h>

#include "app_fixture.hpp"

using namespace rizu;
using rizu_test::AppFixture;
using rizu_test::Counter;

namespace {

// Records on which thread its value was destroyed.
struct ThreadProbe {
    // Shared with the test, which reads the result after the probe itself is gone.
    std::shared_ptr<std::thread::id> destroyed_on;
    ThreadProbe(std::shared_ptr<std::thread::id> d) : destroyed_on(std::move(d)) {}
    // Moving empties the source's pointer, so destroying a moved-from probe on the way into the
    // map records nothing.
    ThreadProbe(ThreadProbe&& other) noexcept = default;
    ~ThreadProbe()
    {
        if (destroyed_on)
            *destroyed_on = std::this_thread::get_id();
    }
};

} // namespace

TEST(EntityMapTest, IdsAreGenerationalAndFreedIndicesReturnWithAHigherVersion)
{
    AppFixture f;
    std::optional<Entity<Counter>> first = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    auto second = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    EXPECT_EQ(first->entity_id(), (EntityId{1, 1}));
    EXPECT_EQ(second.entity_id(), (EntityId{2, 1}));
    // Version and index share one 64-bit number, 32 bits each: (1 << 32) | 1 is 4294967297.
    EXPECT_EQ(first->entity_id().as_u64(), (1ull << 32) | 1);

    auto weak = first->downgrade();
    first.reset();
    // Resetting the handle only marks the entity as dropped. This flush frees its index for the
    // next one.
    f.app->update([](App&) {});
    auto third = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{}; }); });
    EXPECT_EQ(third.entity_id().index, 1u) << "a freed index is reused before the table grows";
    EXPECT_GT(third.entity_id().version, 1u);
    EXPECT_FALSE(weak.upgrade()) << "an old version matches nothing, even with its index reused";
}

TEST(EntityMapTest, DroppedHandleIsReleasedAtNextFlush)
{
    AppFixture f;
    std::vector<int> released;
    std::optional<Entity<Counter>> entity;
    Subscription on_release;
    f.app->update([&](App& app) {
        entity = app.new_entity<Counter>([] { return Counter{7}; });
        on_release = app.observe_release(*entity, [&](Counter& c, App&) { released.push_back(c.value); });
    });
    auto id = entity->entity_id();
    auto weak = entity->downgrade();
    // A second strong handle brings the count to 2, so both must be reset before the entity counts
    // as dropped.
    std::optional<Entity<Counter>> clone = *entity;
    EXPECT_EQ(f.app->entities().counts()->count(id), 2u);

    f.app->update([&](App& app) {
        entity.reset();
        clone.reset();
        // Inside the update the count is already zero but the value is still stored. The weak
        // handle checks the count, not the presence of the value.
        EXPECT_TRUE(app.entities().contains(id)) << "the value stays until the flush";
        EXPECT_FALSE(weak.upgrade()) << "between drop and flush a weak handle upgrades to nothing";
        EXPECT_TRUE(released.empty());
    });
    EXPECT_EQ(released, std::vector<int>{7});
    EXPECT_FALSE(f.app->entities().contains(id));
}

TEST(EntityMapTest, HandleDroppedOnAnotherThreadIsReleasedOnTheMainThread)
{
    AppFixture f;
    auto destroyed_on = std::make_shared<std::thread::id>();
    auto entity = f.app->update([&](App& app) {
        return app.new_entity<ThreadProbe>([&] { return ThreadProbe(destroyed_on); });
    });
    // The lambda is mutable so that the handle can be moved into a local, which drops the last
    // reference on the other thread when the body ends.
    std::thread other([e = std::move(entity)]() mutable { auto gone = std::move(e); });
    other.join();
    // A default-constructed thread id stands for no thread, so this equality means the destructor
    // has not run yet.
    EXPECT_EQ(*destroyed_on, std::thread::id()) << "nothing is released until the flush";
    f.app->update([](App&) {});
    EXPECT_EQ(*destroyed_on, std::this_thread::get_id());
}

TEST(EntityMapTest, ReservedButNeverInsertedIdIsFreedWithoutARelease)
{
    // Uses the map without an App, so nothing flushes by itself and take_dropped is called by
    // hand.
    EntityMap map;
    auto id = map.reserve();
    {
        // A reserved id starts with a count of one, and this handle takes that count over. Leaving
        // the scope brings it to zero.
        auto handle = map.handle(id, type_id_of<Counter>());
    }
    // With no value ever inserted there is nothing to hand back for release, but the call still
    // removes the id from the count table.
    EXPECT_TRUE(map.take_dropped().empty());
    EXPECT_FALSE(map.counts()->count(id));
}

TEST(EntityMapTest, UpdateLeasesTheValueAndPutsItBack)
{
    AppFixture f;
    auto entity = f.app->update([](App& app) { return app.new_entity<Counter>([] { return Counter{1}; }); });
    int seen = f.app->update([&](App& app) {
        return entity.update(app, [](Counter& c, Context<Counter>& cx) {
            // While the callback runs, the value is leased out, so the map does not contain the
            // id.
            EXPECT_FALSE(cx.app.entities().contains(cx.entity().entity_id()));
            return ++c.value;
        });
    });
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(f.app->update([&](App& app) { return entity.read(app).value; }), 2);
}

using EntityMapDeathTest = ::testing::Test;

TEST(EntityMapDeathTest, ReentrantAccessStopsWithFixedTexts)
{
    EXPECT_DEATH(
        {
            AppFixture f;
            f.app->update([](App& app) {
                auto e = app.new_entity<Counter>([] { return Counter{}; });
                // The value is out of the map during the update, so even a read of the same entity
                // finds nothing and stops.
                e.update(app, [&](Counter&, Context<Counter>& cx) { (void)e.read(cx.app); });
            });
        },
        "cannot read rizu_test::Counter while it is already being updated");
    EXPECT_DEATH(
        {
            AppFixture f;
            f.app->update([](App& app) {
                auto e = app.new_entity<Counter>([] { return Counter{}; });
                e.update(app, [&](Counter&, Context<Counter>& cx) {
                    e.update(cx.app, [](Counter&, Context<Counter>&) {});
                });
            });
        },
        "cannot lease rizu_test::Counter while it is already being updated");
    // The lease goes out of scope without end_lease. Its value would be lost to the map, so its
    // destructor stops the process.
    EXPECT_DEATH(
        {
            EntityMap map;
            auto id = map.reserve();
            map.insert(id, std::make_unique<ValueBox<Counter>>());
            auto lease = map.lease(id, type_id_of<Counter>());
        },
        "Leases must be ended with EntityMap::end_lease");
}

TEST(EntityMapDeathTest, OverReleaseStops)
{
    // The count starts at 1: the first decrement brings it to 0, the second has nothing left to
    // take.
    EXPECT_DEATH(
        {
            EntityCountTable table;
            auto id = table.reserve();
            table.decrement(id);
            table.decrement(id);
        },
        "Detected over-release of a entity\\.");
    // An entity at zero cannot be revived, so an increment fails just like a second decrement.
    EXPECT_DEATH(
        {
            EntityCountTable table;
            auto id = table.reserve();
            table.decrement(id);
            table.increment(id);
        },
        "Detected over-release of a entity\\.");
    // Once take_dropped has removed the entry, the id is unknown to the table. That is a separate
    // check with its own text, here and in the next case.
    EXPECT_DEATH(
        {
            EntityCountTable table;
            auto id = table.reserve();
            table.decrement(id);
            (void)table.take_dropped();
            table.increment(id);
        },
        "detected over-release of a entity");
    EXPECT_DEATH(
        {
            EntityCountTable table;
            auto id = table.reserve();
            table.decrement(id);
            (void)table.take_dropped();
            table.decrement(id);
        },
        "detected over-release of a handle\\.");
}
