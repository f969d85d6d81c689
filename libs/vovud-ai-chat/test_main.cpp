// The program as its tests and benches run it: the shipped program's run,
// steered by variables of the test run's environment. Built into an
// executable of its own; the shipped one never reads these.
//
//   VOVUD_TEST_PROVIDER_API_BASE  every remote provider's address becomes
//                                 this base joined with the provider's id
//   VOVUD_TEST_CA_FILE            certificate authorities trusted in place
//                                 of the system's (a loopback TLS server)
//   VOVUD_TEST_RELEASE_BASE       where the update check asks for releases
//   VOVUD_TEST_STREAM_IDLE_MS     how long a reply stream may stay silent
//   VOVUD_REPORT_FIRST_FRAME      prints "first frame" on standard output
//                                 once the main window's first frame is built
//   VOVUD_PROFILE=1               also prints "reply shown: ID" on standard
//                                 error at the first build of an ended reply

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "rizu/frame_timing.hpp"
#include "vovud-ai-chat/launch/launch_app.hpp"

namespace {

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

int main()
{
    // The tests read the output through a pipe, and a program they give up
    // on is killed: what it printed must not wait in a buffer. The log
    // writes its lines straight to the descriptor already.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    vovud_ai_chat::app::LaunchOptions options;
    options.provider_api_base = variable("VOVUD_TEST_PROVIDER_API_BASE");
    options.ca_file = variable("VOVUD_TEST_CA_FILE");
    options.release_base = variable("VOVUD_TEST_RELEASE_BASE");
    if (const long idle = std::atol(variable("VOVUD_TEST_STREAM_IDLE_MS").c_str()); idle > 0)
        options.stream_idle_timeout = std::chrono::milliseconds(idle);
    if (!variable("VOVUD_REPORT_FIRST_FRAME").empty()) {
        options.first_frame_built = [] {
            std::puts("first frame");
            std::fflush(stdout);
        };
    }
    if (rizu::frame_profiling_enabled()) {
        // The conversation bench times a reply from its server's last chunk
        // to this line.
        options.ended_reply_built = [reported = std::unordered_set<std::int64_t>()](std::int64_t id) mutable {
            if (reported.insert(id).second)
                std::fprintf(stderr, "reply shown: %lld\n", static_cast<long long>(id));
        };
    }
    return vovud_ai_chat::app::run_program(std::move(options));
}
