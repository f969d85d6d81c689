#pragma once

// The real program on an X server of the test's own, started as a user
// would, with its own XDG folders, the keyring of the test session, and the
// remote providers pointed at a loopback server. The window is read back from
// the X server and driven with xdotool.
//
// Light on purpose: the X11 and HTTP server headers stay in the .cpp, so the
// test files that use this fixture still compile in unity batches.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rizu-test/private_display.hpp"
#include "rizu-test/sanitizer_slowdown.hpp"
#include "rizu/color.hpp"

namespace vovud_ai_chat::program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rizu_test::ChildProcess;
using rizu_test::command_output;
using rizu_test::run_command;

// Limits sized for a loaded machine: a program may take this long to show
// its window or to end after its last window closed.
constexpr auto window_limit = std::chrono::milliseconds(120'000) * rizu_test::sanitizer_slowdown;
constexpr auto exit_limit = std::chrono::milliseconds(60'000) * rizu_test::sanitizer_slowdown;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// A loopback server standing in for every remote provider. By default every
// GET answers an empty model list (and the update check no newer release);
// routes can be given their own answers, and POST routes stream a reply in
// chunks. It remembers the paths asked for, their Authorization headers and
// the bodies posted.
class ModelServer {
public:
    ModelServer();
    ~ModelServer();
    ModelServer(const ModelServer&) = delete;
    ModelServer& operator=(const ModelServer&) = delete;

    std::string base() const;

    // The body of a GET of `path` (JSON).
    void answer_get(const std::string& path, std::string body);
    // GETs of `path` are answered only after `delay`, as a slow server does.
    void delay_get(const std::string& path, std::chrono::milliseconds delay);
    // A POST of `path` answers `status` and then streams the chunks with
    // `gap` between them (content type `content_type`, "text/event-stream"
    // for provider streams). A chunk "" stalls the stream until the server
    // stops or `release_stalls` is called.
    struct Reply {
        int status = 200;
        std::string content_type = "text/event-stream";
        std::vector<std::string> chunks;
        std::chrono::milliseconds gap{20};
        // After the last chunk the connection drops without ending the body,
        // as a server that goes away mid-reply.
        bool cut = false;
        // When set, the reply answers only posts whose body holds this text
        // (such as a model's id); such replies win over one without.
        std::string when_posted;
    };
    // Replaces the reply of the same path and `when_posted`.
    void answer_post(const std::string& path, Reply reply);
    void release_stalls();

    // Waits until `path` was asked for.
    bool wait_for(const std::string& path, std::chrono::milliseconds limit);
    std::string authorization(const std::string& path);
    // A header of the last request of `path` ("x-api-key"), or "".
    std::string header(const std::string& path, const std::string& name);
    // The bodies posted to `path`, oldest first.
    std::vector<std::string> posted(const std::string& path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

class AppWindow : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with the test's folders and the loopback server;
    // `extra_env` entries are "NAME=value", or "NAME" alone to remove one.
    std::unique_ptr<ChildProcess> start(std::vector<std::string> extra_env = {},
                                        const std::string& program = VOVUD_AI_CHAT_EXE);

    fs::path config_file() const;
    std::string config_text() const;
    fs::path data_dir() const;
    fs::path database_file() const;

    // In the 900 × 576 window: the sidebar's first row, the composer.
    static constexpr int first_row_x = 80, first_row_y = 120;
    static constexpr int composer_x = 380, composer_y = 498;
    // The main window of `program` once it asked for the local models and
    // drew the sidebar's first row, that row clicked: its conversation opens.
    Geometry open_first_conversation(ChildProcess& program);
    // Sends `message` from the composer of the open conversation and waits
    // until the conversation stores it followed by `reply`, whole.
    bool send_and_await_reply(ChildProcess& program, const Geometry& g, std::int64_t conversation_id,
                              const std::string& message, const std::string& reply,
                              std::chrono::milliseconds limit = 30s);

    // The ids of the visible windows whose name matches the pattern, once
    // one exists (within `limit`); the main window is "^Vovud AI Chat$".
    static std::vector<std::string> find_windows(const std::string& pattern = "^Vovud AI Chat$",
                                                 std::chrono::milliseconds limit = window_limit);
    // The ids now, without waiting.
    static std::vector<std::string> windows_named(const std::string& pattern);
    static Geometry geometry(const std::string& id);
    // Asks the window to close the way a window manager's close button does.
    static void send_close(const std::string& id);

    // Pointer and keyboard, at points of a window's client area. Each waits
    // `settle` afterwards so the program draws the next frame.
    static void move_to(const Geometry& g, int x, int y);
    static void click(const Geometry& g, int x, int y, int button = 1, std::chrono::milliseconds settle = 400ms);
    static void double_click(const Geometry& g, int x, int y);
    static void drag(const Geometry& g, int from_x, int from_y, int to_x, int to_y);
    static void type_text(const std::string& text);
    // xdotool key names: "Return", "ctrl+a", "Escape".
    static void key(const std::string& keys);
    // The clipboard's text, read with xclip.
    static std::string clipboard();

    // The colour of one pixel of the screen, 0xRRGGBB.
    static std::uint32_t pixel(int x, int y);
    // The pixel once it shows `expected`, or what it shows after 30 s.
    static std::uint32_t settled_pixel(int x, int y, std::uint32_t expected);
    // Whether two colours are within `tolerance` on every channel.
    static bool near_color(std::uint32_t a, std::uint32_t b, int tolerance = 24);
    // Whether some pixel of the rectangle (screen coordinates) is near `color`.
    static bool region_has(int x, int y, int width, int height, std::uint32_t color, int tolerance = 24);
    // Whether some pixel of the rectangle is far from `color`: something is
    // drawn on a plain background.
    static bool region_has_other(int x, int y, int width, int height, std::uint32_t color, int tolerance = 48);
    // The middle of the pixels near `color` in the window's client area
    // (window coordinates), such as a list's highlighted row; none when no
    // pixel shows it.
    static std::optional<std::pair<int, int>> locate(const Geometry& g, std::uint32_t color, int tolerance = 3);
    // The theme's window background in light or dark mode, 0xRRGGBB.
    static std::uint32_t theme_background(bool dark);
    // A colour of the framework as 0xRRGGBB (alpha ignored).
    static std::uint32_t rgb_of(rizu::Hsla color);

    // The pixels of a rectangle of the screen (screen coordinates), to tell
    // whether it changed; the whole screen when `width` is 0.
    static std::string picture(int x = 0, int y = 0, int width = 0, int height = 0);
    // Waits until the screen stops changing after input while none of the
    // last started program's threads runs or waits to run: the program has
    // drawn what the input changed (a spinner or a caret that never rests
    // ends the wait at `limit`).
    static void settle_screen(std::chrono::milliseconds limit = 3s);

    // Saves the whole screen into the build's screenshots folder.
    static void screenshot(const std::string& name);

    // Samples `sample()` until it returns the same value three times in a
    // row 150 ms apart (the program has drawn and stopped drawing), or until
    // `limit` passes; returns the last value.
    template <class F>
    static auto stable(F sample, std::chrono::milliseconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit * rizu_test::sanitizer_slowdown;
        auto last = sample();
        int same = 0;
        while (same < 2 && std::chrono::steady_clock::now() < deadline) {
            sleep_for(150ms);
            auto next = sample();
            same = next == last ? same + 1 : 0;
            last = std::move(next);
        }
        return last;
    }

    // As stable(), and at each sample none of the last started program's
    // threads runs or waits to run: a slow program has caught up with the
    // input sent before, so the value no longer moves for it.
    template <class F>
    static auto settled(F sample, std::chrono::milliseconds limit = 30s)
    {
        // A busy sample never equals another.
        std::size_t busy = 0;
        return stable([&] { return std::pair(sample(), program_busy() ? ++busy : 0); }, limit).first;
    }
    static bool program_busy();

    // Polls `done` every 100 ms until it holds or `limit` passes.
    template <class F>
    static bool eventually(F done, std::chrono::milliseconds limit = 30s)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit * rizu_test::sanitizer_slowdown;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            sleep_for(100ms);
        }
        return true;
    }
    static void sleep_for(std::chrono::milliseconds time);

    rizu_test::PrivateDisplay m_display;
    ModelServer m_server;
    fs::path m_root;
};

// The local OpenAI-style server's chat path, and one streamed chunk of its reply.
constexpr const char* local_chat_path = "/v1/chat/completions";

inline std::string local_sse_chunk(const std::string& content)
{
    return R"(data: {"id":"c1","object":"chat.completion.chunk","created":1741476542,"model":"qwen-local",)"
           R"("choices":[{"index":0,"delta":{"content":")" +
           content + R"("},"finish_reason":null}]})" + "\n\n";
}

} // namespace vovud_ai_chat::program_test
