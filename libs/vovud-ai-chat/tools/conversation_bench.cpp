// Frame time while three threads stream into a conversation of 1,000
// messages, and the resident memory with it open and idle, of the program at
// 1280 x 800 on an Xvfb of the bench's own (Mesa llvmpipe), each beside the
// same conversation as static HTML in headless Chromium, in interleaved
// rounds of the same run.
//
//     conversation_bench [rounds] [chromium]
//     conversation_bench --big [rounds [mixed|lists|code|code-sections [chromium]]]
//     conversation_bench --reply-memory [rounds [mixed|lists|code|code-sections]]
//     conversation_bench --sidebar [rounds [gl_entry]]
//     conversation_bench --idle [minutes]
//     conversation_bench --long [minutes]
//     conversation_bench --pictures [opens [side]]
//     conversation_bench --footnotes [count]
//     conversation_bench --cpu [seconds [bare_window]]
//     conversation_bench --keys gtk_entry [rounds [gl_entry]]
//     conversation_bench --open [rounds]
//     conversation_bench --search [rounds]
//
// Every run has an Xvfb and a window manager (openbox) of its own. Each
// program round also reports what a person waits for: the time from the
// servers' last chunk to the last reply on screen, whole: the program prints
// "reply shown" with VOVUD_PROFILE=1 when it builds an ended reply, and the
// time ends at the last change of the screen after that (its last glyph
// drawn). It counts the frames up to then, not only while the servers
// stream. --big streams one long reply into a conversation of one thread, 1
// MB in chunks of 1 KB every 20 ms (of prose with some lists and code, of
// lists, or with code in every third section; "code" streams one code
// block of 92 KB), and reports the same, the program's CPU while it
// streams (beside Chromium's showing the same stream in a page, when
// given), for a code block the time from the last chunk to its colours on
// screen, and the screen updates a second while the wheel scrolls over the
// reply. --reply-memory compares the settled memory after a long reply and
// a short one of a kind. --sidebar types into the sidebar's search field
// with 10,000 conversations stored and times each keystroke from the key to
// the list's last change on screen, and the time spent building its
// frames; beside a bare GL window's key to glyph when one is given.
//
// --keys times key presses (sent through XTest) to the first picture on
// screen that shows their glyph, in the composer idle and while three
// replies stream, beside a GTK text entry (the given program) typed into the
// same way, and beside a bare GL window when one is given; with it, the
// program's frames (building the scene) and presents (rasterising and
// showing it) while the keys meet the replies. --open times a click on the
// sidebar's row to the window's picture settling, for conversations of 0, 10
// and 1,000 messages. --search types "llama3" at 25 ms a key into the
// thread settings drawer's model search over 400 models and times each key
// to the field showing the text up to it.
//
// --idle follows the program's resident memory instead: a short
// conversation open, a reply streamed every 10 s, memory sampled before each
// send, printed as start, max and end and the slope per minute. --long does
// the same for an hour (or the minutes given) with three threads answering
// every 9 s, and gives the slope after the warm-up.
//
// --pictures opens, again and again, a conversation whose reply shows one
// 8192 x 8192 PNG of the files folder under eight spellings of its address,
// (or one `side` pixels a side), and prints the program's RSS before, with
// it shown, and a while after another conversation took its place.
//
// --footnotes opens a stored reply of 100,000 footnote references and
// definitions (or `count`) and prints the program's peak and settled RSS,
// with screenshots of the reply's end, of it scrolled up and of its top.
//
// --cpu prints the program's CPU use (all threads, from /proc), the frames
// it drew and its threads' wake-ups over a span (20 s by default) in three
// states: idle with the composer focused, idle with the window unfocused,
// and three replies (one per thread) that stream their first chunk and then
// nothing; given a bare GL window, also its CPU showing a glyph's change
// every 150 ms, the floor of the replies' spinners.
//
// VOVUD_BENCH_PROGRAM names another build of the program to start in place
// of this tree's, for before-and-after runs on the same load.
// VOVUD_BENCH_SCREENSHOT names a PNG file to which a round writes the screen
// once its replies have settled.
// VOVUD_BENCH_LOG names a file to which each round appends what the program
// printed from its send on (its frame and present lines among them).
//
// Needs the session's keyring (run it under scripts/with-services) and
// xdotool. The program reports its frame durations (building the scene:
// layout, prepaint and paint, one line per build) and apart the duration
// of each hand-over to the screen (rasterising and swapping) with
// VOVUD_PROFILE=1; each round prints their median and p90, and the share
// of the window the presents rasterised again (the program prints each
// present's damage). The page appends the same chunks to three
// replies, one per animation frame, and times each frame's main-thread work
// (its rasterisation runs on other threads and is not counted).

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "rizu-linux/credentials.hpp"
#include "rizu-test/private_display.hpp"
#include "vovud-ai-chat/store/conversation.hpp"
#include "vovud-ai-chat/store/main_db.hpp"
#include "vovud-ai-chat/store/message.hpp"
#include "vovud-ai-chat/store/thread.hpp"
#include "xdb/pool.hpp"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>

// Below: the CPU seconds of a process's live threads.
double cpu_seconds(pid_t pid);

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const bench_models[] = {"bench/alpha", "bench/beta", "bench/gamma"};
constexpr int bench_messages = 1000;
constexpr int stream_chunks = 240;
constexpr int idle_stream_chunks = 50;
constexpr auto stream_gap = 20ms;
constexpr auto idle_period = 10s;
// Three threads answering every 9 s: some 1,200 replies an hour.
constexpr auto long_period = 9s;

// One message of the conversation as markdown and as the HTML it renders to.
struct BenchMessage {
    bool user = false;
    std::string markdown;
    std::string html;
};

BenchMessage bench_message(int i)
{
    if (i % 2 == 0)
        return {true, fmt::format("Question {}: how does step {} work?", i, i / 2),
                fmt::format("<p>Question {}: how does step {} work?</p>", i, i / 2)};
    BenchMessage m;
    m.markdown = fmt::format("Step **{}** works in three parts, explained below with an example.\n\n"
                             "- first, the input is read\n- then it is checked\n- last, 結果を返します ✅\n\n",
                             i / 2);
    m.html = fmt::format("<p>Step <strong>{}</strong> works in three parts, explained below with an example.</p>"
                         "<ul><li>first, the input is read</li><li>then it is checked</li><li>last, 結果を返します ✅</li></ul>",
                         i / 2);
    if (i % 5 == 1) {
        m.markdown += fmt::format("```cpp\nint step_{0}(int x) {{\n    return x * {0} + 1; // scaled\n}}\n```\n", i);
        m.html += fmt::format("<pre><code>int step_{0}(int x) {{\n    return x * {0} + 1; // scaled\n}}</code></pre>", i);
    }
    return m;
}

std::string stream_chunk(int k)
{
    return k % 12 == 11 ? fmt::format("chunk {}.\n\n", k) : fmt::format("chunk {} of the reply ", k);
}

// What a long reply is made of: prose with some lists and small code
// blocks, lists alone (nested, each item a line), one C++ code block from
// the first chunk to the last, or sections of prose with a 12-line code
// block in every third. C++ blocks are coloured only where C++'s own
// highlights match (auto, noexcept, a call through a namespace), so the code
// is made of those: C's int and return alone would stay plain.
enum class ReplyKind { Mixed, Lists, Code, CodeSections };

std::optional<ReplyKind> reply_kind(std::string_view name)
{
    if (name == "mixed")
        return ReplyKind::Mixed;
    if (name == "lists")
        return ReplyKind::Lists;
    if (name == "code")
        return ReplyKind::Code;
    if (name == "code-sections")
        return ReplyKind::CodeSections;
    return std::nullopt;
}

// Chunk `k` of `chunks` of a long reply of `kind`, about `bytes` long.
std::string reply_chunk(ReplyKind kind, int k, int chunks, std::size_t bytes)
{
    std::string out;
    if (kind == ReplyKind::Code && k == 0)
        out += "Here is the whole program:\n\n```cpp\n";
    while (out.size() < bytes) {
        const int i = k * 64 + static_cast<int>(out.size() / 64);
        switch (kind) {
        case ReplyKind::Mixed:
            out += i % 40 == 0   ? fmt::format("\n\n```cpp\nint f_{0}(int x) {{ return x * {0}; }}\n```\n\n", i)
                   : i % 9 == 0  ? fmt::format("\n- item {} of the list\n", i)
                   : i % 25 == 0 ? fmt::format("\n\n## Part {}\n\n", i)
                                 : fmt::format("word{} and more text ", i);
            break;
        case ReplyKind::Lists:
            out += i % 3 == 2 ? fmt::format("  - detail {} of the item, with **some** words\n", i)
                              : fmt::format("- item {} of the list, with `code` and words\n", i);
            break;
        case ReplyKind::Code:
            out += i % 6 == 0 ? fmt::format("// Step {}: scale the value and keep the sum.\n", i)
                              : fmt::format("auto step_{0}(int x) noexcept {{ return std::max(x * {0}, 1); }}\n", i);
            break;
        case ReplyKind::CodeSections:
            if (i % 30 == 0) {
                out += fmt::format("\n\n## Section {}\n\n", i / 10);
            } else if (i % 30 == 10) {
                out += "\n\n```cpp\n";
                for (int line = 0; line < 12; ++line)
                    out += fmt::format("auto part_{0}_{1}(int x) noexcept {{ return std::max(x, {1}); }}\n", i, line);
                out += "```\n\n";
            } else {
                out += fmt::format("word{} and more text ", i);
            }
            break;
        }
    }
    if (kind == ReplyKind::Code && k + 1 == chunks)
        out += "```\n\nThat is all of it.\n";
    return out;
}

