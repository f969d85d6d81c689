#include "rizu-app-runner/run_app.hpp"

#include <cstdio>

#include <rizu/app.hpp>
#include <rizu-linux/platform/launch_failure.hpp>
#include <rizu-linux/platform/linux_platform.hpp>
#include <rizu-image/icon_cache.hpp>
#include <rizu-image/render_image.hpp>
#include <xlog/log.hpp>
#include <xlog/xlog_init.hpp>

namespace rizu_app_runner {

namespace runner_steps {

constexpr std::uint32_t icon_size = 128;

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

int run_app(std::move_only_function<void(rizu::App&)> launch, RunOptions options)
{
    (void)xlog::xlog_init();
    auto created = rizu_linux::LinuxPlatform::create();
    if (!created)
        return runner_steps::launch_failed(created.error());
    std::shared_ptr<rizu_linux::LinuxPlatform> platform = std::move(*created);
    platform->set_program_cache_dir(options.program_cache_dir);
    using runner_steps::icon_size;
    if (!options.window_icon_svg.empty()) {
        // A missing icon is no failure: the windows then have none.
        auto icon = rizu_image::IconCache(options.icon_cache_dir)
                        .render(options.window_icon_svg, icon_size, icon_size, rizu_image::IconCache::Channels::Rgba);
        if (icon && rizu_image::premultiplied_rgba_to_bgra(*icon)) {
            platform->set_window_icon(std::move(*icon), static_cast<int>(icon_size));
        } else if (!icon) {
            XLOG_WARN("rizu_app_runner", "window icon: {}", icon.error().to_string());
        }
    }
    auto app = rizu::App::create(platform);
    app->run(std::move(launch));
    // The loop has ended and the quit hooks have had their time. Tasks the
    // application still has queued (an update check, a reply) must not run
    // while it and the platform are torn down.
    app->foreground_executor().close();
    app->background_executor().close();
    app.reset();
    platform.reset();
    return 0;
}

} // namespace rizu_app_runner
