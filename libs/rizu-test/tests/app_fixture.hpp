/*
 * Bundles a test platform, an app built on it and the dispatcher that drives it, with a plain
 * counter as entity state.
 */
#pragma once

#include <memory>

#include <rizu-test/test_platform.hpp>
#include <rizu/app.hpp>
#include <rizu/oneshot.hpp>

namespace rizu_test {

// A fresh application on a TestPlatform.
struct AppFixture {
    std::shared_ptr<TestPlatform> platform = std::make_shared<TestPlatform>();
    std::shared_ptr<rizu::App> app = rizu::App::create(platform);
    // Keep platform declared first: app and this reference are both initialised from it.
    TestDispatcher& dispatcher = *platform->test_dispatcher();
};

struct Counter {
    int value = 0;
};

} // namespace rizu_test