// The model list and the three streams, on 127.0.0.1.
class BenchServer {
public:
    explicit BenchServer(int chunks = stream_chunks, std::size_t chunk_bytes = 0,
                         std::chrono::milliseconds gap = stream_gap)
        : m_chunks(chunks), m_chunk_bytes(chunk_bytes), m_gap(gap)
    {
        m_server.Get(R"(/open-router/api/v1/models)", [this](const httplib::Request&, httplib::Response& res) {
            nlohmann::json models = {{"data", nlohmann::json::array()}};
            for (const char* model : bench_models)
                models["data"].push_back({{"id", model}, {"name", model}, {"created", 1}, {"description", ""}});
            // Names a search for "llama3" narrows step by step.
            const char* families[] = {"llama3", "llama2", "llava", "lfm", "mistral", "qwen2", "gemma", "phi3"};
            for (int i = 0; i < m_extra_models.load(); ++i) {
                const std::string model = fmt::format("vendor{}/{}-{}b", i % 17, families[i % 8], i);
                models["data"].push_back({{"id", model}, {"name", model}, {"created", 1}, {"description", ""}});
            }
            res.set_content(models.dump(), "application/json");
        });
        m_server.Get(R"(/.*)", [](const httplib::Request& req, httplib::Response& res) {
            if (req.path == "/updates/release")
                res.set_content(R"({"appVersion":"0.12.4","url":""})", "application/json");
            else
                res.set_content(R"({"data":[],"object":"list"})", "application/json");
        });
        m_server.Post(R"(/open-router/api/v1/chat/completions)", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            std::string model = bench_models[0];
            for (const char* m : bench_models)
                if (req.body.find(m) != std::string::npos)
                    model = m;
            ++m_started;
            res.set_chunked_content_provider(
                "text/event-stream", [this, model, k = 0](std::size_t, httplib::DataSink& sink) mutable {
                    // A stalled reply: one chunk, then nothing until released.
                    while (k == 1 && m_stall.load())
                        std::this_thread::sleep_for(50ms);
                    if (k == m_chunks) {
                        const std::string end = "data: [DONE]\n\n";
                        sink.write(end.data(), end.size());
                        sink.done();
                        {
                            std::lock_guard lock(m_mutex);
                            m_last_chunk = Clock::now();
                        }
                        ++m_finished;
                        return true;
                    }
                    std::this_thread::sleep_for(m_gap);
                    nlohmann::json event = {{"id", "gen"}, {"created", 1741476542}, {"model", model},
                                            {"choices", {{{"index", 0}, {"delta", {{"content", chunk(k++)}}}}}}};
                    const std::string text = "data: " + event.dump() + "\n\n";
                    return sink.write(text.data(), text.size());
                });
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(5ms);
    }
    ~BenchServer()
    {
        m_server.stop();
        m_thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int started() const { return m_started; }
    int chunks() const { return m_chunks; }
    void stall(bool on) { m_stall.store(on); }
    // Before any stream starts.
    void set_kind(ReplyKind kind) { m_kind = kind; }
    int finished() const { return m_finished; }
    // Models listed after the three the threads use, before the program starts.
    void set_extra_models(int count) { m_extra_models.store(count); }
    // When the last stream to end sent its last chunk.
    Clock::time_point last_chunk()
    {
        std::lock_guard lock(m_mutex);
        return m_last_chunk;
    }

private:
    // A sentence-like chunk, or one of about `m_chunk_bytes` of a long reply.
    std::string chunk(int k) const
    {
        if (m_chunk_bytes == 0)
            return stream_chunk(k);
        return reply_chunk(m_kind, k, m_chunks, m_chunk_bytes);
    }

    httplib::Server m_server;
    int m_chunks;
    std::size_t m_chunk_bytes;
    ReplyKind m_kind = ReplyKind::Mixed;
    std::chrono::milliseconds m_gap;
    std::mutex m_mutex;
    Clock::time_point m_last_chunk;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_started{0}, m_finished{0};
    std::atomic<int> m_extra_models{0};
    std::atomic<bool> m_stall{false};
};

// One conversation, "Bench", of `messages` messages over `threads` threads.
bool seed_database(const fs::path& data, int threads = 3, int messages = bench_messages)
{
    auto pool = vovud_ai_chat::xdb::open_main_db(data);
    if (!pool)
        return false;
    auto connection = pool->acquire();
    if (!connection)
        return false;
    namespace store = vovud_ai_chat::xdb;
    auto conversation = store::conversation::create_conversation(**connection, std::string_view("open-router"), false, false);
    if (!conversation || !store::conversation::update_conversation_name(**connection, *conversation, "Bench"))
        return false;
    int made = 0;
    for (int t = 0; t < threads; ++t) {
        vovud_ai_chat::xmodels::TransientThread settings;
        settings.provider_id = rizu::SharedString("open-router");
        settings.model_id = rizu::SharedString(bench_models[t]);
        auto thread = store::thread::create_thread(**connection, *conversation, settings);
        if (!thread)
            return false;
        const int count = (messages - made) / (threads - t);
        for (int i = 0; i < count; ++i) {
            auto m = bench_message(i);
            auto role = m.user ? vovud_ai_chat::xmodels::Role::User : vovud_ai_chat::xmodels::Role::Assistant;
            if (!store::message::create_message(**connection, *thread, role, ai::Content(rizu::SharedString(m.markdown))))
                return false;
        }
        made += count;
    }
    return true;
}

// `count` conversations of one thread each, with names of the kind models
// write, in one transaction.
bool seed_conversations(const fs::path& data, int count)
{
    auto pool = vovud_ai_chat::xdb::open_main_db(data);
    if (!pool)
        return false;
    auto connection = pool->acquire();
    if (!connection || !(*connection)->execute_batch("BEGIN"))
        return false;
    namespace store = vovud_ai_chat::xdb;
    const char* words[] = {"Rust", "lifetimes", "Trip", "planning", "Python", "async", "Recipe", "ideas",
                           "Budget", "review", "Garden", "layout", "SQL", "indexes", "Résumé", "feedback"};
    for (int i = 0; i < count; ++i) {
        auto id = store::conversation::create_conversation(**connection, std::string_view("open-router"), false, false);
        const auto name = fmt::format("{} {} {} {}", words[i % 16], words[(i / 16) % 16], words[(i / 7) % 16], i);
        if (!id || !store::conversation::update_conversation_name(**connection, *id, name))
            return false;
    }
    return static_cast<bool>((*connection)->execute_batch("COMMIT"));
}

// The bench provider's key, in the session's keyring.
bool store_bench_key(const BenchServer& server)
{
    const std::string key = "sk-bench";
    if (rizu_linux::write_credentials(server.base() + "/open-router#Vovud-ai-chat", "Bearer",
                                      std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())))
        return true;
    std::fputs("the keyring is not there: run under scripts/with-services\n", stderr);
    return false;
}

std::string page_html()
{
    std::string columns;
    int made = 0;
    for (int t = 0; t < 3; ++t) {
        const int count = (bench_messages - made) / (3 - t);
        columns += "<div class=col id=c" + std::to_string(t) + ">";
        for (int i = 0; i < count; ++i) {
            auto m = bench_message(i);
            columns += std::string("<div class=") + (m.user ? "user" : "bot") + ">" + m.html + "</div>";
        }
        columns += "<div class=bot id=r" + std::to_string(t) + "><p></p></div></div>";
        made += count;
    }
    std::string chunks = "[";
    for (int k = 0; k < stream_chunks; ++k)
        chunks += (k ? "," : "") + nlohmann::json(stream_chunk(k)).dump();
    chunks += "]";
    return R"(<!doctype html><html><head><meta charset=utf-8><style>
body{margin:0;font:16px/1.5 "IBM Plex Sans",sans-serif;display:flex;flex-direction:column;height:100vh}
header{height:48px;border-bottom:1px solid #ddd}main{flex:1;display:flex;min-height:0}
aside{width:280px;border-right:1px solid #ddd}.cols{flex:1;display:flex;min-width:0}
.col{flex:1;overflow-y:auto;padding:0 16px;border-right:1px solid #ddd}
.user{margin:16px 0 16px auto;max-width:80%;background:#eef2fb;border-radius:16px;padding:16px}
pre{background:#f6f6f6;padding:12px;border-radius:6px;font-family:Lilex,monospace;overflow-x:auto}
footer{height:140px;border-top:1px solid #ddd}</style></head><body><header></header><main><aside></aside><div class=cols>)" +
           columns + R"(</div></main><footer></footer><script>
const chunks = )" + chunks + R"(;
const cols = [0,1,2].map(i => document.getElementById('c' + i));
cols.forEach(c => c.scrollTop = c.scrollHeight);
if (location.hash === '#stream') {
  // Headless frames come at 60 Hz whatever the work, so each frame is
  // timed from its animation callback to the first task after its
  // rendering steps (style, layout, paint) on the main thread.
  const gaps = []; let k = 0, start = 0;
  const after = new MessageChannel();
  after.port1.onmessage = () => { gaps.push(performance.now() - start); requestAnimationFrame(frame); };
  const frame = () => {
    start = performance.now();
    if (k === chunks.length) {
      gaps.sort((a, b) => a - b);
      console.log('FRAMES ' + gaps[0].toFixed(3) + ' ' + gaps[gaps.length >> 1].toFixed(3));
      return;
    }
    const text = chunks[k++];
    for (let i = 0; i < 3; ++i) {
      const reply = document.getElementById('r' + i);
      if (text.endsWith('\n\n')) { reply.lastChild.append(text.trim()); reply.append(document.createElement('p')); }
      else reply.lastChild.append(text);
      cols[i].scrollTop = cols[i].scrollHeight;
    }
    after.port2.postMessage(0);
  };
  requestAnimationFrame(frame);
} else {
  requestAnimationFrame(() => requestAnimationFrame(() => console.log('PAINTED')));
}
</script></body></html>)";
}

// Kibibytes of resident (VmRSS) and proportional (Pss) memory.
struct Memory {
    long rss = 0, pss = 0;
};

long status_field(const fs::path& file, const char* name)
{
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0)
            return std::atol(line.c_str() + std::strlen(name));
    return 0;
}

Memory memory_of(pid_t pid)
{
    const fs::path proc = "/proc/" + std::to_string(pid);
    return {status_field(proc / "status", "VmRSS:"), status_field(proc / "smaps_rollup", "Pss:")};
}

// The process and all its descendants.
std::vector<pid_t> process_tree(pid_t root)
{
    std::vector<pid_t> tree{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const pid_t pid = std::atoi(entry.path().filename().c_str());
            if (pid <= 0 || std::ranges::find(tree, pid) != tree.end())
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const auto close = text.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(text.substr(close + 2));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            if (std::ranges::find(tree, parent) != tree.end()) {
                tree.push_back(pid);
                grew = true;
            }
        }
    }
    return tree;
}

// The process and all its descendants, summed.
Memory tree_memory(pid_t root)
{
    const auto tree = process_tree(root);
    Memory sum;
    for (pid_t pid : tree) {
        auto m = memory_of(pid);
        sum.rss += m.rss;
        sum.pss += m.pss;
    }
    return sum;
}

// "frame duration: 12.5ms" lines after `from` of the output, in ms.
// The durations the program printed after `marker` ("frame duration: ", or
// "present duration: " for the rasterising and showing alone).
std::vector<double> frame_durations(const std::string& output, std::size_t from,
                                    const std::string& marker = "frame duration: ")
{
    std::vector<double> out;
    for (auto at = output.find(marker, from); at != std::string::npos; at = output.find(marker, at + 1)) {
        const char* p = output.c_str() + at + marker.size();
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        const std::string unit(end, std::min<std::size_t>(3, std::strlen(end)));
        if (unit.rfind("ms", 0) == 0)
            out.push_back(value);
        else if (unit.rfind("µs", 0) == 0)
            out.push_back(value / 1000);
        else if (unit.rfind("ns", 0) == 0)
            out.push_back(value / 1e6);
        else if (unit.rfind("s", 0) == 0)
            out.push_back(value * 1000);
    }
    return out;
}

// The share of the window in percent of each "present damage: N rects,
// S% of WxH" line the program printed after `from`.
std::vector<double> damage_shares(const std::string& output, std::size_t from)
{
    const std::string marker = "present damage: ";
    std::vector<double> out;
    for (auto at = output.find(marker, from); at != std::string::npos; at = output.find(marker, at + 1)) {
        std::size_t rects = 0;
        double share = 0;
        if (std::sscanf(output.c_str() + at + marker.size(), "%zu rects, %lf%%", &rects, &share) == 2)
            out.push_back(share);
    }
    return out;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

struct Round {
    double frame_min = 0, frame_median = 0, frame_p90 = 0;
    // The frames' hand-over to the screen (rasterising and swapping), timed
    // apart: the frame lines time building the scene.
    double present_median = 0, present_p90 = 0;
    // The share of the window each present rasterised again, in percent:
    // the median and the mean over the presents.
    double damage_median = 0, damage_mean = 0;
    // Before the message is sent and after the replies are shown.
    Memory before, idle;
    // Scenes built and hand-overs to the screen: more builds than presents
    // are builds nobody saw.
    std::size_t frames = 0, presents = 0;
    // From the servers' last chunk to the last reply built whole and to the
    // last change of the screen after it (its last glyph shown), in ms.
    double built_after = 0, shown_after = 0;
    // The program's CPU from the send to the servers' last chunk, as the
    // share of a core, and per chunk received, in ms.
    double cpu_share = 0, cpu_per_chunk = 0;
    // With colours watched: from the last chunk to the first picture whose
    // reply shows code in colour, in ms (none: never within the watch).
    std::optional<double> colours_after;
    // Screen updates a second while the wheel scrolls over the reply.
    double scroll_updates = 0;
};

std::size_t count_of(const std::string& text, const std::string& marker, std::size_t from)
{
    std::size_t n = 0;
    for (auto at = text.find(marker, from); at != std::string::npos; at = text.find(marker, at + 1))
        ++n;
    return n;
}

std::string xdotool_output(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    auto out = rizu_test::command_output(std::move(args)).value_or("");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// The program on a copy of the seeded data, its window at 1280 x 800 and
// the conversation opened from the sidebar.
struct OpenProgram {
    std::unique_ptr<rizu_test::ChildProcess> process;
    std::string window;

    OpenProgram() = default;
    OpenProgram(OpenProgram&&) = default;
    ~OpenProgram()
    {
        if (!process)
            return;
        rizu_test::run_command({"xdotool", "windowclose", window});
        process->wait_exit(10s);
    }
};

// The pixels of the screen as the X server holds them (what a person sees:
// a frame counts once it is on screen), and key presses and clicks sent
// through XTest, as xdotool sends them, without a process start in between.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class Screen {
public:
    Screen() : m_display(XOpenDisplay(nullptr))
    {
        // Called through dlsym: the bench needs no XTest headers to build.
        if (void* xtst = dlopen("libXtst.so.6", RTLD_NOW)) {
            m_key = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
            m_button = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
            m_motion = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
        }
    }
    ~Screen()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool ok() const { return m_display && m_key && m_button && m_motion; }

    std::vector<std::uint32_t> grab(const Box& b)
    {
        std::vector<std::uint32_t> out;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), b.x, b.y, static_cast<unsigned>(b.width),
                                  static_cast<unsigned>(b.height), AllPlanes, ZPixmap);
        if (!image)
            return out;
        out.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height));
        for (int y = 0; y < b.height; ++y)
            std::memcpy(out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width),
                        image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                        static_cast<std::size_t>(b.width) * 4);
        XDestroyImage(image);
        return out;
    }

