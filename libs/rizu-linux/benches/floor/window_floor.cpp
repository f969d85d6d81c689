// Start-up against its floor: runs a framework window program and the bare
// SDL2 + OpenGL window in interleaved rounds (under $DISPLAY) and prints, for
// each, the time from exec to its first "frame" line and its RSS then, with
// the min and median of the per-round ratios.
//
//   rizu-linux_window_floor PROGRAM BARE_WINDOW [ROUNDS]

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace {

struct Start {
    double ms = 0;
    double rss_mb = 0;
};

double rss_mb(pid_t pid)
{
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// Until the program prints its first frame; then it is ended.
std::optional<Start> first_frame(const std::string& program)
{
    int out[2];
    if (pipe(out) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    auto start = std::chrono::steady_clock::now();
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::optional<Start> result;
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.rfind("frame ", 0) == 0) {
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            result = Start{ms, rss_mb(pid)};
            break;
        }
        line.clear();
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(out[0]);
    return result;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* what, const std::vector<double>& ours, const std::vector<double>& bare, const char* unit)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / bare[i]);
    fmt::print("{}: program median {:.1f} {}, bare window median {:.1f} {}, ratio min {:.2f} median {:.2f}\n", what,
               median(ours), unit, median(bare), unit, *std::min_element(ratios.begin(), ratios.end()),
               median(ratios));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM BARE_WINDOW [ROUNDS]\n", argv[0]);
        return 2;
    }
    int rounds = argc > 3 ? std::max(std::atoi(argv[3]), 1) : 7;
    std::vector<double> ours_ms, bare_ms, ours_rss, bare_rss;
    for (int r = 0; r < rounds; ++r) {
        std::optional<Start> o, b;
        if (r % 2 == 0) {
            o = first_frame(argv[1]);
            b = first_frame(argv[2]);
        } else {
            b = first_frame(argv[2]);
            o = first_frame(argv[1]);
        }
        if (!o || !b) {
            std::fprintf(stderr, "a program printed no frame (is $DISPLAY set?)\n");
            return 1;
        }
        ours_ms.push_back(o->ms);
        bare_ms.push_back(b->ms);
        ours_rss.push_back(o->rss_mb);
        bare_rss.push_back(b->rss_mb);
    }
    fmt::print("{} rounds\n", rounds);
    print("exec to first frame", ours_ms, bare_ms, "ms");
    print("RSS at first frame", ours_rss, bare_rss, "MB");
    return 0;
}
