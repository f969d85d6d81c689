// Time from exec to the first presented frame, and the resident memory then,
// of the program against a bare SDL2 + OpenGL window that opens the same size
// and presents one cleared frame. Both run on an Xvfb of the bench's own, in
// the same run, alternately, with fresh XDG folders for the program.
//
//     first_frame_bench [runs]
//
// Each child prints "first frame" once its first frame is presented; the
// bench then reads VmRSS from /proc and ends the child.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "rizu-test/private_display.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Returns 1 before printing the marker if SDL, the window or the GL context cannot be set up, so a
// failed start yields no sample.
int bare_window()
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 900, 576,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window)
        return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return 1;
    glClearColor(0.99f, 0.99f, 0.99f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    std::puts("first frame");
    // Stdout is fully buffered when it is a pipe, so without this flush the marker would sit in
    // the buffer while the loop below waits.
    std::fflush(stdout);
    // Keeps the process alive after its frame, because the parent reads its memory from /proc only
    // once it has seen the marker.
    for (;;) {
        SDL_Event event;
        SDL_WaitEvent(&event);
        if (event.type == SDL_QUIT)
            break;
    }
    SDL_Quit();
    return 0;
}

struct Sample {
    double ms = 0;
    long rss_kib = 0;
};

// Takes the number after the six characters of "VmRSS:"; atol skips the blanks and stops at the
// unit, so "VmRSS:   51200 kB" gives 51200. Returns -1 when the file or the line is missing.
long rss_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::optional<Sample> measure(std::vector<std::string> args, const std::vector<std::string>& env)
{
    // Taken before the child is constructed, so that starting the process counts towards the time.
    const auto start = Clock::now();
    rizu_test::ChildProcess child(std::move(args), env);
    if (!child.wait_for_output("first frame", std::chrono::seconds(60)))
        return std::nullopt;
    Sample s;
    // The clock is read before /proc, which keeps the memory lookup out of the measured time.
    s.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    s.rss_kib = rss_kib(child.pid());
    return s;
}

// Needs at least one sample. It sorts its own copy by time; with 10 samples the median is index 5,
// the sixth fastest, and the RSS printed is that run's, not a median of RSS values.
void report(const char* name, std::vector<Sample> samples)
{
    std::ranges::sort(samples, {}, &Sample::ms);
    const Sample median = samples[samples.size() / 2];
    std::printf("%-14s first frame median %7.1f ms (min %7.1f, max %7.1f), RSS %6ld KiB\n", name, median.ms,
                samples.front().ms, samples.back().ms, median.rss_kib);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return bare_window();
    // atoi gives 0 for text that is not a number, which max raises to one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    rizu_test::PrivateDisplay display;
    const fs::path root = fs::temp_directory_path() / ("vovud-first-frame-" + std::to_string(getpid()));
    std::vector<Sample> program, bare;
    for (int i = 0; i < runs; ++i) {
        // Clears what the previous run left, so each start of the program finds empty config and
        // data folders.
        fs::remove_all(root);
        fs::create_directories(root / "config");
        fs::create_directories(root / "data");
        const std::vector<std::string> env{"XDG_CONFIG_HOME=" + (root / "config").string(),
                                           "XDG_DATA_HOME=" + (root / "data").string(),
                                           "VOVUD_REPORT_FIRST_FRAME=1", "WAYLAND_DISPLAY"};
        if (auto s = measure({VOVUD_AI_CHAT_EXE}, env))
            program.push_back(*s);
        if (auto s = measure({argv[0], "--bare"}, {"WAYLAND_DISPLAY"}))
            bare.push_back(*s);
    }
    fs::remove_all(root);
    // The medians below index into both lists, so neither may be empty.
    if (program.empty() || bare.empty()) {
        std::fputs("no frame was presented\n", stderr);
        return 1;
    }
    report("vovud-ai-chat", program);
    report("bare SDL2+GL", bare);
    // report sorted only copies, so both lists are sorted here before their middle elements are
    // taken.
    std::sort(program.begin(), program.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
    std::sort(bare.begin(), bare.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
    std::printf("ratio: time %.2f, RSS %.2f\n", program[program.size() / 2].ms / bare[bare.size() / 2].ms,
                static_cast<double>(program[program.size() / 2].rss_kib) / static_cast<double>(bare[bare.size() / 2].rss_kib));
    return 0;
}
