/*
 * Checks that a step wrapped in `with_stack_guard` runs in place while there is room and moves to
 * a fresh stack when little is left. The tests compare `remaining_stack` outside and inside the
 * guarded call, since that figure can only rise if the stack was switched. Large volatile arrays
 * use the stack up quickly, and results and exceptions must cross back to the caller's stack.
 */
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <rizu/stack_guard.hpp>

namespace {

using namespace rizu;

// Each level takes about 8 KiB of stack; 4,000 levels need some 32 MiB,
// four times the main thread's stack.
std::size_t descend(std::size_t depth, std::size_t& fresh_stacks)
{
    volatile char frame[8192];
    // At depth 0 this stores 0, the base of the count, so 4,000 levels add up to 4,000.
    frame[0] = static_cast<char>(depth);
    if (depth == 0)
        return frame[0];
    std::size_t before = stack_guard_detail::remaining_stack();
    return with_stack_guard([&] {
        // Deeper calls on one stack leave less room, so more room than before means another stack.
        if (stack_guard_detail::remaining_stack() > before)
            ++fresh_stacks;
        return descend(depth - 1, fresh_stacks) + 1;
    });
}

TEST(StackGuardTest, DeepRecursionContinuesOnFreshStacks)
{
    std::size_t fresh_stacks = 0;
    EXPECT_EQ(descend(4000, fresh_stacks), 4000u);
    EXPECT_GT(fresh_stacks, 10u);
}

TEST(StackGuardTest, WithRoomLeftTheStepRunsInPlace)
{
    std::size_t before = stack_guard_detail::remaining_stack();
    std::size_t inside = with_stack_guard([] { return stack_guard_detail::remaining_stack(); });
    // In place, the inner call can only have used more of the same stack.
    EXPECT_LE(inside, before);
    EXPECT_GT(before, stack_guard_red_zone);
}

TEST(StackGuardTest, ResultsAndExceptionsComeBackFromAFreshStack)
{
    std::string result;
    std::size_t room = 0;
    std::function<void()> dive = [&] {
        volatile char frame[16384];
        frame[0] = 1;
        (void)frame[0];
        // Recurses unguarded until this frame sits below the red zone; only that deepest frame
        // makes the guarded calls.
        if (stack_guard_detail::remaining_stack() >= stack_guard_red_zone) {
            dive();
            // Used after the call, so the call is no tail call.
            frame[1] = frame[0];
            return;
        }
        room = with_stack_guard([] { return stack_guard_detail::remaining_stack(); });
        result = with_stack_guard([] { return std::string("from a fresh stack"); });
        EXPECT_THROW(with_stack_guard([]() -> int { throw std::runtime_error("thrown there"); }), std::runtime_error);
    };
    dive();
    EXPECT_GT(room, stack_guard_fresh_stack / 2);
    EXPECT_EQ(result, "from a fresh stack");
}

} // namespace