    // Press and release, as `xdotool key` does; `ctrl` holds Control.
    void key(KeySym sym, bool ctrl = false)
    {
        const unsigned control = XKeysymToKeycode(m_display, XK_Control_L);
        const unsigned code = XKeysymToKeycode(m_display, sym);
        if (ctrl)
            m_key(m_display, control, True, CurrentTime);
        m_key(m_display, code, True, CurrentTime);
        m_key(m_display, code, False, CurrentTime);
        if (ctrl)
            m_key(m_display, control, False, CurrentTime);
        XFlush(m_display);
    }
    void move(int x, int y)
    {
        m_motion(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
    }
    void click(int x, int y)
    {
        move(x, y);
        m_button(m_display, 1, True, CurrentTime);
        m_button(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }
    // One notch of the wheel, up or down.
    void wheel(bool up)
    {
        const unsigned button = up ? 4 : 5;
        m_button(m_display, button, True, CurrentTime);
        m_button(m_display, button, False, CurrentTime);
        XFlush(m_display);
    }

private:
    using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
    using FakeButton = int (*)(Display*, unsigned, Bool, unsigned long);
    using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
    Display* m_display;
    FakeKey m_key = nullptr;
    FakeButton m_button = nullptr;
    FakeMotion m_motion = nullptr;
};

// A window manager on the run's display (openbox), as a desktop has: keys,
// focus and every window's updates go through it as a person's do. Windows
// get no decorations, so that each one's text box lies where the bench
// types whatever draws its frame.
class WindowManager {
public:
    explicit WindowManager(const fs::path& dir)
    {
        fs::create_directories(dir);
        const fs::path config = dir / "openbox-rc.xml";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                 "<applications><application class=\"*\"><decor>no</decor></application>"
                                 "</applications>\n</openbox_config>\n";
        // Spawned by path: the child process does not search PATH.
        const auto openbox = rizu_test::command_output({"sh", "-c", "command -v openbox"});
        const std::string path = openbox ? openbox->substr(0, openbox->find('\n')) : "/usr/bin/openbox";
        m_process = std::make_unique<rizu_test::ChildProcess>(
            std::vector<std::string>{path, "--sm-disable", "--config-file", config.string()},
            std::vector<std::string>{});
        // Managing once it names its check window on the root.
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            const auto root = rizu_test::command_output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
            if (root && root->find("window id") != std::string::npos) {
                m_running = true;
                break;
            }
        }
        if (!m_running)
            std::fputs("openbox did not start: measuring without a window manager\n", stderr);
    }

private:
    std::unique_ptr<rizu_test::ChildProcess> m_process;
    bool m_running = false;
};

// What every run starts from: an Xvfb of its own, the bench server, a fresh
// folder named after the run (/tmp/vovud-<name>-bench-<pid>, with an empty
// "seeded" in it) and the bench key in the keyring; with `xtest`, the screen
// to look at and send input through as well. Not `ready()` when something
// is missing, said on stderr.
class BenchRun {
public:
    BenchRun(const char* name, bool xtest, int chunks = stream_chunks, std::size_t chunk_bytes = 0,
             std::chrono::milliseconds gap = stream_gap)
        : server(chunks, chunk_bytes, gap),
          root(fs::temp_directory_path() / fmt::format("vovud-{}-bench-{}", name, getpid()))
    {
        if (!display.started()) {
            std::fputs("no Xvfb\n", stderr);
            return;
        }
        fs::remove_all(root);
        window_manager.emplace(root / "wm");
        if (xtest && !screen.emplace().ok()) {
            std::fputs("no XTest (libXtst.so.6)\n", stderr);
            return;
        }
        fs::create_directories(root / "seeded");
        m_ready = store_bench_key(server);
    }

    bool ready() const { return m_ready; }

    rizu_test::PrivateDisplay display;
    BenchServer server;
    const fs::path root;
    // On the run's display: declared after it, ended before it.
    std::optional<WindowManager> window_manager;
    std::optional<Screen> screen;

private:
    bool m_ready = false;
};

// Whether two pictures of `width` differ by more than a caret's blink: the
// changed pixels span at least 5 columns or 40 rows. A caret is 1 or 2
// pixels wide; a glyph ("m") or anything else that moves is wider.
bool changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width)
{
    if (a.size() != b.size() || width <= 0)
        return !b.empty();
    int left = width, right = -1, top = -1, bottom = -1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        int far = 0;
        for (int shift = 0; shift < 24; shift += 8)
            far = std::max(far, std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                         static_cast<int>((b[i] >> shift) & 0xff)));
        if (far <= 24)
            continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        left = std::min(left, x);
        right = std::max(right, x);
        if (top < 0)
            top = y;
        bottom = y;
    }
    return right >= 0 && (right - left >= 4 || bottom - top >= 39);
}

// Watches `area` until it has not changed (beyond a caret) for `quiet` and
// `done()` holds, or until `limit`: the time of the last change, or the
// start when nothing changed. `done()` is asked at every look.
template <class Done>
Clock::time_point last_change(Screen& screen, const Box& area, Done done, std::chrono::milliseconds quiet,
                              std::chrono::seconds limit,
                              const std::function<void(const std::vector<std::uint32_t>&, Clock::time_point)>& look = {})
{
    auto before = screen.grab(area);
    const auto start = Clock::now();
    auto last = start;
    for (auto now = start; now < start + limit; now = Clock::now()) {
        auto next = screen.grab(area);
        const auto seen = Clock::now();
        if (look)
            look(next, seen);
        const bool finished = done();
        if (changed(before, next, area.width)) {
            last = seen;
            before = std::move(next);
        } else if (seen - last >= quiet && finished) {
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    return last;
}

// The program on a copy of the seeded data, its window at 1280 x 800 at the
// top left, and its first frames drawn.
std::optional<OpenProgram> start_program(const fs::path& root, const fs::path& seeded, BenchServer& server,
                                         bool profile)
{
    fs::remove_all(root / "run");
    fs::create_directories(root / "run" / "config");
    fs::copy(seeded, root / "run" / "data", fs::copy_options::recursive);
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + (root / "run" / "config").string(),
                                 "XDG_DATA_HOME=" + (root / "run" / "data").string(),
                                 "VOVUD_TEST_PROVIDER_API_BASE=" + server.base(),
                                 "VOVUD_TEST_RELEASE_BASE=" + server.base() + "/updates", "WAYLAND_DISPLAY"};
    if (profile)
        env.push_back("VOVUD_PROFILE=1");
    OpenProgram program;
    // Another build of the program, for comparing two in the same run.
    const char* other = std::getenv("VOVUD_BENCH_PROGRAM");
    auto process = std::make_unique<rizu_test::ChildProcess>(
        std::vector<std::string>{other && *other ? other : VOVUD_AI_CHAT_EXE}, env);
    for (auto deadline = Clock::now() + 60s; program.window.empty() && Clock::now() < deadline;
         std::this_thread::sleep_for(100ms))
        program.window = xdotool_output({"search", "--onlyvisible", "--name", "^Vovud AI Chat$"});
    if (program.window.empty() || program.window.find('\n') != std::string::npos)
        return std::nullopt;
    program.process = std::move(process);
    rizu_test::run_command({"xdotool", "windowsize", program.window, "1280", "800"});
    rizu_test::run_command({"xdotool", "windowmove", program.window, "0", "0"});
    std::this_thread::sleep_for(2500ms);
    return program;
}

std::optional<OpenProgram> open_conversation(const fs::path& root, const fs::path& seeded, BenchServer& server,
                                             bool profile)
{
    auto program = start_program(root, seeded, server, profile);
    if (!program)
        return std::nullopt;
    rizu_test::run_command({"xdotool", "mousemove", "120", "110", "click", "1"});
    std::this_thread::sleep_for(4s);
    return program;
}

// Types a message in the composer and parks the pointer where nothing
// reacts to it; Return sends it.
void type_message()
{
    rizu_test::run_command({"xdotool", "mousemove", "800", "723", "click", "1"});
    std::this_thread::sleep_for(300ms);
    rizu_test::run_command({"xdotool", "type", "Go on"});
    rizu_test::run_command({"xdotool", "mousemove", "140", "600"});
}

// Waits until `replies` more streams have finished since `finished`; on a
// timeout says so and keeps the screen in `root`.
bool wait_for_replies(BenchServer& server, const fs::path& root, int started, int finished, int replies,
                      std::chrono::seconds limit)
{
    for (auto deadline = Clock::now() + limit; server.finished() < finished + replies && Clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    if (server.started() >= started + replies && server.finished() >= finished + replies)
        return true;
    std::fprintf(stderr, "the streams did not run: %d started, %d finished (screen in %s)\n", server.started() - started,
                 server.finished() - finished, (root / "failed.png").c_str());
    rizu_test::run_command({"import", "-window", "root", (root / "failed.png").string()});
    return false;
}

// Where the reply of a conversation of one thread shows at 1280 x 800.
constexpr Box reply_area{300, 60, 960, 600};

// Pixels of `area` (within a grab of the whole window) in a colour of its
// own, not a grey: highlighted code, where plain code shows none.
std::size_t coloured_pixels(const std::vector<std::uint32_t>& window, const Box& area)
{
    std::size_t n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const std::uint32_t p = window[static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)];
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            n += std::max({r, g, b}) - std::min({r, g, b}) >= 80 ? 1 : 0;
        }
    return n;
}

// Wheel notches over `area` every 16 ms for 3 s, up then down: the screen
// updates a second that show them.
double scroll_updates(Screen& screen, const Box& area)
{
    screen.move(area.x + area.width / 2, area.y + area.height / 2);
    std::this_thread::sleep_for(300ms);
    auto before = screen.grab(area);
    int updates = 0;
    const auto start = Clock::now();
    auto next_notch = start;
    for (auto now = start; now < start + 3s; now = Clock::now()) {
        if (now >= next_notch) {
            screen.wheel(now - start < 1500ms);
            next_notch += 16ms;
        }
        auto picture = screen.grab(area);
        if (picture != before) {
            ++updates;
            before = std::move(picture);
        }
        std::this_thread::sleep_for(2ms);
    }
    return updates / std::chrono::duration<double>(Clock::now() - start).count();
}

struct RoundWatch {
    // Time the reply's code until it shows in colour.
    bool colours = false;
    // Scroll the reply with the wheel once it has settled.
    bool scroll = false;
};

