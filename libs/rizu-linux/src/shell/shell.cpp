/*
 * Opens addresses, files and folders, shows file dialogs, restarts the application and reports the
 * desktop's light or dark appearance. Programs are started through spawn(), and their callers
 * either leave the child to a detached waiting thread or collect its output and exit code. Bus
 * work goes through gio(), which each path may use only once gio_calls() has succeeded. The
 * appearance comes from a background thread that stores it in portal_scheme and calls the
 * registered listener; readers take the stored value and never wait for the bus.
 */
#include "rizu-linux/shell/shell.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <cstring>
#include <memory>
#include <thread>

#include "shell/gio_calls.hpp"

#include <xlog/log.hpp>

extern char** environ;

namespace rizu_linux::shell {

namespace {

constexpr auto shell_log = "rizu_linux::platform";

// Ties the file actions to a scope, so each return from spawn() frees them.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Starts argv[0], looked up in PATH, with no input and with its output going to `stdout_fd`, or
// nowhere if that is negative. The error output is inherited. The caller has to pass the returned
// id to wait_exit(), or the finished child stays a zombie.
xstd::Result<pid_t> spawn(const std::vector<std::string>& argv, int stdout_fd)
{
    if (argv.empty())
        return xstd::err("no program to start");
    std::vector<char*> args;
    // Pointers into the caller's strings, not copies: `argv` must stay unchanged until the spawn
    // call returns.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SpawnActions files;
    posix_spawn_file_actions_addopen(&files.actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicate on descriptor 1 stays open across exec, although the pipe end it comes from is
    // close-on-exec.
    if (stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&files.actions, stdout_fd, 1);
    else
        posix_spawn_file_actions_addopen(&files.actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The error number is the return value; errno is not the place to look.
    const int failed = posix_spawnp(&pid, args[0], &files.actions, nullptr, args.data(), environ);
    if (failed != 0)
        return xstd::errf("starting {}: {}", argv[0], std::strerror(failed));
    return pid;
}

// Gives the exit code, or -1 if a signal ended the child or the wait itself failed.
int wait_exit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void log_error(const xstd::Error& error) { XLOG_ERROR(shell_log, "{}", error.to_string()); }

std::string file_uri(const std::filesystem::path& path)
{
    if (!gio_calls())
        return {};
    GError* error = nullptr;
    gchar* uri = gio().g_filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        if (error)
            gio().g_error_free(error);
        return {};
    }
    std::string out(uri);
    gio().g_free(uri);
    return out;
}

// Asks the file manager to show the file selected, over D-Bus.
xstd::Result<void> show_in_file_manager(const std::filesystem::path& path)
{
    const std::string uri = file_uri(path);
    // Checked before the empty address, which a missing GIO also causes, so that the error names
    // the real reason.
    if (const auto& calls = gio_calls(); !calls)
        return std::unexpected(calls.error());
    if (uri.empty())
        return xstd::err("the path is not a file address");
    GError* error = nullptr;
    GDBusConnection* bus = gio().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::string message = error ? error->message : "no session bus";
        if (error)
            gio().g_error_free(error);
        return xstd::err(message);
    }
    const gchar* uris[] = {uri.c_str(), nullptr};
    // "^as" takes the null-terminated array and "s" the empty startup id. The call consumes the
    // new floating variant, so only the reply needs releasing. It blocks for up to two seconds.
    GVariant* reply = gio().g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", gio().g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    gio().g_object_unref(bus);
    if (!reply) {
        std::string message = error ? error->message : "no answer";
        if (error)
            gio().g_error_free(error);
        return xstd::err(message);
    }
    gio().g_variant_unref(reply);
    return {};
}

// Does not need the path to exist and does not resolve links. On failure the path comes back as
// given, so it may still be relative.
std::filesystem::path absolute_path(const std::filesystem::path& path)
{
    std::error_code ec;
    auto out = std::filesystem::absolute(path, ec);
    return ec ? path : out;
}

} // namespace

// Success means only that the program started; its exit code is dropped. The thread exists to reap
// the child.
xstd::Result<void> spawn_detached(const std::vector<std::string>& argv)
{
    const pid_t pid = XSTD_TRY(spawn(argv, -1));
    std::thread([pid] { wait_exit(pid); }).detach();
    return {};
}

// Blocks until the program has closed its output and exited. A nonzero exit code is not an error
// here; the caller judges it.
xstd::Result<Finished> run_to_end(const std::vector<std::string>& argv)
{
    int fds[2];
    // Close-on-exec keeps both ends out of children that other threads start meanwhile. A stray
    // copy of the write end would hold back the end of the output.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return xstd::errf("pipe: {}", std::strerror(errno));
    auto pid = spawn(argv, fds[1]);
    // Without this the parent's own write end would keep the read below from ever seeing the end.
    close(fds[1]);
    if (!pid) {
        close(fds[0]);
        return std::unexpected(std::move(pid.error()));
    }
    Finished finished;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        // An interrupted read is tried again; another error ends the loop with the output
        // collected so far.
        if (n > 0)
            finished.output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    // Closed before the wait: if reading stopped early, a child still writing gets a broken pipe
    // instead of blocking on a full one forever.
    close(fds[0]);
    finished.exit_code = wait_exit(*pid);
    return finished;
}

bool is_openable_url(std::string_view url)
{
    const auto colon = url.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string scheme(url.substr(0, colon));
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A file address would run whatever program the file names (a .desktop
    // entry, a script): files open through open_with_system after a check.
    return scheme == "http" || scheme == "https";
}

void open_url(std::string_view url)
{
    if (url.empty())
        return;
    xstd::Result<void> opened = is_openable_url(url)
                                    ? spawn_detached({"xdg-open", std::string(url)})
                                    : xstd::err("Unable to open target: only http and https addresses open");
    if (!opened)
        log_error(std::move(opened.error()).context(fmt::format("Opening url: {}", url)));
}

void open_with_system(const std::filesystem::path& path)
{
    if (path.empty())
        return;
    // Absolute, so a name starting with "-" is never read as an option.
    const auto target = absolute_path(path);
    if (auto opened = spawn_detached({"xdg-open", target.string()}); !opened)
        log_error(std::move(opened.error()).context(fmt::format("Opening {} with system", path.string())));
}

// Tries the file manager service first, which can block for its call's timeout, then falls back to
// opening the parent folder. Failures are logged, not returned.
void reveal_path(const std::filesystem::path& path)
{
    if (path.empty())
        return;
    const auto target = absolute_path(path);
    auto revealed = [&]() -> xstd::Result<void> {
        // "/" has nothing below the root to select, and a path that stayed relative, such as "a",
        // has no parent.
        if (!target.has_relative_path() || target.parent_path().empty())
            return xstd::err("No parent folder found");
        if (auto shown = show_in_file_manager(target); shown)
            return {};
        // Without a file manager service the folder opens without the selection.
        if (auto opened = spawn_detached({"xdg-open", target.parent_path().string()}); !opened)
            return std::unexpected(std::move(opened.error()).context("Opening target parent folder"));
        return {};
    }();
    if (!revealed)
        log_error(std::move(revealed.error()).context(fmt::format("Revealing path {} in explorer", path.string())));
}

std::vector<std::string> open_dialog_arguments(const rizu::PathPromptOptions& options)
{
    std::vector<std::string> args{"zenity", "--file-selection"};
    if (options.directories)
        args.emplace_back("--directory");
    if (options.multiple) {
        args.emplace_back("--multiple");
        // run_dialog() splits the output at newlines, so the separator has to match.
        args.emplace_back("--separator=\n");
    }
    // zenity has no label for its accepting button: the prompt is the
    // dialog's title.
    if (options.prompt)
        args.push_back("--title=" + *options.prompt);
    return args;
}

std::vector<std::string> save_dialog_arguments(const std::filesystem::path& directory,
                                               const std::optional<std::string>& suggested_name)
{
    std::vector<std::string> args{"zenity", "--file-selection", "--save"};
    std::error_code ec;
    // Fails for a folder that doesn't exist; the dialog then gets only the suggested name, if
    // there is one.
    auto folder = std::filesystem::canonical(directory, ec);
    if (ec) {
        XLOG_ERROR(shell_log, "failed to canonicalize directory: {}", ec.message());
        folder.clear();
    }
    // Only a name: the dialog starts in the folder, whatever the suggestion holds.
    const auto name = suggested_name ? std::filesystem::path(*suggested_name).filename() : std::filesystem::path();
    // In /tmp, the suggestion "a/b.txt" gives "/tmp/b.txt". With no name, joining the empty path
    // leaves "/tmp/", which names the folder itself.
    if (!folder.empty())
        args.push_back("--filename=" + (folder / name).string());
    else if (!name.empty())
        args.push_back("--filename=" + name.string());
    return args;
}

namespace {

// Three outcomes: an error if the dialog could not run or failed, nullopt if the user chose
// nothing, otherwise a list with at least one path.
xstd::Result<std::optional<std::vector<std::filesystem::path>>> run_dialog(const std::vector<std::string>& args)
{
    auto finished = run_to_end(args);
    if (!finished)
        return std::unexpected(std::move(finished.error()).context("showing the file dialog"));
    // zenity answers 1 for cancel and 5 for a timeout.
    if (finished->exit_code == 1 || finished->exit_code == 5)
        return std::nullopt;
    if (finished->exit_code != 0)
        return xstd::errf("the file dialog failed with exit code {}", finished->exit_code);
    std::vector<std::filesystem::path> paths;
    std::string_view out = finished->output;
    // "/a\n/b\n" gives /a and /b. A last line without a newline counts too, and empty lines are
    // skipped.
    while (!out.empty()) {
        const auto end = out.find('\n');
        const auto line = out.substr(0, end);
        if (!line.empty())
            paths.emplace_back(std::string(line));
        out = end == std::string_view::npos ? std::string_view() : out.substr(end + 1);
    }
    // A successful exit without a path counts as a cancel, which keeps the returned list from
    // being empty.
    if (paths.empty())
        return std::nullopt;
    return paths;
}

} // namespace

rizu::PathsPromptResult prompt_for_paths(const rizu::PathPromptOptions& options)
{
    return run_dialog(open_dialog_arguments(options));
}

rizu::PathPromptResult prompt_for_new_path(const std::filesystem::path& directory,
                                           const std::optional<std::string>& suggested_name)
{
    auto paths = XSTD_TRY(run_dialog(save_dialog_arguments(directory, suggested_name)));
    if (!paths)
        return std::nullopt;
    // run_dialog() never returns an empty list, so there is a first path.
    return paths->front();
}

xstd::Result<std::filesystem::path> app_path()
{
    std::error_code ec;
    // The kernel's link to the running program, which doesn't depend on argv[0] or the working
    // directory.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return xstd::errf("reading the executable's path: {}", ec.message());
    return path;
}

// Leaves a shell behind that checks every 0.1 s whether `pid` still exists and then becomes the
// executable. `kill -0` sends no signal, it only tests. After the script, sh takes the executable
// as $0 and the id as $1. Nothing restarts until that process has ended.
xstd::Result<void> spawn_restart(const std::filesystem::path& executable, pid_t pid)
{
    // The executable and the id are positional arguments, never part of the script.
    static constexpr const char* script = "while kill -0 \"$1\" 2>/dev/null; do sleep 0.1; done; exec \"$0\"";
    return spawn_detached({"/bin/sh", "-c", script, executable.string(), std::to_string(pid)});
}

namespace {

// The portal's colour scheme: 0 no preference, 1 dark, 2 light; -1 unheard.
std::atomic<int> portal_scheme{-1};
// Guards appearance_changed; portal_scheme is atomic and read without it.
std::mutex appearance_mutex;
std::function<void()> appearance_changed;

// Takes its own reference, so the loop can release each layer while `value` stays the caller's. A
// value from Read is unwrapped once, one from the signal not at all. Anything but a uint32 counts
// as 0, no preference.
int scheme_of(GVariant* value)
{
    // The portal's Read wraps the value once more than its signal does.
    GVariant* inner = gio().g_variant_ref(value);
    while (gio().g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* next = gio().g_variant_get_variant(inner);
        gio().g_variant_unref(inner);
        inner = next;
    }
    const int scheme = gio().g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32) ? static_cast<int>(gio().g_variant_get_uint32(inner)) : 0;
    gio().g_variant_unref(inner);
    return scheme;
}

void set_scheme(int scheme)
{
    // Repeated values stop here. The first answer differs from -1, so it reaches the listener even
    // when it is 0.
    if (portal_scheme.exchange(scheme) == scheme)
        return;
    // Called under the lock: whoever replaces or clears the listener (a
    // platform going away) waits for a call in progress, which may still
    // post to that platform's main loop.
    std::lock_guard lock(appearance_mutex);
    // The listener must not call on_system_appearance_changed(): the mutex is already held by this
    // thread and isn't recursive.
    if (appearance_changed)
        appearance_changed();
}

// Runs on the watching thread, from its main loop, which starts only after gio_calls() succeeded.
void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer)
{
    const gchar* name_space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    if (!gio().g_variant_is_of_type(parameters, gio().g_variant_type_checked_("(ssv)")))
        return;
    // "&s" borrows the strings from `parameters`, so only `value` is released. The type check
    // above has to come first, since unpacking a variant with a mismatched format is an error in
    // GLib.
    gio().g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
    if (std::string_view(name_space) == "org.freedesktop.appearance" && std::string_view(key) == "color-scheme")
        set_scheme(scheme_of(value));
    gio().g_variant_unref(value);
}

// Reads the scheme once and follows the portal's change signal, on a thread
// of its own: the main thread never waits on the bus. Without a session bus
// there is nothing to ask, and none is started.
void watch_appearance()
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return;
    std::thread([] {
        if (const auto& calls = gio_calls(); !calls) {
            XLOG_DEBUG(shell_log, "no appearance from the session bus: {}", calls.error().to_string());
            return;
        }
        GMainContext* context = gio().g_main_context_new();
        // Has to precede the subscription: GIO delivers signals to the context that is the
        // thread's default when subscribing, and this thread's loop runs that one.
        gio().g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* bus = gio().g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            XLOG_DEBUG(shell_log, "no session bus for the appearance: {}", error->message);
            gio().g_error_free(error);
            return;
        }
        // Subscribed before the read, so a change between the two isn't lost; it waits in the
        // context until the loop runs.
        gio().g_dbus_connection_signal_subscribe(bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings",
                                           "SettingChanged", "/org/freedesktop/portal/desktop",
                                           "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_NONE, on_setting_changed,
                                           nullptr, nullptr);
        GVariant* reply = gio().g_dbus_connection_call_sync(
            bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
            "Read", gio().g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), gio().g_variant_type_checked_("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (reply) {
            GVariant* value = nullptr;
            gio().g_variant_get(reply, "(v)", &value);
            set_scheme(scheme_of(value));
            gio().g_variant_unref(value);
            gio().g_variant_unref(reply);
        } else {
            // Not fatal: the loop below still runs, and a later change signal can still set the
            // scheme.
            XLOG_DEBUG(shell_log, "no desktop portal appearance: {}", error->message);
            gio().g_error_free(error);
        }
        // Lives as long as the process, following changes.
        GMainLoop* loop = gio().g_main_loop_new(context, FALSE);
        gio().g_main_loop_run(loop);
    }).detach();
}

// Shared by both functions below, so whichever is called first starts the one watching thread.
std::once_flag appearance_watch;

} // namespace

// Doesn't wait for the portal, so an early call may answer from GTK_THEME and a later one
// differently. With no portal preference, "Adwaita:dark" gives dark; another value or none gives
// light.
rizu::WindowAppearance system_appearance()
{
    std::call_once(appearance_watch, watch_appearance);
    switch (portal_scheme.load()) {
    case 1: return rizu::WindowAppearance::Dark;
    case 2: return rizu::WindowAppearance::Light;
    default: break;
    }
    const char* theme = std::getenv("GTK_THEME");
    if (theme && std::string_view(theme).ends_with(":dark"))
        return rizu::WindowAppearance::Dark;
    return rizu::WindowAppearance::Light;
}

// Keeps a single listener: a new one replaces the old, and an empty function clears it. It is
// called on the watching thread. A scheme that arrived before registration isn't reported again,
// so read system_appearance() after registering.
void on_system_appearance_changed(std::function<void()> callback)
{
    std::call_once(appearance_watch, watch_appearance);
    std::lock_guard lock(appearance_mutex);
    appearance_changed = std::move(callback);
}

} // namespace rizu_linux::shell
