#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

// A cpp-httplib server on 127.0.0.1 at a free port, serving on its own thread
// for the life of the object.
class TestServer {
public:
    TestServer() = default;
    TestServer(const TestServer&) = delete;
    ~TestServer() { stop(); }

    httplib::Server& server() { return m_server; }

    // Call after registering the handlers.
    void start()
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }
    int port() const { return m_port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};