std::optional<Round> program_round(const fs::path& root, const fs::path& seeded, BenchServer& server, int replies = 3,
                                   RoundWatch watch = {})
{
    auto program = open_conversation(root, seeded, server, true);
    if (!program)
        return std::nullopt;
    type_message();
    Round r;
    r.before = memory_of(program->process->pid());
    const int started = server.started(), finished = server.finished();
    const std::size_t from = program->process->output().size();
    const double cpu_at_send = cpu_seconds(program->process->pid());
    const auto sent_at = Clock::now();
    rizu_test::run_command({"xdotool", "key", "Return"});
    if (!wait_for_replies(server, root, started, finished, replies, 300s))
        return std::nullopt;
    const double streamed = std::chrono::duration<double>(server.last_chunk() - sent_at).count();
    const double cpu = cpu_seconds(program->process->pid()) - cpu_at_send;
    r.cpu_share = streamed > 0 ? 100 * cpu / streamed : 0;
    r.cpu_per_chunk = 1000 * cpu / (replies * server.chunks());
    // The frames go on until the program has shown what arrived: the replies
    // are built whole ("reply shown"), then laid out, painted and put on
    // screen, so the time ends at the last change of the picture after that.
    Screen screen;
    std::optional<Clock::time_point> built_at, coloured_at;
    const Box window{0, 0, 1280, 800};
    const auto on_screen_at = last_change(
        screen, window,
        [&] {
            if (!built_at && count_of(program->process->output(), "reply shown: ", from) >= static_cast<std::size_t>(replies))
                built_at = Clock::now();
            return built_at.has_value() && (!watch.colours || coloured_at);
        },
        1500ms, watch.colours ? 60s : 300s,
        [&](const std::vector<std::uint32_t>& picture, Clock::time_point seen) {
            if (watch.colours && !coloured_at && coloured_pixels(picture, reply_area) >= 500)
                coloured_at = seen;
        });
    const std::string output = program->process->output();
    if (const char* log = std::getenv("VOVUD_BENCH_LOG"))
        std::ofstream(log, std::ios::app) << output.substr(from);
    if (!built_at) {
        std::fputs("the replies were not shown\n", stderr);
        return std::nullopt;
    }
    const auto frames = frame_durations(output, from);
    std::this_thread::sleep_for(3s);
    r.built_after = std::chrono::duration<double, std::milli>(*built_at - server.last_chunk()).count();
    r.shown_after = std::chrono::duration<double, std::milli>(std::max(on_screen_at, *built_at) - server.last_chunk()).count();
    if (coloured_at)
        r.colours_after = std::chrono::duration<double, std::milli>(*coloured_at - server.last_chunk()).count();
    // The settled reply as a person sees it, for a look at its colours.
    if (const char* shot = std::getenv("VOVUD_BENCH_SCREENSHOT"))
        rizu_test::run_command({"import", "-window", "root", shot});
    if (watch.scroll)
        r.scroll_updates = scroll_updates(screen, reply_area);
    r.idle = memory_of(program->process->pid());
    if (frames.empty())
        return std::nullopt;
    r.frames = frames.size();
    r.frame_min = *std::ranges::min_element(frames);
    r.frame_median = median(frames);
    r.frame_p90 = percentile(frames, 0.9);
    const auto presents = frame_durations(output, from, "present duration: ");
    r.present_median = median(presents);
    r.present_p90 = percentile(presents, 0.9);
    r.presents = presents.size();
    const auto shares = damage_shares(output, from);
    r.damage_median = median(shares);
    for (double share : shares)
        r.damage_mean += share / static_cast<double>(shares.size());
    return r;
}

// Resident memory over `minutes` with a short conversation of `threads`
// threads open and a message sent every `period`, which each thread answers;
// a slope near zero is flat. The slope is given over the whole run and after
// the warm-up (its first fifth), when caches have filled.
int memory_run(const char* name, double minutes, int threads, std::chrono::seconds period)
{
    BenchRun run(name, false, idle_stream_chunks);
    if (!run.ready() || !seed_database(run.root / "seeded" / "Vovud-AI-Chat", threads, 20))
        return 1;
    BenchServer& server = run.server;
    const fs::path& root = run.root;
    auto program = open_conversation(root, root / "seeded", server, false);
    if (!program) {
        std::fputs("the program's window did not show\n", stderr);
        return 1;
    }
    const int sends = std::max(1, static_cast<int>(minutes * 60s / period));
    std::vector<double> at_s, rss_mb;
    const auto start = Clock::now();
    for (int i = 0; i <= sends; ++i) {
        std::this_thread::sleep_until(start + i * period);
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        const double rss = memory_of(program->process->pid()).rss / 1024.0;
        at_s.push_back(t);
        rss_mb.push_back(rss);
        std::printf("%6.0f s  RSS %7.1f MB\n", t, rss);
        std::fflush(stdout);
        if (i == sends)
            break;
        type_message();
        const int started = server.started(), finished = server.finished();
        rizu_test::run_command({"xdotool", "key", "Return"});
        if (!wait_for_replies(server, root, started, finished, threads, period - 1s))
            return 1;
    }
    program.reset();
    fs::remove_all(root);
    // Least squares from sample `from` on.
    auto slope = [&](std::size_t from) {
        const double n = static_cast<double>(at_s.size() - from);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = from; i < at_s.size(); ++i) {
            sx += at_s[i] / 60;
            sy += rss_mb[i];
            sxx += at_s[i] / 60 * at_s[i] / 60;
            sxy += at_s[i] / 60 * rss_mb[i];
        }
        const double d = n * sxx - sx * sx;
        return d > 0 ? (n * sxy - sx * sy) / d : 0.0;
    };
    const std::size_t warm = at_s.size() / 5;
    std::printf("\n%s run of %.1f min, %d thread(s) answering every %lld s, %zu samples:\n", name, at_s.back() / 60,
                threads, static_cast<long long>(period.count()), at_s.size());
    std::printf("RSS start %.1f MB, after warm-up %.1f MB, max %.1f MB, end %.1f MB\n", rss_mb.front(), rss_mb[warm],
                *std::ranges::max_element(rss_mb), rss_mb.back());
    std::printf("slope %.2f MB/min over the run, %.3f MB/min (%.1f MB/hour) after warm-up\n", slope(0), slope(warm),
                slope(warm) * 60);
    return 0;
}

// The program's RSS as a conversation showing one large picture under eight
// spellings of its address is opened `opens` times, and once it has been
// left for longer than pictures no window shows are kept.
// Two conversations of one reply each: `name` with `reply`, and "Words"
// with `other`, the sidebar's first row.
bool seed_two_conversations(const fs::path& seeded, const char* name, const std::string& reply, const char* other)
{
    auto pool = vovud_ai_chat::xdb::open_main_db(seeded);
    if (!pool)
        return false;
    auto connection = pool->acquire();
    if (!connection)
        return false;
    namespace store = vovud_ai_chat::xdb;
    for (const char* made : {name, "Words"}) {
        auto conversation =
            store::conversation::create_conversation(**connection, std::string_view("open-router"), false, false);
        if (!conversation || !store::conversation::update_conversation_name(**connection, *conversation, made))
            return false;
        vovud_ai_chat::xmodels::TransientThread settings;
        settings.provider_id = rizu::SharedString("open-router");
        settings.model_id = rizu::SharedString(bench_models[0]);
        auto thread = store::thread::create_thread(**connection, *conversation, settings);
        const bool first = std::string_view(made) == name;
        if (!thread || !store::message::create_message(**connection, *thread, vovud_ai_chat::xmodels::Role::Assistant,
                                                       ai::Content(rizu::SharedString(first ? reply : other))))
            return false;
    }
    return true;
}

int pictures_run(int opens, int side)
{
    BenchRun run("pictures", false);
    if (!run.ready())
        return 1;
    const fs::path& root = run.root;
    const fs::path seeded = root / "seeded" / "Vovud-AI-Chat";
    fs::create_directories(seeded / "files");
    // Small on disk, 256 MiB decoded at 8192 a side.
    const std::string size = fmt::format("{0}x{0}", side);
    if (rizu_test::run_command({"convert", "-size", size, "gradient:red-blue", "-fill", "white", "-draw",
                                fmt::format("circle {0},{0} {1},{0}", side / 2, side * 4 / 5), (seeded / "files" / "x.png").string()}) != 0) {
        std::fputs("no ImageMagick convert\n", stderr);
        return 1;
    }
    // Where the program's copy of the data will hold it.
    const std::string files = (root / "run" / "data" / "Vovud-AI-Chat" / "files").string();
    const std::string spellings[] = {files + "/x.png",          files + "//x.png",       files + "/./x.png",
                                     files + "/%78.png",        files + "/../files/x.png", files + "/x%2Epng",
                                     files + "/.//./x.png",     files + "/../files//./%78%2epng"};
    std::string reply = "Eight spellings of one picture:\n\n";
    for (const std::string& spelling : spellings)
        reply += fmt::format("![x](file://{})\n\n", spelling);
    if (!seed_two_conversations(seeded, "Pictures", reply, "No pictures here."))
        return 1;
    auto program = start_program(root, root / "seeded", run.server, false);
    if (!program) {
        std::fputs("the program's window did not show\n", stderr);
        return 1;
    }
    const pid_t pid = program->process->pid();
    auto rss_mb = [&] { return memory_of(pid).rss / 1024.0; };
    // Rows of the sidebar: "Words" first, then "Pictures".
    auto click_row = [](int row) {
        rizu_test::run_command({"xdotool", "mousemove", "120", std::to_string(110 + 36 * row), "click", "1"});
        rizu_test::run_command({"xdotool", "mousemove", "640", "600"});
    };
    fmt::print("RSS at start {:.1f} MB; load {}\n", rss_mb(), rizu_test::command_output({"cat", "/proc/loadavg"})
                                                                     .value_or("?"));
    for (int i = 0; i < opens; ++i) {
        click_row(1);
        std::this_thread::sleep_for(10s);
        // The last time, shown again after it was left.
        if (i == opens - 1)
            rizu_test::run_command({"import", "-window", "root", (root / "pictures.png").string()});
        else
            rizu_test::run_command({"import", "-window", "root", (root / fmt::format("pictures-{}.png", i + 1)).string()});
        fmt::print("open {}: RSS {:.1f} MB showing the pictures\n", i + 1, rss_mb());
        click_row(0);
        std::this_thread::sleep_for(3s);
        fmt::print("         RSS {:.1f} MB just after leaving them\n", rss_mb());
        std::fflush(stdout);
    }
    std::this_thread::sleep_for(75s);
    fmt::print("RSS {:.1f} MB 75 s after leaving them; load {}\n", rss_mb(),
               rizu_test::command_output({"cat", "/proc/loadavg"}).value_or("?"));
    fmt::print("screen with the pictures: {}\n", (root / "pictures.png").string());
    if (const char* log = std::getenv("VOVUD_BENCH_LOG"))
        std::ofstream(log, std::ios::app) << program->process->output();
    return 0;
}

