/*
 * Runs two kinds of loopback HTTP server for tests, each on its own thread and on a port the
 * system picks. The first passes requests to handlers registered on httplib and needs start()
 * before url() is usable. The second listens from its constructor on and replays fixed bytes. Both
 * join their thread on destruction.
 */
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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
        // Waits for the other thread to enter its listen loop, since a stop() that came earlier
        // could have no effect and leave join() waiting.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop()
    {
        // False before start() and after an earlier stop(), so the destructor may follow an
        // explicit stop().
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

// A server on 127.0.0.1 that answers each connection with the bytes given,
// word for word, once it has read the request's head and its announced
// body: for replies a server library would not write (interim heads,
// trailers).
class ScriptedServer {
public:
    explicit ScriptedServer(std::string reply) : m_reply(std::move(reply))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port was left at zero, so bind() picks a free one and getsockname() reads it back.
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("scripted server: no loopback socket");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ~ScriptedServer()
    {
        // Set before the shutdown that wakes a blocked accept(), so serve() leaves its loop. The
        // socket is closed only after the join, as the thread still uses it.
        m_stopping = true;
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void serve()
    {
        while (!m_stopping) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            // A client that never closes does not hold the server's end for long.
            timeval limit{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            std::string request;
            char buffer[4096];
            std::size_t wanted = std::string::npos;
            while (wanted == std::string::npos || request.size() < wanted) {
                const auto n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
                if (const auto end = request.find("\r\n\r\n"); wanted == std::string::npos && end != std::string::npos) {
                    std::size_t body = 0;
                    // The text searched for is 16 characters long and must start before the blank
                    // line, so body text is not taken for a header. With the blank line at 60 and
                    // a length of 5, wanted becomes 60 + 4 + 5 = 69.
                    if (const auto at = request.find("Content-Length: "); at != std::string::npos && at < end)
                        body = std::stoul(request.substr(at + 16));
                    wanted = end + 4 + body;
                }
            }
            for (std::size_t sent = 0; sent < m_reply.size();) {
                // May take only part of the reply, hence the loop. MSG_NOSIGNAL turns a closed
                // peer into an error instead of SIGPIPE.
                const auto n = ::send(client, m_reply.data() + sent, m_reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(client, SHUT_WR);
            // Drains until the client closes or the receive limit passes: closing with unread
            // bytes can reset the connection and lose the reply's end.
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
        }
    }

    std::string m_reply;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
