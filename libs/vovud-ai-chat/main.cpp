// Vovud AI Chat: the process entry. Everything the program does starts in the
// launch sequence, which the runner calls once before its event loop.

#include <rizu-app-runner/run_app.hpp>
#include <rizu/app.hpp>
#include <xapp/app_release.hpp>
#include <xcrash-reporter/crash_reporter.hpp>
#include <xlog/xlog_init.hpp>

#include "vovud-ai-chat/app/launch_app.hpp"
#include "vovud-ai-chat/app_asset_manager.hpp"

int main()
{
    // Logging first, then crash reporting, so that everything after is covered.
    (void)xlog::xlog_init();
    auto crash_reporting = xcrash_reporter::xinit::init(xapp::running_release().version.view());

    rizu_app_runner::RunOptions options;
    if (auto icon = vovud_ai_chat::AppAssetManager::get("icons/app-icon-light.svg"))
        options.window_icon_svg = *icon;
    const int status = rizu_app_runner::run_app(vovud_ai_chat::app::launch_app, options);
    xcrash_reporter::close_crash_reporting();
    return status;
}
