#include "rizu-app-runner/run_app.hpp"

#include <cstdio>

#include <rizu/app.hpp>
#include <rizu-linux/platform/launch_failure.hpp>
#include <rizu-linux/platform/linux_platform.hpp>
#include <xlog/xlog_init.hpp>

namespace rizu_app_runner {

namespace runner_steps {

int launch_failed(const xstd::Error& error)
{
    // Only the outermost message: the box names the step that failed.
    std::fprintf(stderr, "Failed to launch: %s\n", error.message().c_str());
    std::fflush(stderr);
    rizu_linux::show_launch_failure(xstd::Error(error.message()));
    std::fprintf(stderr, "%s\n", error.to_string().c_str());
    return 1;
}

} // namespace runner_steps

int run_app(std::move_only_function<void(rizu::App&)> launch)
{
    (void)xlog::xlog_init();
    auto created = rizu_linux::LinuxPlatform::create();
    if (!created)
        return runner_steps::launch_failed(created.error());
    std::shared_ptr<rizu_linux::LinuxPlatform> platform = std::move(*created);
    auto app = rizu::App::create(platform);
    app->run(std::move(launch));
    app.reset();
    platform.reset();
    return 0;
}

} // namespace rizu_app_runner
