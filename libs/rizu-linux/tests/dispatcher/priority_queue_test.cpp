/*
 * Checks how prioritised runnables are sent, picked and refused. The runnables append their names
 * to a log when run, so the log's order shows which queue each pop drew from. The picks come from
 * a generator with a fixed seed, which is why the expected orders are exact; the first test pins
 * its opening draws, and the order of a single receiver's pops depends on them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rizu-linux/dispatcher/priority_queue.hpp"

namespace rizu_linux {
namespace {

TEST(Xoshiro256, FirstOutputsFromTheFixedSeed)
{
    Xoshiro256 rng;
    const std::vector<double> expected{0.3246, 0.3822, 0.3596, 0.0115, 0.4953, 0.0206, 0.8572};
    for (double fraction : expected)
        EXPECT_NEAR(static_cast<double>(rng.next()) / 18446744073709551616.0, fraction, 0.0001);
}

rizu::Runnable record(std::vector<std::string>& log, std::string name)
{
    // The closure owns its name but holds the log by reference, so the log must outlive the
    // runnable.
    return rizu::Runnable::from_fn([&log, name = std::move(name)] { log.push_back(name); });
}

TEST(PriorityQueue, FreshReceiverAlwaysTakesTheHighestNonEmptyQueue)
{
    auto [sender, receiver] = priority_queue();
    std::vector<std::string> log;
    sender->send(record(log, "low1"), rizu::Priority::Low);
    sender->send(record(log, "medium1"), rizu::Priority::Medium);
    sender->send(record(log, "high1"), rizu::Priority::High);
    sender->send(record(log, "low2"), rizu::Priority::Low);
    sender->send(record(log, "high2"), rizu::Priority::High);
    for (;;) {
        // A new receiver is built each turn from one that is itself never popped, so each pop
        // begins from the same generator state.
        PriorityQueueReceiver fresh(receiver);
        auto popped = fresh.pop();
        if (!popped.runnable)
            break;
        popped.runnable->run();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"high1", "high2", "medium1", "low1", "low2"}));
}

TEST(PriorityQueue, OneReceiverFollowsItsGeneratorAcrossQueues)
{
    auto [sender, receiver] = priority_queue();
    std::vector<std::string> log;
    for (int i = 0; i < 8; ++i) {
        sender->send(record(log, "h"), rizu::Priority::High);
        sender->send(record(log, "m"), rizu::Priority::Medium);
    }
    PriorityQueueReceiver one(receiver);
    // Eight of each are queued so that neither queue runs dry within seven pops, which would
    // change the 60 to 30 shares.
    for (int i = 0; i < 7; ++i)
        one.pop().runnable->run();
    // Draws 1-6 lie below 60/90 and pick high; the seventh (0.857) does not,
    // and medium's 30/30 is then certain.
    EXPECT_EQ(log, (std::vector<std::string>{"h", "h", "h", "h", "h", "h", "m"}));
}

TEST(PriorityQueue, DisconnectionAndDroppedSends)
{
    auto state = std::make_shared<PriorityQueueState>();
    {
        // The sender dies at the end of this scope, before the receiver is made, so the pop below
        // finds neither a sender nor a queued runnable.
        auto sender = std::make_unique<PriorityQueueSender>(state);
        bool ran = false;
        EXPECT_FALSE(sender->send(rizu::Runnable::from_fn([&] { ran = true; }), rizu::Priority::High))
            << "no receiver: the runnable is dropped";
        EXPECT_FALSE(ran);
    }
    PriorityQueueReceiver receiver(state);
    auto popped = receiver.pop();
    EXPECT_FALSE(popped.runnable);
    EXPECT_TRUE(popped.disconnected);
}

TEST(PriorityQueueDeathTest, RealtimeAudioIsNeverQueued)
{
    auto [sender, receiver] = priority_queue();
    // The statement runs in a child process, and the text is matched against what that child
    // writes to stderr.
    EXPECT_DEATH(sender->send(rizu::Runnable::from_fn([] {}), rizu::Priority::RealtimeAudio),
                 "Realtime audio priority runs on a dedicated thread and is never queued");
}

} // namespace
} // namespace rizu_linux
