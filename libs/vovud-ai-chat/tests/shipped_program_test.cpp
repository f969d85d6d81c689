// The program as it ships: nothing outside it steers where it connects or
// whom it trusts. Its tests run another executable of the same library,
// whose main sets what they change.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "program_fixture.hpp"

namespace vovud_ai_chat {
namespace {

using namespace program_test;

using ShippedProgram = AppWindow;

// A program file, mapped: copied into memory, its 150 MB take many seconds
// on a busy machine.
class MappedFile {
public:
    explicit MappedFile(const char* path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat info{};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > 0) {
            void* mapped = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (mapped != MAP_FAILED)
                m_bytes = {static_cast<const char*>(mapped), static_cast<std::size_t>(info.st_size)};
        }
        if (fd >= 0)
            ::close(fd);
    }
    ~MappedFile()
    {
        if (!m_bytes.empty())
            ::munmap(const_cast<char*>(m_bytes.data()), m_bytes.size());
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return m_bytes; }

private:
    std::string_view m_bytes;
};

// A proxy on 127.0.0.1 that answers nothing and remembers the first line of
// each request ("CONNECT host:443 HTTP/1.1"): where the program meant to go.
class RecordingProxy {
public:
    RecordingProxy()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_listener, 16) == 0 &&
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RecordingProxy()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    bool asked(const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        return m_lines.contains(line);
    }
    std::string lines()
    {
        std::lock_guard lock(m_mutex);
        std::string all;
        for (const auto& line : m_lines)
            all += line + "\n";
        return all;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                continue;
            std::string request;
            char buffer[512];
            pollfd q{peer, POLLIN, 0};
            while (request.find("\r\n") == std::string::npos && ::poll(&q, 1, 2000) > 0) {
                const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(peer);
            std::lock_guard lock(m_mutex);
            m_lines.insert(request.substr(0, request.find("\r\n")));
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::set<std::string> m_lines;
};

TEST_F(ShippedProgram, ReadsNoTestSeamAndStillStartsAndQuits)
{
    // Anywhere in the file, not only where `strings` finds text.
    const MappedFile shipped_file(VOVUD_AI_CHAT_SHIPPED_EXE);
    const MappedFile tested_file(VOVUD_AI_CHAT_EXE);
    const std::string_view shipped = shipped_file.bytes();
    const std::string_view tested = tested_file.bytes();
    ASSERT_FALSE(shipped.empty());
    for (std::string_view name : {"VOVUD_TEST_PROVIDER_API_BASE", "VOVUD_TEST_CA_FILE", "VOVUD_TEST_RELEASE_BASE",
                                  "VOVUD_TEST_STREAM_IDLE_MS", "VOVUD_REPORT_FIRST_FRAME", "reply shown: "}) {
        EXPECT_NE(tested.find(name), std::string::npos) << name << ": the search finds nothing";
        EXPECT_EQ(shipped.find(name), std::string::npos) << name;
    }
    EXPECT_EQ(shipped.find("VOVUD_TEST"), std::string::npos);
    // The development keychain is never made: its code stays out.
    EXPECT_EQ(shipped.find("xkeychain::debug_keychain"), std::string::npos);

    // Set or not, the variables change nothing: the provider lists and the
    // update check go to their own hosts (through a proxy that answers
    // nothing), never to the loopback server they name.
    RecordingProxy proxy;
    auto program = start({"https_proxy=" + proxy.address(), "HTTPS_PROXY=" + proxy.address(),
                          "http_proxy=" + proxy.address(), "HTTP_PROXY=" + proxy.address(), "no_proxy", "NO_PROXY",
                          "ALL_PROXY", "all_proxy", "VOVUD_TEST_CA_FILE=/dev/null", "VOVUD_TEST_STREAM_IDLE_MS=1"},
                         VOVUD_AI_CHAT_SHIPPED_EXE);
    const auto ids = find_windows();
    ASSERT_EQ(ids.size(), 1u) << program->output();
    EXPECT_TRUE(eventually([&] { return proxy.asked("CONNECT openrouter.ai:443 HTTP/1.1"); }, exit_limit))
        << proxy.lines() << program->output();
    EXPECT_TRUE(eventually([&] { return proxy.asked("CONNECT releases.vovud.app:443 HTTP/1.1"); }, exit_limit))
        << proxy.lines() << program->output();
    EXPECT_FALSE(m_server.wait_for("/open-router/api/v1/models", 100ms));
    EXPECT_FALSE(m_server.wait_for("/updates/release", 100ms));

    send_close(ids[0]);
    EXPECT_EQ(program->wait_exit(exit_limit), 0) << program->output();
}

} // namespace
} // namespace vovud_ai_chat