// A stored reply of `count` footnote references and their definitions,
// opened: the program's peak and settled RSS, and the screen at the reply's
// end, after a scroll up, and at its top.
int footnotes_run(int count)
{
    BenchRun run("footnotes", false);
    if (!run.ready())
        return 1;
    const fs::path& root = run.root;
    const fs::path seeded = root / "seeded" / "Vovud-AI-Chat";
    fs::create_directories(seeded);
    std::string reply;
    for (int i = 1; i <= count; ++i)
        reply += fmt::format("Claim {0}[^{0}].\n\n", i);
    for (int i = 1; i <= count; ++i)
        reply += fmt::format("[^{0}]: Source {0}.\n", i);
    if (!seed_two_conversations(seeded, "Footnotes", reply, "No notes here."))
        return 1;
    auto program = start_program(root, root / "seeded", run.server, false);
    if (!program) {
        std::fputs("the program's window did not show\n", stderr);
        return 1;
    }
    const pid_t pid = program->process->pid();
    const fs::path status = "/proc/" + std::to_string(pid) + "/status";
    auto mb = [&](const char* field) { return status_field(status, field) / 1024.0; };
    auto shot = [&](const char* name) {
        const fs::path file = root.parent_path() / fmt::format("footnotes-{}-{}.png", getpid(), name);
        rizu_test::run_command({"import", "-window", "root", file.string()});
        fmt::print("screen ({}): {}\n", name, file.string());
    };
    fmt::print("reply of {} footnotes, {:.2f} MB; RSS at start {:.1f} MB; load {}\n", count, reply.size() / 1e6,
               mb("VmRSS:"), rizu_test::command_output({"cat", "/proc/loadavg"}).value_or("?"));
    rizu_test::run_command({"xdotool", "mousemove", "120", "146", "click", "1"});
    rizu_test::run_command({"xdotool", "mousemove", "700", "400"});
    double most = 0;
    for (auto end = Clock::now() + 20s; Clock::now() < end; std::this_thread::sleep_for(100ms))
        most = std::max(most, mb("VmRSS:"));
    fmt::print("opened: peak RSS {:.1f} MB (sampled {:.1f}), RSS {:.1f} MB after 20 s\n", mb("VmHWM:"), most,
               mb("VmRSS:"));
    shot("end");
    rizu_test::run_command({"xdotool", "click", "--repeat", "40", "--delay", "20", "4"});
    std::this_thread::sleep_for(2s);
    shot("scrolled");
    // The scroll bar's thumb, at the bottom of the thread's right edge,
    // dragged to the top.
    rizu_test::run_command({"xdotool", "mousemove", "1271", "628", "mousedown", "1", "mousemove", "1271", "400",
                            "mousemove", "1271", "40", "mouseup", "1"});
    std::this_thread::sleep_for(3s);
    shot("top");
    fmt::print("RSS {:.1f} MB at the end, peak {:.1f} MB; load {}\n", mb("VmRSS:"), mb("VmHWM:"),
               rizu_test::command_output({"cat", "/proc/loadavg"}).value_or("?"));
    return 0;
}

std::optional<Round> chromium_round(const fs::path& root, const std::string& chromium)
{
    auto run = [&](const std::string& page) {
        fs::remove_all(root / "chromium-profile");
        return std::make_unique<rizu_test::ChildProcess>(
            std::vector<std::string>{chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                     "--window-size=1280,800", "--user-data-dir=" + (root / "chromium-profile").string(),
                                     "--enable-logging=stderr", "--v=0", "--disable-gpu-vsync",
                                     "--disable-frame-rate-limit", "file://" + (root / "conversation.html").string() + page},
            std::vector<std::string>{});
    };
    Round r;
    {
        auto streaming = run("#stream");
        if (!streaming->wait_for_output("FRAMES ", 120s))
            return std::nullopt;
        const auto output = streaming->output();
        const auto at = output.find("FRAMES ");
        std::sscanf(output.c_str() + at, "FRAMES %lf %lf", &r.frame_min, &r.frame_median);
        r.frames = stream_chunks;
    }
    auto idle = run("");
    if (!idle->wait_for_output("PAINTED", 60s))
        return std::nullopt;
    std::this_thread::sleep_for(3s);
    r.idle = tree_memory(idle->pid());
    return r;
}

void print_round(const char* name, int i, const Round& r)
{
    std::printf("round %d %-14s frame min %6.2f ms, median %6.2f ms (%zu frames); idle RSS %7ld KiB, PSS %7ld KiB", i,
                name, r.frame_min, r.frame_median, r.frames, r.idle.rss, r.idle.pss);
    if (r.frame_p90 != 0)
        std::printf("; frame p90 %.2f ms, present median %.2f ms, p90 %.2f ms, %.2f builds per present, damaged "
                    "share median %.1f%%, mean %.1f%%",
                    r.frame_p90, r.present_median, r.present_p90,
                    r.presents ? double(r.frames) / double(r.presents) : 0.0, r.damage_median, r.damage_mean);
    if (r.shown_after != 0)
        std::printf("; built %.0f ms, on screen %.0f ms after the last chunk", r.built_after, r.shown_after);
    std::printf("\n");
    std::fflush(stdout);
}

void print_shown(const std::vector<Round>& rounds, const char* what)
{
    std::vector<double> values;
    for (const auto& r : rounds)
        values.push_back(r.shown_after);
    std::printf("%s on screen after the servers' last chunk: min %.0f ms, median %.0f ms\n", what,
                *std::ranges::min_element(values), median(values));
    auto of_rounds = [&](double Round::*field) {
        std::vector<double> out;
        for (const auto& r : rounds)
            out.push_back(r.*field);
        return median(out);
    };
    std::printf("%s frames (median of the rounds): median %.2f ms, p90 %.2f ms; present median %.2f ms, p90 %.2f ms; "
                "damaged share of the window median %.1f%%, mean %.1f%%\n",
                what, of_rounds(&Round::frame_median), of_rounds(&Round::frame_p90), of_rounds(&Round::present_median),
                of_rounds(&Round::present_p90), of_rounds(&Round::damage_median), of_rounds(&Round::damage_mean));
}

// One long reply into a conversation of one thread: 1 MB in chunks of
// 1 KB every 20 ms; a code block of 92 KB in the same chunks.
constexpr std::size_t big_chunk_bytes = 1024;
constexpr auto big_gap = 20ms;

int big_chunks_of(ReplyKind kind) { return kind == ReplyKind::Code ? 92 : 1000; }

