// Vovud AI Chat: the process entry. Everything the program does starts in the
// launch sequence, which the runner calls once before its event loop.

#include <rizu-app-runner/run_app.hpp>
#include <rizu/app.hpp>

#include "vovud-ai-chat/app/launch_app.hpp"
#include "vovud-ai-chat/app_asset_manager.hpp"

int main()
{
    rizu_app_runner::RunOptions options;
    if (auto icon = vovud_ai_chat::AppAssetManager::get("icons/app-icon-light.svg"))
        options.window_icon_svg = *icon;
    return rizu_app_runner::run_app(vovud_ai_chat::app::launch_app, options);
}
