// Vovud AI Chat: the process entry. Everything the program does starts in the
// launch sequence, which the runner calls once before its event loop.

#include <rizu-app-runner/run_app.hpp>
#include <rizu/app.hpp>
#include <xapp/app_release.hpp>
#include <xcrash-reporter/crash_reporter.hpp>
#include <xdirs/xdirs.hpp>
#include <xlog/log.hpp>
#include <xlog/xlog_init.hpp>

#include <malloc.h>

#include <cstdio>

#include "vovud-ai-chat/assets/app_asset_manager.hpp"
#include "vovud-ai-chat/launch/launch_app.hpp"
#include "vovud-ai-chat/launch/single_instance.hpp"

int main()
{
    // A long reply passes through buffers of its whole size: the message
    // as it is saved and on its way into the store, its markdown's events.
    // After the first large free the allocator would raise its threshold
    // and keep such buffers in its heaps, each thread's apart, for good; at
    // a fixed threshold they are mapped apart and given back when freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // What the allocator's own rule pairs with that threshold: the heap's
    // top is given back past twice it, not after every frame.
    mallopt(M_TRIM_THRESHOLD, 2 * 1024 * 1024);
    // Logging first, then crash reporting, so that everything after is covered.
    (void)xlog::xlog_init();
    auto crash_reporting = xcrash_reporter::xinit::init(xapp::running_release().version.view());

    rizu_app_runner::RunOptions options;
    if (auto icon = vovud_ai_chat::AppAssetManager::get("icons/app-icon-light.svg"))
        options.window_icon_svg = *icon;
    options.icon_cache_dir = vovud_ai_chat::app::icon_cache_dir();
    options.program_cache_dir = vovud_ai_chat::app::program_cache_dir();
    // One program per data folder: a later start brings the running one's
    // window to the front and ends.
    using vovud_ai_chat::app::SingleInstance;
    auto instance = SingleInstance::claim(xdirs::data_dir());
    if (!instance) {
        XLOG_WARN("vovud_ai_chat", "running without the data folder's lock: {}", instance.error().to_string());
    } else if (instance->role() == SingleInstance::Role::Second) {
        auto asked = instance->ask_owner_to_activate();
        if (!asked) {
            std::fprintf(stderr, "Vovud AI Chat is already running on %s, and could not be reached: %s\n",
                         xdirs::data_dir().c_str(), asked.error().to_string().c_str());
            return 1;
        }
        if (*asked == SingleInstance::Role::Second) {
            std::printf("Vovud AI Chat is already running on %s: its window was brought to the front.\n",
                        xdirs::data_dir().c_str());
            return 0;
        }
    }
    const int status = rizu_app_runner::run_app(
        [&instance](rizu::App& app) {
            vovud_ai_chat::app::launch_app(app);
            if (instance)
                instance->serve(app);
        },
        options);
    // The running program's requests end before crash reporting does.
    instance = xstd::err("ended");
    xcrash_reporter::close_crash_reporting();
    return status;
}