// The long reply as a page that appends the same chunks at the same pace
// (paragraphs at blank lines; code into one preformatted block), scrolled
// to its end, and prints "STREAMED" after the last.
std::string stream_page_html(ReplyKind kind)
{
    std::string chunks = "[";
    const int n = big_chunks_of(kind);
    for (int k = 0; k < n; ++k)
        chunks += (k ? "," : "") + nlohmann::json(reply_chunk(kind, k, n, big_chunk_bytes)).dump();
    chunks += "]";
    return std::string(R"(<!doctype html><html><head><meta charset=utf-8><style>
body{margin:0;font:16px/1.5 "IBM Plex Sans",sans-serif}
#r{height:100vh;overflow-y:auto;padding:16px 32px;box-sizing:border-box}
pre{background:#f6f6f6;padding:12px;border-radius:6px;font-family:Lilex,monospace;white-space:pre-wrap}
</style></head><body><div id=r><p></p></div><script>
const chunks = )") + chunks + R"(;
const code = )" + (kind == ReplyKind::Code ? "true" : "false") + R"(;
const r = document.getElementById('r');
let k = 0, into = r.lastChild;
if (code) { const pre = document.createElement('pre'); into = document.createElement('code'); pre.append(into); r.append(pre); }
const tick = () => {
  if (k === chunks.length) { console.log('STREAMED'); return; }
  if (k === 0) console.log('STREAMING');
  const text = chunks[k++];
  if (code) into.append(text);
  else for (const [i, piece] of text.split('\n\n').entries()) {
    if (i > 0) { into = document.createElement('p'); r.append(into); }
    into.append(piece);
  }
  r.scrollTop = r.scrollHeight;
  setTimeout(tick, 20);
};
setTimeout(tick, 20);
</script></body></html>)";
}

// The CPU seconds of a process and all its descendants.
double tree_cpu_seconds(pid_t root)
{
    const auto tree = process_tree(root);
    double sum = 0;
    for (pid_t pid : tree)
        sum += cpu_seconds(pid);
    return sum;
}

// Headless Chromium showing the same stream: the share of a core its
// processes take while the chunks come, or none when it failed.
std::optional<double> chromium_stream_cpu(const fs::path& root, const std::string& chromium)
{
    fs::remove_all(root / "chromium-profile");
    rizu_test::ChildProcess page(
        {chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--window-size=1280,800",
         "--user-data-dir=" + (root / "chromium-profile").string(), "--enable-logging=stderr", "--v=0",
         "file://" + (root / "stream.html").string()},
        {});
    if (!page.wait_for_output("STREAMING", 60s))
        return std::nullopt;
    const double cpu = tree_cpu_seconds(page.pid());
    const auto start = Clock::now();
    if (!page.wait_for_output("STREAMED", 300s))
        return std::nullopt;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100 * (tree_cpu_seconds(page.pid()) - cpu) / wall;
}

int big_run(int rounds, ReplyKind kind, const std::string& chromium)
{
    BenchRun run("big", false, big_chunks_of(kind), big_chunk_bytes, big_gap);
    if (!run.ready() || !seed_database(run.root / "seeded" / "Vovud-AI-Chat", 1, 20))
        return 1;
    BenchServer& server = run.server;
    server.set_kind(kind);
    const fs::path& root = run.root;
    if (!chromium.empty())
        std::ofstream(root / "stream.html") << stream_page_html(kind);
    const RoundWatch watch{kind == ReplyKind::Code, true};
    std::vector<Round> ours;
    std::vector<double> anchor_cpu;
    for (int i = 1; i <= rounds; ++i) {
        if (auto r = program_round(root, root / "seeded", server, 1, watch)) {
            print_round("vovud-ai-chat", i, *r);
            std::printf("round %d vovud-ai-chat while streaming: %.1f %% of a core, %.2f ms of CPU per chunk",
                        i, r->cpu_share, r->cpu_per_chunk);
            if (watch.colours)
                std::printf("; code in colour %s", r->colours_after
                                                       ? fmt::format("{:.0f} ms after the last chunk", *r->colours_after).c_str()
                                                       : "never within 60 s");
            std::printf("; wheel over the reply: %.1f screen updates a second\n", r->scroll_updates);
            ours.push_back(*r);
        } else {
            std::printf("round %d vovud-ai-chat failed\n", i);
        }
        if (chromium.empty())
            continue;
        if (auto cpu = chromium_stream_cpu(root, chromium)) {
            std::printf("round %d chromium while streaming: %.1f %% of a core\n", i, *cpu);
            anchor_cpu.push_back(*cpu);
        } else {
            std::printf("round %d chromium failed\n", i);
        }
        std::fflush(stdout);
    }
    fs::remove_all(root);
    if (ours.empty())
        return 1;
    const char* what = kind == ReplyKind::Code       ? "one code block of 92 KB"
                       : kind == ReplyKind::Lists    ? "one reply of 1 MB of lists"
                       : kind == ReplyKind::CodeSections ? "one reply of 1 MB with code in every third section"
                                                         : "one reply of 1 MB";
    print_shown(ours, what);
    std::vector<double> share, per_chunk, scroll, colours;
    for (const Round& r : ours) {
        share.push_back(r.cpu_share);
        per_chunk.push_back(r.cpu_per_chunk);
        scroll.push_back(r.scroll_updates);
        if (r.colours_after)
            colours.push_back(*r.colours_after);
    }
    std::printf("%s while streaming: vovud-ai-chat %.1f %% of a core (median; %.2f ms of CPU per chunk)", what,
                median(share), median(per_chunk));
    if (!anchor_cpu.empty())
        std::printf(", chromium %.1f %%, ratio %.2f", median(anchor_cpu), median(share) / median(anchor_cpu));
    std::printf("\n%s: wheel over the reply %.1f screen updates a second (median)\n", what, median(scroll));
    if (kind == ReplyKind::Code)
        std::printf("%s: in colour after the last chunk in %zu of %zu rounds, median %.0f ms\n", what, colours.size(),
                    ours.size(), median(colours));
    for (const Round& r : ours)
        std::printf("RSS before the reply %ld KiB, after it %ld KiB: %.1f KiB per KiB of reply\n", r.before.rss,
                    r.idle.rss,
                    static_cast<double>(r.idle.rss - r.before.rss) /
                        (big_chunks_of(kind) * big_chunk_bytes / 1024.0));
    return 0;
}

// Resident memory a reply costs: the settled program after one reply of
// about 1 MB against one of about 10 KB, in interleaved rounds, per KB of
// the difference; then the same after a start on the stored conversation
// and opening it.
int reply_memory_run(int rounds, ReplyKind kind)
{
    rizu_test::PrivateDisplay display;
    if (!display.started()) {
        std::fputs("no Xvfb\n", stderr);
        return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("vovud-reply-memory-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    WindowManager window_manager(root / "wm");
    constexpr std::size_t chunk_bytes = 2048;
    // A code block of 92 KB, or a reply of 1 MB.
    const int small_chunks = 5, big_chunks = kind == ReplyKind::Code ? 46 : 500;
    BenchServer small(small_chunks, chunk_bytes, 10ms), big(big_chunks, chunk_bytes, 10ms);
    small.set_kind(kind);
    big.set_kind(kind);
    std::vector<double> per_kb, per_kb_opened;
    for (int i = 1; i <= rounds; ++i) {
        // Streamed in, then the program started again on what it stored and
        // the conversation opened.
        std::optional<long> rss[2], opened[2];
        for (int b = 0; b < 2; ++b) {
            BenchServer& server = b ? big : small;
            const fs::path seeded = root / (b ? "seeded-big" : "seeded-small");
            fs::create_directories(seeded);
            if (!store_bench_key(server) || !seed_database(seeded / "Vovud-AI-Chat", 1, 20))
                return 1;
            if (auto r = program_round(root, seeded, server, 1))
                rss[b] = r->idle.rss;
            fs::remove_all(seeded);
            fs::copy(root / "run" / "data", seeded, fs::copy_options::recursive);
            if (auto program = open_conversation(root, seeded, server, false)) {
                std::this_thread::sleep_for(3s);
                opened[b] = memory_of(program->process->pid()).rss;
            }
            fs::remove_all(seeded);
        }
        if (!rss[0] || !rss[1] || !opened[0] || !opened[1]) {
            std::printf("round %d failed\n", i);
            continue;
        }
        const double kb = (big_chunks - small_chunks) * chunk_bytes / 1024.0;
        per_kb.push_back(static_cast<double>(*rss[1] - *rss[0]) / kb);
        per_kb_opened.push_back(static_cast<double>(*opened[1] - *opened[0]) / kb);
        std::printf("round %d settled RSS with a reply of %zu KB: %ld KiB, of %zu KB: %ld KiB; %.1f KiB per KB of "
                    "reply; opened again: %ld KiB, %ld KiB; %.1f KiB per KB\n",
                    i, small_chunks * chunk_bytes / 1024, *rss[0], big_chunks * chunk_bytes / 1024, *rss[1],
                    per_kb.back(), *opened[0], *opened[1], per_kb_opened.back());
        std::fflush(stdout);
    }
    fs::remove_all(root);
    if (per_kb.empty())
        return 1;
    std::printf("RSS per KB of reply: streamed min %.1f KiB, median %.1f KiB; opened min %.1f KiB, median %.1f KiB\n",
                *std::ranges::min_element(per_kb), median(per_kb), *std::ranges::min_element(per_kb_opened),
                median(per_kb_opened));
    return 0;
}

// Where the composer's first line of text is drawn at 1280 x 800, and where
// the GTK entry's is: the glyphs typed land there, the buttons stay out.
constexpr Box composer_text{300, 708, 560, 32};
constexpr Box gtk_entry_text{300, 700, 560, 44};
constexpr int keys_per_line = 15;

// Types "m" keys into the focused text field, one at a time, and times each
// from the press to the first picture of `area` that shows it; a key that
// shows nothing within 5 s counts as 5 s. Stops early when `go_on()` fails.
// The field is cleared every `keys_per_line` keys so the text stays in
// `area`. With `shot` set, the screen is saved there before the last clear.
template <class GoOn>
std::vector<double> key_to_glyph(Screen& screen, const Box& area, int keys, GoOn go_on, const fs::path& shot = {})
{
    std::vector<double> out;
    for (int i = 0; i < keys && go_on(); ++i) {
        if (i > 0 && i % keys_per_line == 0) {
            screen.key(XK_a, true);
            screen.key(XK_BackSpace);
            std::this_thread::sleep_for(600ms);
        }
        const auto before = screen.grab(area);
        const auto start = Clock::now();
        screen.key(XK_m);
        auto shown = start + 5s;
        while (Clock::now() < start + 5s) {
            if (changed(before, screen.grab(area), area.width)) {
                shown = Clock::now();
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        out.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
        // About the pace of quick typing.
        std::this_thread::sleep_for(150ms);
    }
    if (!shot.empty())
        rizu_test::run_command({"import", "-window", "root", shot.string()});
    screen.key(XK_a, true);
    screen.key(XK_BackSpace);
    std::this_thread::sleep_for(600ms);
    if (std::ranges::count(out, 5000.0) * 2 > static_cast<std::ptrdiff_t>(out.size()))
        std::fputs("most keys showed nothing: did the window have the keyboard?\n", stderr);
    return out;
}

void print_keys(const char* what, const std::vector<double>& values)
{
    std::printf("%-40s %3zu keys: median %6.1f ms, p90 %6.1f ms, max %6.1f ms\n", what, values.size(),
                median(values), percentile(values, 0.9), values.empty() ? 0 : *std::ranges::max_element(values));
    std::fflush(stdout);
}

void print_frames(const char* what, const std::vector<double>& values)
{
    std::printf("%-40s %4zu frames: median %6.2f ms, p90 %6.2f ms, max %6.2f ms\n", what, values.size(),
                median(values), percentile(values, 0.9), values.empty() ? 0 : *std::ranges::max_element(values));
    std::fflush(stdout);
}

// An anchor the keys are typed into: a program whose window, found by its
// title, takes keys in the bench's text box.
struct KeyAnchor {
    std::string label;
    std::vector<std::string> command;
    std::string title;
    std::string screenshot;
    std::vector<double> keys;
};

// Types a round into the anchor's window, at the top-left of the screen.
void type_into_anchor(Screen& screen, KeyAnchor& anchor, int round, int keys, const fs::path& shot)
{
    rizu_test::ChildProcess entry(anchor.command, {"WAYLAND_DISPLAY", "GTK_A11Y=none", "NO_AT_BRIDGE=1"});
    std::string window;
    for (auto deadline = Clock::now() + 30s; window.empty() && Clock::now() < deadline;
         std::this_thread::sleep_for(100ms))
        window = xdotool_output({"search", "--onlyvisible", "--name", "^" + anchor.title + "$"});
    if (window.empty()) {
        std::printf("round %d %s failed: %s\n", round, anchor.label.c_str(), entry.output().c_str());
        return;
    }
    rizu_test::run_command({"xdotool", "windowmove", window, "0", "0"});
    std::this_thread::sleep_for(1s);
    // The window manager gives the keyboard to the new window as a desktop's does.
    rizu_test::run_command({"xdotool", "windowactivate", "--sync", window});
    screen.click(gtk_entry_text.x + 100, gtk_entry_text.y + gtk_entry_text.height / 2);
    screen.move(140, 300);
    std::this_thread::sleep_for(500ms);
    auto typed = key_to_glyph(screen, gtk_entry_text, keys, [] { return true; }, shot);
    print_keys(fmt::format("round {} {}", round, anchor.label).c_str(), typed);
    anchor.keys.insert(anchor.keys.end(), typed.begin(), typed.end());
    rizu_test::run_command({"xdotool", "windowclose", window});
    entry.wait_exit(10s);
}

// Key to glyph in the composer of the program with the 1,000-message
// conversation open, idle and while three replies stream, beside a GTK
// entry typed into the same way, in interleaved rounds. With `gl_entry`, also
// beside a bare GL window that draws and shows one quad per key: the floor
// of a key's glyph through the GL driver.
int keys_run(int rounds, const std::string& gtk_entry, const std::string& gl_entry)
{
    // Replies of about 30 s, so the keys meet them streaming.
    BenchRun run("keys", true, 1500);
    if (!run.ready() || !seed_database(run.root / "seeded" / "Vovud-AI-Chat"))
        return 1;
    BenchServer& server = run.server;
    const fs::path& root = run.root;
    Screen& screen = *run.screen;
    const int keys = 2 * keys_per_line;
    std::vector<double> idle, idle_frames, idle_presents, streaming, streaming_frames, streaming_presents;
    std::vector<KeyAnchor> anchors{{"gtk entry", {gtk_entry}, "GTK Entry", "gtk-entry.png", {}}};
    if (!gl_entry.empty())
        anchors.push_back({"bare gl entry", {gl_entry, "--keys"}, "GL Entry", "gl-entry.png", {}});
    for (int i = 1; i <= rounds; ++i) {
        for (KeyAnchor& anchor : anchors)
            type_into_anchor(screen, anchor, i, keys, i == 1 ? root / anchor.screenshot : fs::path());
        // Profiled: the frames drawn while the keys meet the replies are the
        // ones a key waits behind.
        auto program = open_conversation(root, root / "seeded", server, true);
        if (!program) {
            std::printf("round %d vovud-ai-chat failed\n", i);
            continue;
        }
        screen.click(800, 723);
        screen.move(140, 600);
        std::this_thread::sleep_for(500ms);
        const std::size_t idle_from = program->process->output().size();
        auto round = key_to_glyph(screen, composer_text, keys, [] { return true; },
                                  i == 1 ? root / "keys-idle.png" : fs::path());
        print_keys(fmt::format("round {} vovud-ai-chat idle", i).c_str(), round);
        idle.insert(idle.end(), round.begin(), round.end());
        // The keys' frames, and the caret's blinks among them.
        const auto built = frame_durations(program->process->output(), idle_from);
        const auto presents = frame_durations(program->process->output(), idle_from, "present duration: ");
        print_frames(fmt::format("round {} frames while typing idle", i).c_str(), built);
        print_frames(fmt::format("round {} presents while typing idle", i).c_str(), presents);
        idle_frames.insert(idle_frames.end(), built.begin(), built.end());
        idle_presents.insert(idle_presents.end(), presents.begin(), presents.end());

        type_message();
        const int started = server.started(), finished = server.finished();
        rizu_test::run_command({"xdotool", "key", "Return"});
        for (auto deadline = Clock::now() + 30s; server.started() < started + 3 && Clock::now() < deadline;)
            std::this_thread::sleep_for(20ms);
        // The first chunks on screen, then the keys.
        std::this_thread::sleep_for(1s);
        screen.click(800, 723);
        screen.move(140, 600);
        const std::size_t frames_from = program->process->output().size();
        round = key_to_glyph(screen, composer_text, keys, [&] { return server.finished() < finished + 3; },
                             i == 1 ? root / "keys-streaming.png" : fs::path());
        print_keys(fmt::format("round {} vovud-ai-chat streaming", i).c_str(), round);
        streaming.insert(streaming.end(), round.begin(), round.end());
        const auto frames = frame_durations(program->process->output(), frames_from);
        const auto streamed = frame_durations(program->process->output(), frames_from, "present duration: ");
        print_frames(fmt::format("round {} frames while streaming", i).c_str(), frames);
        print_frames(fmt::format("round {} presents while streaming", i).c_str(), streamed);
        if (!streamed.empty())
            std::printf("round %d builds per present while streaming: %.2f\n", i,
                        double(frames.size()) / double(streamed.size()));
        streaming_frames.insert(streaming_frames.end(), frames.begin(), frames.end());
        streaming_presents.insert(streaming_presents.end(), streamed.begin(), streamed.end());
        for (auto deadline = Clock::now() + 120s; server.finished() < finished + 3 && Clock::now() < deadline;)
            std::this_thread::sleep_for(50ms);
    }
    fs::remove_all(root / "seeded");
    fs::remove_all(root / "run");
    const std::vector<double>& gtk = anchors.front().keys;
    if (std::ranges::any_of(anchors, [](const KeyAnchor& a) { return a.keys.empty(); }) || idle.empty() ||
        streaming.empty())
        return 1;
    std::printf("\nkey to glyph over %d rounds (screenshots in %s):\n", rounds, root.c_str());
    for (const KeyAnchor& anchor : anchors)
        print_keys(anchor.label.c_str(), anchor.keys);
    print_keys("vovud-ai-chat idle", idle);
    print_keys("vovud-ai-chat, three replies streaming", streaming);
    print_frames("its frames while typing idle", idle_frames);
    print_frames("its presents while typing idle", idle_presents);
    print_frames("its frames while streaming", streaming_frames);
    print_frames("its presents while streaming", streaming_presents);
    std::printf("ratio to the gtk entry: idle median %.2f, p90 %.2f; streaming median %.2f, p90 %.2f\n",
                median(idle) / median(gtk), percentile(idle, 0.9) / percentile(gtk, 0.9),
                median(streaming) / median(gtk), percentile(streaming, 0.9) / percentile(gtk, 0.9));
    if (anchors.size() > 1) {
        const std::vector<double>& gl = anchors.back().keys;
        std::printf("ratio of the bare gl entry to the gtk entry: median %.2f, p90 %.2f\n", median(gl) / median(gtk),
                    percentile(gl, 0.9) / percentile(gtk, 0.9));
    }
    return 0;
}

// Click on the sidebar's row to the settled window (the picture stops
// changing beyond the composer's caret) with a conversation of 10 and of
// 1,000 messages, beside one of none: the same click, the same composer
// entrance motion, nothing to show. A new program each time, its first
// frames settled before the click.
int open_run(int rounds)
{
    BenchRun run("open", true);
    if (!run.ready())
        return 1;
    BenchServer& server = run.server;
    const fs::path& root = run.root;
    Screen& screen = *run.screen;
    const int sizes[] = {0, 10, 1000};
    for (int size : sizes) {
        const fs::path seeded = root / ("seeded-" + std::to_string(size));
        fs::create_directories(seeded);
        if (!seed_database(seeded / "Vovud-AI-Chat", 1, size))
            return 1;
    }
    const Box window{0, 0, 1280, 800};
    std::map<int, std::vector<double>> opened;
    for (int i = 1; i <= rounds; ++i) {
        for (int size : sizes) {
            auto program = start_program(root, root / ("seeded-" + std::to_string(size)), server, false);
            if (!program) {
                std::printf("round %d vovud-ai-chat (%d messages) failed\n", i, size);
                continue;
            }
            screen.move(700, 300);
            last_change(screen, window, [] { return true; }, 1s, 30s);
            const auto click = Clock::now();
            screen.click(120, 110);
            screen.move(700, 300);
            const auto settled = last_change(screen, window, [] { return true; }, 1500ms, 60s);
            const double ms = std::chrono::duration<double, std::milli>(settled - click).count();
            if (i == 1)
                rizu_test::run_command({"import", "-window", "root",
                                        (root / ("opened-" + std::to_string(size) + ".png")).string()});
            std::printf("round %d %4d messages: click to settled window %6.0f ms\n", i, size, ms);
            std::fflush(stdout);
            opened[size].push_back(ms);
        }
    }
    for (int size : sizes)
        fs::remove_all(root / ("seeded-" + std::to_string(size)));
    fs::remove_all(root / "run");
    if (opened[0].empty())
        return 1;
    std::printf("\nclick to settled window over %d rounds (screenshots in %s):\n", rounds, root.c_str());
    for (int size : sizes) {
        const auto& v = opened[size];
        if (v.empty())
            continue;
        std::printf("%4d messages: min %6.0f ms, median %6.0f ms; ratio to none: min %.2f, median %.2f\n", size,
                    *std::ranges::min_element(v), median(v), *std::ranges::min_element(v) /
                    *std::ranges::min_element(opened[0]), median(v) / median(opened[0]));
    }
    return 0;
}

// Where the thread settings drawer's controls lie at 1280 x 800 with the
// conversation open, and the search field of its model list.
constexpr int settings_button_x = 643, settings_button_y = 763;
constexpr int drawer_model_x = 1060, drawer_model_y = 140;
constexpr Box drawer_search_text{798, 166, 300, 32};
// A quick typist's pace, and the word typed.
constexpr auto search_key_gap = 25ms;
constexpr KeySym search_word[] = {XK_l, XK_l, XK_a, XK_m, XK_a, XK_3};
constexpr std::size_t search_word_keys = std::size(search_word);

// The same pixels, the unused byte aside.
bool same_picture(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    return a.size() == b.size() &&
           std::ranges::equal(a, b, [](std::uint32_t x, std::uint32_t y) { return ((x ^ y) & 0xffffff) == 0; });
}

// Every picture of `area` seen over `span`: a field's text with its caret
// shown and hidden.
std::vector<std::vector<std::uint32_t>> pictures_over(Screen& screen, const Box& area, std::chrono::milliseconds span)
{
    std::vector<std::vector<std::uint32_t>> seen;
    for (const auto end = Clock::now() + span; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
        auto next = screen.grab(area);
        if (seen.size() < 64 && std::ranges::none_of(seen, [&](const auto& p) { return same_picture(p, next); }))
            seen.push_back(std::move(next));
    }
    return seen;
}

void clear_field(Screen& screen)
{
    screen.key(XK_a, true);
    screen.key(XK_BackSpace);
    std::this_thread::sleep_for(1500ms);
}

// Types "llama3" into the drawer's model search, 25 ms a key, over 400
// models, and times each key from its press to the first picture of the
// field that shows the text up to it (or further). The field's pictures
// for each prefix are learnt first by typing it slowly.
int search_run(int rounds)
{
    BenchRun run("search", true);
    run.server.set_extra_models(400);
    if (!run.ready() || !seed_database(run.root / "seeded" / "Vovud-AI-Chat", 1, 10))
        return 1;
    Screen& screen = *run.screen;
    auto program = open_conversation(run.root, run.root / "seeded", run.server, true);
    if (!program) {
        std::puts("vovud-ai-chat failed");
        return 1;
    }
    screen.click(settings_button_x, settings_button_y);
    std::this_thread::sleep_for(1500ms);
    screen.click(drawer_model_x, drawer_model_y);
    screen.move(140, 600);
    std::this_thread::sleep_for(1500ms);
    rizu_test::run_command({"import", "-window", "root", (run.root / "search-open.png").string()});

    std::vector<std::vector<std::vector<std::uint32_t>>> shows(search_word_keys);
    for (std::size_t k = 0; k < search_word_keys; ++k) {
        screen.key(search_word[k]);
        std::this_thread::sleep_for(400ms);
        shows[k] = pictures_over(screen, drawer_search_text, 1200ms);
    }
    rizu_test::run_command({"import", "-window", "root", (run.root / "search-typed.png").string()});
    clear_field(screen);

    std::vector<std::vector<double>> per_key(search_word_keys);
    for (int i = 1; i <= rounds; ++i) {
        std::vector<Clock::time_point> pressed, shown(search_word_keys, Clock::time_point{});
        std::size_t through = 0;
        const auto start = Clock::now();
        while (through < search_word_keys && Clock::now() < start + 10s) {
            if (pressed.size() < search_word_keys && Clock::now() >= start + search_key_gap * static_cast<int>(pressed.size())) {
                screen.key(search_word[pressed.size()]);
                pressed.push_back(Clock::now());
            }
            const auto picture = screen.grab(drawer_search_text);
            const auto seen = Clock::now();
            // The longest prefix on screen: its key and the ones before it have shown.
            for (std::size_t k = search_word_keys; k-- > through;)
                if (k < pressed.size() &&
                    std::ranges::any_of(shows[k], [&](const auto& p) { return same_picture(p, picture); })) {
                    for (; through <= k; ++through)
                        shown[through] = seen;
                    break;
                }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        std::vector<double> round;
        for (std::size_t k = 0; k < pressed.size(); ++k) {
            const auto at = k < through ? shown[k] : start + 10s;
            round.push_back(std::chrono::duration<double, std::milli>(at - pressed[k]).count());
            per_key[k].push_back(round.back());
        }
        std::printf("round %d key to its text on screen:", i);
        for (double ms : round)
            std::printf(" %.0f", ms);
        std::printf(" ms\n");
        std::fflush(stdout);
        clear_field(screen);
    }
    std::printf("\n\"llama3\" at 25 ms a key into the drawer's model search over 400 models, %d rounds:\n", rounds);
    const char* prefixes[] = {"l", "ll", "lla", "llam", "llama", "llama3"};
    std::vector<double> all;
    for (std::size_t k = 0; k < search_word_keys; ++k) {
        print_keys(fmt::format("\"{}\" shown after its key", prefixes[k]).c_str(), per_key[k]);
        all.insert(all.end(), per_key[k].begin(), per_key[k].end());
    }
    print_keys("every key", all);
    std::printf("screenshots in %s\n", run.root.c_str());
    return 0;
}

} // namespace

// Keystrokes in the sidebar's search field over 10,000 conversations, each
// from the key (sent through XTest) to the last change of the list on
// screen, beside the frames it built; with `gl_entry`, beside the bare GL
// window's key to glyph, the floor of any key's pixels.
int sidebar_run(int rounds, const std::string& gl_entry)
{
    BenchRun run("sidebar", true);
    if (!run.ready() || !seed_conversations(run.root / "seeded" / "Vovud-AI-Chat", 10000))
        return 1;
    BenchServer& server = run.server;
    const fs::path& root = run.root;
    auto& screen = *run.screen;
    // The list of conversations, under the search field.
    const Box list{0, 100, 300, 700};
    std::vector<double> keys, built;
    KeyAnchor anchor{"bare gl entry", {gl_entry, "--keys"}, "GL Entry", "gl-entry.png", {}};
    for (int i = 1; i <= rounds; ++i) {
        if (!gl_entry.empty())
            type_into_anchor(screen, anchor, i, keys_per_line, fs::path());
        auto program = open_conversation(root, root / "seeded", server, true);
        if (!program) {
            std::printf("round %d vovud-ai-chat failed\n", i);
            continue;
        }
        screen.click(120, 80);
        screen.move(700, 300);
        std::this_thread::sleep_for(1s);
        std::vector<double> round, drawn;
        for (KeySym key : {XK_r, XK_u, XK_s, XK_t, XK_BackSpace, XK_BackSpace, XK_p, XK_BackSpace}) {
            const std::size_t from = program->process->output().size();
            const auto start = Clock::now();
            screen.key(key);
            // What a person waits for: the list's last change on screen.
            // The caret stays solid for 300 ms after an edit, and is not in
            // the list anyway.
            const auto shown = last_change(screen, list, [] { return true; }, 300ms, 10s);
            round.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
            std::this_thread::sleep_for(250ms);
            // The frames' own part of it: layout, paint and the GL draw.
            if (const auto durations = frame_durations(program->process->output(), from); !durations.empty())
                drawn.push_back(std::accumulate(durations.begin(), durations.end(), 0.0));
        }
        std::printf("round %d keystroke to the list on screen: min %.1f ms, median %.1f ms, max %.1f ms; building its "
                    "frames: median %.1f ms\n",
                    i, *std::ranges::min_element(round), median(round), *std::ranges::max_element(round),
                    median(drawn));
        std::fflush(stdout);
        keys.insert(keys.end(), round.begin(), round.end());
        built.insert(built.end(), drawn.begin(), drawn.end());
    }
    fs::remove_all(root);
    if (keys.empty())
        return 1;
    std::printf("sidebar keystroke with 10,000 conversations, to the list on screen: min %.1f ms, median %.1f ms, max "
                "%.1f ms (building its frames: median %.1f ms)",
                *std::ranges::min_element(keys), median(keys), *std::ranges::max_element(keys), median(built));
    if (!anchor.keys.empty())
        std::printf("; bare gl entry key to glyph: median %.1f ms; ratio %.2f", median(anchor.keys),
                    median(keys) / median(anchor.keys));
    std::printf("\n");
    return 0;
}

// CPU seconds of all of a process's live threads, to the nanosecond (the
// scheduler's run time), or from /proc/<pid>/stat's clock ticks where the
// kernel keeps no schedstat.
double cpu_seconds(pid_t pid)
{
    std::error_code ec;
    double run = 0;
    bool found = false;
    for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) {
            run += static_cast<double>(ns) / 1e9;
            found = true;
        }
    }
    if (found)
        return run;
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold spaces, in parentheses.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;)
        fields.push_back(f);
    if (fields.size() < 13)
        return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Voluntary context switches (wake-ups after a wait) by thread name, summed
// over the threads of one name and over numbered ones ("llvmpipe-3").
std::map<std::string, long> wakeups_by_thread(pid_t pid)
{
    std::map<std::string, long> out;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (const auto dash = name.rfind('-');
            dash != std::string::npos && dash + 1 < name.size() &&
            name.find_first_not_of("0123456789", dash + 1) == std::string::npos)
            name.resize(dash);
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                out[name] += std::atol(line.c_str() + line.find(':') + 1);
    }
    return out;
}

std::size_t count_frames(const std::string& output, std::size_t from)
{
    std::size_t n = 0;
    for (std::size_t at = output.find("frame duration", from); at != std::string::npos;
         at = output.find("frame duration", at + 1))
        ++n;
    return n;
}

// The CPU of a process and its frames over `seconds`, with its threads'
// wake-ups; printed as `what`. The share of a core.
double measure_cpu(pid_t pid, const char* what, double seconds, const std::function<std::string()>& output = {})
{
    const std::size_t from = output ? output().size() : 0;
    const double cpu = cpu_seconds(pid);
    const auto woken = wakeups_by_thread(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double used = cpu_seconds(pid) - cpu;
    // What still wakes: the threads by their wake-ups per second.
    std::vector<std::pair<double, std::string>> rates;
    for (const auto& [name, count] : wakeups_by_thread(pid)) {
        const auto before = woken.find(name);
        rates.emplace_back((count - (before != woken.end() ? before->second : 0)) / wall, name);
    }
    std::ranges::sort(rates, std::greater<>());
    std::string wakers;
    for (std::size_t i = 0; i < rates.size() && i < 6; ++i)
        wakers += fmt::format("{}{} {:.0f}/s", i ? ", " : "", rates[i].second, rates[i].first);
    double load[1] = {0};
    getloadavg(load, 1);
    if (output) {
        const std::size_t frames = count_frames(output(), from);
        const std::size_t presents = count_of(output(), "present duration", from);
        fmt::print("{}: {:.2f} % of a core, {} frames built ({:.1f} per second), {} presents, over {:.0f} s; load "
                   "{:.2f}\n",
                   what, 100 * used / wall, frames, frames / wall, presents, wall, load[0]);
    } else {
        fmt::print("{}: {:.2f} % of a core over {:.0f} s; load {:.2f}\n", what, 100 * used / wall, wall, load[0]);
    }
    fmt::print("  wake-ups: {}\n", wakers);
    std::fflush(stdout);
    return 100 * used / wall;
}

// Idle (composer focused, window unfocused), then three replies, one per
// thread, that stream a first chunk and then nothing: their spinners step
// on. With `spinner`, the bare GL window that shows one glyph-sized change
// every 150 ms beside them: the floor of a spinner through the GL driver.
int cpu_run(double seconds, const std::string& spinner)
{
    BenchRun run("cpu", false, idle_stream_chunks);
    if (!run.ready() || !seed_database(run.root / "seeded" / "Vovud-AI-Chat", 3, 30))
        return 1;
    BenchServer& server = run.server;
    const fs::path& root = run.root;
    auto program = open_conversation(root, root / "seeded", server, true);
    if (!program) {
        std::fputs("the program's window did not show\n", stderr);
        return 1;
    }
    const pid_t pid = program->process->pid();
    auto output = [&] { return program->process->output(); };
    // The composer focused, its caret blinking, nothing else happening.
    rizu_test::run_command({"xdotool", "mousemove", "800", "723", "click", "1"});
    rizu_test::run_command({"xdotool", "mousemove", "140", "600"});
    std::this_thread::sleep_for(2s);
    measure_cpu(pid, "idle, composer focused", seconds, output);
    // The keyboard to the root window: ours is inactive.
    std::string root_window = rizu_test::command_output({"xwininfo", "-root"}).value_or("");
    const auto id_at = root_window.find("Window id: ");
    if (id_at != std::string::npos) {
        const std::string id = root_window.substr(id_at + 11, root_window.find(' ', id_at + 11) - id_at - 11);
        rizu_test::run_command({"xdotool", "windowfocus", id});
        std::this_thread::sleep_for(2s);
        measure_cpu(pid, "idle, window unfocused", seconds, output);
    }
    rizu_test::run_command({"xdotool", "windowactivate", "--sync", program->window});
    server.stall(true);
    type_message();
    const int started = server.started();
    rizu_test::run_command({"xdotool", "key", "Return"});
    for (auto deadline = Clock::now() + 30s; server.started() < started + 3 && Clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    if (server.started() < started + 3) {
        std::fputs("fewer than three replies started\n", stderr);
        return 1;
    }
    std::this_thread::sleep_for(3s);
    const double stalled = measure_cpu(pid, "three replies streaming with no bytes arriving", seconds, output);
    rizu_test::run_command({"import", "-window", "root", (root / "stalled.png").string()});
    fmt::print("screen while stalled: {}\n", (root / "stalled.png").string());
    program.reset();
    server.stall(false);
    if (spinner.empty())
        return 0;
    rizu_test::ChildProcess bare({spinner, "--spinner"}, {});
    if (!bare.wait_for_output("frame ", 30s)) {
        std::fputs("the bare spinner window did not show\n", stderr);
        return 1;
    }
    std::this_thread::sleep_for(1s);
    const double floor = measure_cpu(bare.pid(), "bare GL window showing a glyph's change every 150 ms", seconds);
    fmt::print("stalled replies: vovud-ai-chat {:.2f} % of a core, bare spinner window {:.2f} %, ratio {:.2f}\n",
               stalled, floor, floor > 0 ? stalled / floor : 0.0);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--search")
        return search_run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
    if (argc > 1 && std::string(argv[1]) == "--open")
        return open_run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    if (argc > 2 && std::string(argv[1]) == "--keys")
        return keys_run(argc > 3 ? std::max(1, std::atoi(argv[3])) : 3, argv[2], argc > 4 ? argv[4] : "");
    if (argc > 1 && std::string(argv[1]) == "--cpu")
        return cpu_run(argc > 2 ? std::max(1.0, std::atof(argv[2])) : 20.0, argc > 3 ? argv[3] : "");
    if (argc > 1 && std::string(argv[1]) == "--idle")
        return memory_run("idle", argc > 2 ? std::max(0.2, std::atof(argv[2])) : 10.0, 1, idle_period);
    if (argc > 1 && std::string(argv[1]) == "--long")
        return memory_run("long", argc > 2 ? std::max(0.2, std::atof(argv[2])) : 60.0, 3, long_period);
    if (argc > 1 && std::string(argv[1]) == "--pictures")
        return pictures_run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3,
                            argc > 3 ? std::clamp(std::atoi(argv[3]), 16, 16384) : 8192);
    if (argc > 1 && std::string(argv[1]) == "--footnotes")
        return footnotes_run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000);
    if (argc > 1 && std::string(argv[1]) == "--sidebar")
        return sidebar_run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, argc > 3 ? argv[3] : "");
    if (argc > 1 && std::string(argv[1]) == "--reply-memory") {
        const auto kind = reply_kind(argc > 3 ? argv[3] : "mixed");
        if (!kind) {
            std::fputs("the kinds of reply: mixed, lists, code, code-sections\n", stderr);
            return 2;
        }
        return reply_memory_run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, *kind);
    }
    if (argc > 1 && std::string(argv[1]) == "--big") {
        const auto kind = reply_kind(argc > 3 ? argv[3] : "mixed");
        if (!kind) {
            std::fputs("the kinds of reply: mixed, lists, code, code-sections\n", stderr);
            return 2;
        }
        return big_run(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, *kind, argc > 4 ? argv[4] : "");
    }
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 5;
    const std::string chromium = argc > 2 ? argv[2] : "chromium";

    BenchRun run("conversation", false);
    if (!run.ready())
        return 1;
    BenchServer& server = run.server;
    const fs::path& root = run.root;
    if (!seed_database(root / "seeded" / "Vovud-AI-Chat")) {
        std::fputs("could not seed the database\n", stderr);
        return 1;
    }
    std::ofstream(root / "conversation.html") << page_html();

    std::vector<Round> ours, anchor;
    for (int i = 1; i <= rounds; ++i) {
        if (auto r = program_round(root, root / "seeded", server)) {
            print_round("vovud-ai-chat", i, *r);
            ours.push_back(*r);
        } else {
            std::printf("round %d vovud-ai-chat failed\n", i);
        }
        if (auto r = chromium_round(root, chromium)) {
            print_round("chromium", i, *r);
            anchor.push_back(*r);
        } else {
            std::printf("round %d chromium failed\n", i);
        }
    }
    fs::remove_all(root);
    if (ours.empty() || anchor.empty())
        return 1;

    auto summary = [](const std::vector<Round>& rs, auto field) {
        std::vector<double> values;
        for (const auto& r : rs)
            values.push_back(field(r));
        return std::pair{*std::ranges::min_element(values), median(values)};
    };
    const auto frame_ours = summary(ours, [](const Round& r) { return r.frame_median; });
    const auto frame_anchor = summary(anchor, [](const Round& r) { return r.frame_median; });
    const auto rss_ours = summary(ours, [](const Round& r) { return double(r.idle.rss); });
    const auto rss_anchor = summary(anchor, [](const Round& r) { return double(r.idle.rss); });
    const auto pss_ours = summary(ours, [](const Round& r) { return double(r.idle.pss); });
    const auto pss_anchor = summary(anchor, [](const Round& r) { return double(r.idle.pss); });
    // A frame to the screen is its build and its present; Chromium's frame
    // is its main thread's, its rasterising runs on other threads.
    const auto shown_ours = summary(ours, [](const Round& r) { return r.frame_median + r.present_median; });
    std::printf("\nover %zu / %zu rounds (min, median of the rounds' medians):\n", ours.size(), anchor.size());
    std::printf("frame built and presented  vovud-ai-chat %.2f, %.2f ms; chromium's main-thread frame %.2f, %.2f ms; "
                "ratio min %.2f, median %.2f\n",
                shown_ours.first, shown_ours.second, frame_anchor.first, frame_anchor.second,
                shown_ours.first / frame_anchor.first, shown_ours.second / frame_anchor.second);
    std::printf("frame built alone          vovud-ai-chat %.2f, %.2f ms; ratio min %.2f, median %.2f\n",
                frame_ours.first, frame_ours.second, frame_ours.first / frame_anchor.first,
                frame_ours.second / frame_anchor.second);
    std::printf("idle RSS    vovud-ai-chat %.0f, %.0f KiB; chromium %.0f, %.0f KiB; ratio min %.2f, median %.2f\n",
                rss_ours.first, rss_ours.second, rss_anchor.first, rss_anchor.second, rss_ours.first / rss_anchor.first,
                rss_ours.second / rss_anchor.second);
    std::printf("idle PSS    vovud-ai-chat %.0f, %.0f KiB; chromium %.0f, %.0f KiB; ratio min %.2f, median %.2f\n",
                pss_ours.first, pss_ours.second, pss_anchor.first, pss_anchor.second, pss_ours.first / pss_anchor.first,
                pss_ours.second / pss_anchor.second);
    print_shown(ours, "three replies");
    return 0;
}
