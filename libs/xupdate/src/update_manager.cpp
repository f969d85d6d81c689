/*
 * Drives updates from first check to quit. init stores the manager as a global and registers the
 * quit hook; start, which needs that global, spawns a loop that launches an attempt each interval
 * unless one is still running. An attempt requests the release, compares versions, downloads and
 * installs, publishing each stage through the shared UpdateState. update_task wraps it, empties
 * the shared task cell at the end and turns a failure into a status. Network work goes to the
 * runtime and blocking calls to its pool, so the main thread stays free.
 */
#include "xupdate/update_manager.hpp"

#include <sys/wait.h>

#include <cctype>

#include "http-client/http_client.hpp"
#include "xlog/log.hpp"
#include "xruntime/xruntime.hpp"
#include "xupdate/install.hpp"
#include "xupdate/release.hpp"

namespace xupdate {

namespace update_manager_detail {

constexpr std::string_view target = "xupdate::update_manager";

using HttpClientPtr = std::shared_ptr<http_client::HttpClient>;
using SettingsPtr = std::shared_ptr<const UpdateSettings>;

// Sets the status and tells the observers; the lease ends before the caller
// goes on, so observers see every status in order.
xstd::Result<void> set_status(const rizu::AsyncApp& cx, const rizu::Entity<UpdateState>& state, UpdateStatus status,
                              bool notify = true)
{
    // Fails when the application is gone, which ends the attempt through the caller's check.
    auto updated = cx.update([&](rizu::App& app) {
        state.update(app, [&](UpdateState& s, rizu::Context<UpdateState>& c) {
            // Must come before the move below, which empties `status`. Recording the version in
            // the same update means observers never see Updated without it.
            if (status.kind == UpdateStatus::Kind::Updated)
                s.installed_version = status.version;
            s.status = std::move(status);
            if (notify)
                c.notify();
        });
    });
    if (!updated)
        return std::unexpected(std::move(updated.error()));
    return {};
}

// Starts the work on the runtime and resumes the caller with its result; failing to start is
// returned in the same way.
template <typename T>
rizu::Task<xstd::Result<T>> on_runtime(rizu::AsyncApp cx, rizu::Task<xstd::Result<T>> future)
{
    XSTD_CO_BIND(task, xruntime::spawn_runtime(cx, std::move(future)));
    co_return co_await task;
}

// Runs a blocking file or process call on the runtime's blocking pool.
rizu::Task<xstd::Result<void>> on_blocking_pool(rizu::AsyncApp cx,
                                                xstd::Result<void> (*work)(const std::filesystem::path&),
                                                std::filesystem::path path)
{
    // Declared outside the block so that the strong application handle is dropped before the wait.
    // Holding it across co_await would keep the application alive for as long as the blocking call
    // runs.
    rizu::Task<xstd::Result<void>> task;
    {
        XSTD_CO_BIND(app, rizu::ok_or_app_released(cx.upgrade()));
        const auto& runtime = app->global<xruntime::AsyncRuntime>().runtime();
        // The closure owns copies of the function pointer and path, so the pool thread does not
        // reach into this coroutine's frame.
        task = xruntime::spawn_runtime(*app, runtime.spawn_blocking([work, path] { return work(path); }));
    }
    co_return co_await task;
}

// One pass from request to installed update. Each step that fails returns at once, leaving the
// status at the stage it reached for update_task to replace.
rizu::Task<xstd::Result<void>> attempt(HttpClientPtr http, rizu::Entity<UpdateState> state, SettingsPtr settings,
                                       rizu::AsyncApp cx)
{
    // Works on a copy, so the state is not borrowed across the awaits below and the attempt sees
    // one consistent set of values.
    XSTD_CO_BIND(snapshot, cx.update([&](rizu::App& app) { return state.read(app); }));
    std::string channel(xapp::app_release::channel_text(snapshot.app_channel));
    // The cast matters because toupper is defined only for unsigned char values and EOF.
    for (auto& c : channel)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const auto address = release_address(settings->release_base, snapshot.app_id.view(), channel, settings->os,
                                         settings->arch, std::nullopt);
    auto request = xrequest_release(http, address, settings->max_release_bytes, cx);
    XSTD_CO_BIND(release, co_await request);

    const SemVer current = snapshot.current_version();
    const auto release_version = release.app_version.to_string();
    // Equal and older releases both stop here, so an attempt never downgrades. With 1.5.0 current,
    // 1.4.9 and 1.5.0 stop, while 1.5.1 and 1.5.0+1 go on.
    if (!(current < release.app_version)) {
        XLOG_DEBUG(target, "app latest, app_version={}, release_app_version={}", current.to_string(), release_version);
        // A finished update stays visible, and observers are not told since nothing changed. Any
        // other status, such as an earlier Error, is cleared to Idle.
        if (snapshot.status.kind == UpdateStatus::Kind::Updated)
            XSTD_CO_CHECK(set_status(cx, state, snapshot.status, false));
        else
            XSTD_CO_CHECK(set_status(cx, state, UpdateStatus::idle()));
        co_return xstd::Result<void>{};
    }

    XLOG_DEBUG(target, "downloading, release_app_version={}", release_version);
    XSTD_CO_CHECK(set_status(cx, state, UpdateStatus::downloading()));
    std::filesystem::path exe_dir;
    if (settings->executable_dir) {
        exe_dir = *settings->executable_dir;
    } else {
        XSTD_CO_BIND(found, executable_dir());
        exe_dir = std::move(found);
    }
    const auto dir = update_dir(exe_dir);
    // Has to finish before the download, which creates its file in this folder; it also clears
    // leftovers of an earlier attempt.
    auto made = on_blocking_pool(cx, recreate_dir, dir);
    XSTD_CO_CHECK(co_await made);
    const auto installer = xupdate_file_path(dir, snapshot.app_name.view());
    auto download = on_runtime(
        cx,
        download_installer(http, release.url, installer,
                           InstallerSource{settings->release_base, settings->max_installer_bytes}, release_version));
    // The installer must be complete and closed before it is run.
    XSTD_CO_CHECK(co_await download);

    XLOG_DEBUG(target, "installing, release_app_version={}", release_version);
    XSTD_CO_CHECK(set_status(cx, state, UpdateStatus::installing()));
    // Runs on the pool because install waits for the installer to exit.
    auto installed = on_blocking_pool(cx, install, installer);
    XSTD_CO_CHECK(co_await installed);

    XLOG_DEBUG(target, "updated, release_app_version={}", release_version);
    XSTD_CO_CHECK(set_status(cx, state, UpdateStatus::updated(release.app_version)));
    co_return xstd::Result<void>{};
}

rizu::Task<void> update_check_loop(HttpClientPtr http, rizu::Entity<UpdateState> state, TaskCell cell,
                                   rizu::Duration interval, SettingsPtr settings, rizu::AsyncApp cx)
{
    for (;;) {
        rizu::log_err(cx.update([&](rizu::App& app) {
            // An attempt still running makes this turn pass. On the 60 s interval, one that takes
            // 90 s starts at 0, is skipped over at 60, and is followed by the next at 120.
            if (cell->has_value())
                return;
            // The handle stored in the cell marks the attempt as running; update_task resets it,
            // which lets a later turn start another.
            XLOG_DEBUG(target, "update_check={}", update_check_text(UpdateCheck::Automatic));
            *cell = app.foreground_executor().spawn(
                update_task(UpdateCheck::Automatic, http, state, cell, settings, app.to_async()));
        }));
        // Counted from the launch and not from the attempt's end. A failed launch is just logged,
        // and the loop goes on.
        auto wait = cx.background_executor().timer(interval);
        co_await wait;
    }
}

// Blocks its thread until the helper exits, so it is spawned on the background executor; EINTR
// repeats the wait.
rizu::Task<void> wait_for_helper(int pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    co_return;
}

// Not a coroutine itself: the helper is started during the call, before the returned task is
// awaited. With no folder or no helper it returns a task that finishes at once, so quitting is not
// held up.
rizu::Task<void> spawn_update_helper_on_quit(rizu::App& app, std::optional<std::filesystem::path> exe_dir)
{
    if (!exe_dir) {
        auto found = executable_dir();
        if (!found)
            return []() -> rizu::Task<void> { co_return; }();
        exe_dir = std::move(*found);
    }
    const auto pid = spawn_update_helper(*exe_dir);
    if (!pid)
        return []() -> rizu::Task<void> { co_return; }();
    // The quit waits for this at most its short limit; the helper runs on.
    return app.background_executor().spawn(wait_for_helper(*pid));
}

} // namespace update_manager_detail

using namespace update_manager_detail;

void init(const rizu::Entity<UpdateState>& update_state, std::shared_ptr<http_client::HttpClient> http_client,
          rizu::App& app, UpdateSettings settings)
{
    XLOG_DEBUG("xupdate::init", "xupdate::init");
    const auto channel = update_state.read(app).app_channel;
    // Shared and constant, so the loop and each attempt can hold the settings without copying or
    // locking.
    auto shared = std::make_shared<const UpdateSettings>(std::move(settings));
    std::vector<rizu::Subscription> subscriptions;
    // The hook captures its own copy of the folder, so it does not depend on the manager global at
    // quit. The subscription is stored in that global, which keeps the hook registered.
    subscriptions.push_back(app.on_app_quit(
        [exe_dir = shared->executable_dir](rizu::App& app) { return spawn_update_helper_on_quit(app, exe_dir); }));
    app.set_global(UpdateManager{
        .subscriptions = std::move(subscriptions),
        .check_interval = channel == xapp::ReleaseChannel::Beta ? std::chrono::seconds(60) : std::chrono::seconds(3600),
        .update_state = update_state,
        .task = std::make_shared<std::optional<rizu::Task<void>>>(),
        .http_client = std::move(http_client),
        .settings = std::move(shared),
    });
}

void UpdateManager::start(rizu::App& app)
{
    // The reference is used only to copy the members into the loop's parameters; the loop itself
    // never touches the global.
    const auto& manager = app.global<UpdateManager>();
    app.foreground_executor()
        .spawn(update_check_loop(manager.http_client, manager.update_state, manager.task, manager.check_interval,
                                 manager.settings, app.to_async()))
        .detach();
}

rizu::Task<void> update_task(UpdateCheck check, std::shared_ptr<http_client::HttpClient> http_client,
                             rizu::Entity<UpdateState> update_state, TaskCell task,
                             std::shared_ptr<const UpdateSettings> settings, rizu::AsyncApp cx)
{
    // `update_state` and `cx` are copied because the failure path below still needs them.
    auto running = attempt(std::move(http_client), update_state, std::move(settings), cx);
    auto result = co_await running;
    // Drops this attempt's own handle; nothing below suspends, so it runs to the
    // end.
    task->reset();
    // On success the attempt has already set its final status.
    if (result)
        co_return;
    XLOG_ERROR(target, "update, error={}", result.error().message());
    // A released application has no state left to show the failure in.
    rizu::log_err(cx.update([&](rizu::App& app) {
        update_state.update(app, [&](UpdateState& s, rizu::Context<UpdateState>& c) {
            // A user who asked for the check sees the error; an automatic one returns quietly to
            // Idle and is tried again at a later turn. Either way a status of Downloading or
            // Installing does not linger.
            s.status =
                check == UpdateCheck::Manual ? UpdateStatus::error(result.error().message()) : UpdateStatus::idle();
            c.notify();
        });
    }));
}

} // namespace xupdate
