/*
 * Downloads an installer, runs it to completion and, at quit, starts the helper that finishes a
 * waiting update. The steps build on each other: recreate_dir empties the update folder,
 * download_installer writes the installer there without execute permission, and install makes it
 * executable, runs it and waits for its exit code. spawn_update_helper looks in the same folder
 * for a marker and starts the helper without waiting. Apart from the download these are blocking
 * system calls, and failures come back as errors with the system's text.
 */
#include "xupdate/install.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "http-client/http_client.hpp"
#include "release_host.hpp"
#include "xlog/log.hpp"
#include "xstd/panic.hpp"
#include "xstd/text.hpp"

extern char** environ;

namespace xupdate {

namespace install_detail {

// Bytes asked of the body per read; the buffer of this size lives in the download's coroutine
// frame across suspensions.
constexpr std::size_t piece_size = 8192;

// Sole owner of a descriptor, closed on destruction; -1 means none, while 0 is a valid descriptor.
// The move operations rule out copying, so no descriptor is closed twice.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f)
        : fd(f)
    {
    }
    Fd(Fd&& o) noexcept
        : fd(std::exchange(o.fd, -1))
    {
    }
    Fd& operator=(Fd&& o) noexcept
    {
        reset();
        fd = std::exchange(o.fd, -1);
        return *this;
    }
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// The code is a parameter because posix_spawn returns its error instead of setting errno. Code 13
// gives "creating x: Permission denied (os error 13)".
xstd::Error os_error(std::string_view what, int code)
{
    return xstd::Error(fmt::format("{}: {} (os error {})", what, std::strerror(code), code));
}

// write may take fewer bytes than offered, so the loop advances by what was accepted: 8192 offered
// and 5000 taken leaves 3192 for the next call. A signal before any byte was written just repeats
// the call.
xstd::Result<void> write_all(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const auto n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(os_error("writing the update file", errno));
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace install_detail

using namespace install_detail;

// Resolves the kernel's link to the running program. If the program file was deleted meanwhile,
// Linux adds a suffix to the file name only, so the parent folder still comes out right.
xstd::Result<std::filesystem::path> executable_dir()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return xstd::errf("reading the executable's path: {}", ec.message());
    if (!exe.has_parent_path())
        xstd::panic("current exe dir should be present");
    return exe.parent_path();
}

std::filesystem::path update_dir(const std::filesystem::path& exe_dir)
{
    return exe_dir / "update";
}

std::filesystem::path xupdate_file_path(const std::filesystem::path& dir, std::string_view app_name)
{
    return dir / fmt::format("{} Setup", app_name);
}

// Leaves an empty folder at `dir`, whatever was there. Only the last level is created, so the
// parent must exist.
xstd::Result<void> recreate_dir(const std::filesystem::path& dir)
{
    std::error_code ec;
    // symlink_status looks at a link itself, so a link at `dir` is removed and its target left
    // alone. If the lookup fails, removal is skipped and mkdir below reports the problem.
    if (std::filesystem::symlink_status(dir, ec).type() != std::filesystem::file_type::not_found && !ec) {
        std::filesystem::remove_all(dir, ec);
        if (ec)
            return xstd::errf("removing {}: {}", dir.string(), ec.message());
    }
    // mkdir fails when the name exists, so success means the folder was newly made here.
    if (::mkdir(dir.c_str(), 0755) != 0)
        return std::unexpected(os_error(fmt::format("creating {}", dir.string()), errno));
    return {};
}

// Streams the installer to `path`, which must be in an existing folder. A failure can leave a
// partial file behind; the error is what tells the caller not to run it.
rizu::Task<xstd::Result<void>> download_installer(std::shared_ptr<http_client::HttpClient> http, std::string url,
                                                  std::filesystem::path path, InstallerSource source,
                                                  std::string app_version)
{
    // Mode 0600 leaves a newly created file non-executable until install changes it. The
    // descriptor closes when this coroutine's body ends, before the caller resumes; Linux refuses
    // to execute a file that is still open for writing.
    Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.fd < 0)
        co_return std::unexpected(os_error(fmt::format("creating {}", path.string()), errno));
    // Downloaded code is run: only over TLS, whatever scheme the release
    // record itself came over.
    XSTD_CO_BIND(origin, release_host::origin_of(source.release_base));
    // Host and port still come from the release base; only the scheme is replaced.
    origin.scheme = "https";
    auto getting = release_host::get(std::move(http), std::move(url), std::move(origin), "update file address");
    XSTD_CO_BIND(response, co_await getting);
    const auto status = response.status;
    if (status < 200 || status > 299)
        co_return xstd::errf("Failed to download update file, app_version={}", app_version);
    // An early refusal that saves the transfer. The header may be absent, and text that is not a
    // number reads as 0, so the running total below is what enforces the limit.
    if (auto length = response.headers.get("Content-Length")) {
        const auto declared = std::strtoull(std::string(*length).c_str(), nullptr, 10);
        if (declared > source.max_bytes)
            co_return xstd::errf("update file is larger than {} bytes, app_version={}", source.max_bytes,
                                 app_version);
    }
    XLOG_DEBUG("xupdate::xrequest_update_file", "update_file_path={}", path.string());
    std::array<std::uint8_t, piece_size> piece;
    std::uint64_t total = 0;
    for (;;) {
        auto read = response.body.read(piece);
        XSTD_CO_BIND(n, co_await read);
        if (n == 0)
            break;
        // Counted before writing, so the file never grows past max_bytes. With a limit of 10000, a
        // first piece of 8192 is written and a second of 8192 makes 16384 and fails unwritten;
        // exactly 10000 bytes pass.
        total += n;
        if (total > source.max_bytes)
            co_return xstd::errf("update file is larger than {} bytes, app_version={}", source.max_bytes,
                                 app_version);
        XSTD_CO_CHECK(write_all(file.fd, piece.data(), n));
    }
    // Write errors the kernel held back surface here, before the installer is reported as
    // complete.
    if (::fsync(file.fd) != 0)
        co_return std::unexpected(os_error("writing the update file", errno));
    co_return xstd::Result<void>{};
}

// Blocks until the installer has exited and its output pipes are closed, so it belongs on a thread
// that may wait. Exit code 0 is the one success.
xstd::Result<void> install(const std::filesystem::path& installer)
{
    if (::chmod(installer.c_str(), 0755) != 0)
        return std::unexpected(os_error(fmt::format("making {} executable", installer.string()), errno));
    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies made by adddup2
    // lack the flag and survive as its outputs 1 and 2.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0)
        return std::unexpected(os_error("creating a pipe", errno));
    Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0)
        return std::unexpected(os_error("creating a pipe", errno));
    Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.fd, 2);
    const std::string program = installer.string();
    std::array<const char*, 6> argv{program.c_str(), "/verysilent",      "/update=true",
                                    "!desktopicon",  "!quicklaunchicon", nullptr};
    pid_t pid = 0;
    const int failed =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return std::unexpected(os_error(fmt::format("starting {}", program), failed));
    // The parent's own write ends must go, or the reads below would never see end of file. A
    // process the installer leaves running with these outputs open also keeps the loop waiting.
    out_write.reset();
    err_write.reset();

    // Both pipes are drained together, so a chatty installer never blocks on
    // either.
    std::string out;
    std::string err;
    std::array<char, 4096> buffer;
    while (out_read.fd >= 0 || err_read.fd >= 0) {
        // poll ignores an entry whose descriptor is -1, so a finished pipe keeps its place and
        // index 0 stays stdout.
        std::array<pollfd, 2> fds{pollfd{out_read.fd, POLLIN, 0}, pollfd{err_read.fd, POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const auto n = ::read(fds[i].fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            // End of file or a read error closes this pipe; the loop ends once both are closed.
            if (n <= 0) {
                (i == 0 ? out_read : err_read).reset();
                continue;
            }
            (i == 0 ? out : err).append(buffer.data(), static_cast<std::size_t>(n));
        }
    }
    // Collects the exit status, which also keeps the child from remaining a zombie.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return std::unexpected(os_error("waiting for the installer", errno));
    }
    // Death by a signal counts as failure too. The installer's stderr becomes the error text, with
    // invalid UTF-8 replaced so that it can be shown.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return xstd::errf("failed to start installer: {}", xstd::from_utf8_lossy(err));
    return {};
}

// Returns the helper's pid, which the caller has to wait for, or nothing when no update waits or
// the helper could not be started.
std::optional<int> spawn_update_helper(const std::filesystem::path& exe_dir)
{
    struct stat marker { };
    // Only the marker's existence counts; its contents are not read. Since recreate_dir empties
    // this folder, a new attempt also removes an old marker.
    if (::stat((update_dir(exe_dir) / "version.txt").c_str(), &marker) != 0)
        return std::nullopt;
    const std::string helper = (exe_dir / "helpers" / "Update Helper").string();
    std::array<const char*, 4> argv{helper.c_str(), "--open", "false", nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, helper.c_str(), nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
        return std::nullopt;
    return pid;
}

} // namespace xupdate
