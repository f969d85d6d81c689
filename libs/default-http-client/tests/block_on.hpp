#pragma once

#include <memory>
#include <optional>

#include <scheduler/test_dispatcher.hpp>
#include <scheduler/platform_scheduler.hpp>

// Runs a task to its end on the calling thread.
template <typename T>
T block_on(rizu::Task<T> task)
{
    static auto scheduler =
        std::make_shared<rizu::PlatformScheduler>(std::make_shared<rizu_test::TestDispatcher>());
    auto out = scheduler->block(std::move(task));
    return std::move(*out);
}
