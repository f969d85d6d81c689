#pragma once

// A server on 127.0.0.1 at a free port that answers GET and POST by path
// with hand-written replies and keeps every request it received.

#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ai_test {

// How the server hands out a reply body.
enum class Delivery { Whole, ByteByByte, CutHalfway };

class RouteServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string content_type = "application/json";
        // Set for a redirect.
        std::string location;
        Delivery delivery = Delivery::Whole;
    };
    struct Received {
        std::string method;
        std::string path;
        std::string target;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        std::string header(const std::string& name) const
        {
            for (const auto& [n, v] : headers)
                if (n == name)
                    return v;
            return {};
        }
    };

    RouteServer()
    {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); };
        m_server.Get(".*", handler);
        m_server.Post(".*", handler);
        // One request per connection: a kept-alive connection would hold
        // the server's stop for its whole idle timeout.
        m_server.set_keep_alive_max_count(1);
        // A client that reads slower than we send holds our writes; like a
        // real server, give it a minute, not the library's five seconds.
        m_server.set_write_timeout(std::chrono::seconds(60));
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    RouteServer(const RouteServer&) = delete;
    RouteServer& operator=(const RouteServer&) = delete;
    ~RouteServer()
    {
        m_server.stop();
        m_thread.join();
    }

    void route(std::string path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_routes[std::move(path)] = std::move(reply);
    }
    // The reply of every path without a route of its own.
    void fallback(Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_fallback = std::move(reply);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res)
    {
        std::lock_guard lock(m_mutex);
        Received r{req.method, req.path, req.target, {}, req.body};
        for (const auto& [name, value] : req.headers)
            r.headers.emplace_back(name, value);
        m_received.push_back(std::move(r));
        auto it = m_routes.find(req.path);
        const Reply* reply = it != m_routes.end() ? &it->second : m_fallback ? &*m_fallback : nullptr;
        if (!reply) {
            res.status = 404;
            res.set_content("no route", "text/plain");
            return;
        }
        res.status = reply->status;
        if (!reply->location.empty())
            res.set_header("Location", reply->location);
        if (reply->delivery == Delivery::Whole) {
            res.set_content(reply->body, reply->content_type.c_str());
            return;
        }
        auto body = std::make_shared<std::string>(reply->body);
        bool cut = reply->delivery == Delivery::CutHalfway;
        res.set_chunked_content_provider(reply->content_type.c_str(),
                                         [body, cut](std::size_t offset, httplib::DataSink& sink) {
                                             if (cut && offset >= body->size() / 2)
                                                 return false; // drops the connection mid-body
                                             if (offset >= body->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             sink.write(body->data() + offset, 1);
                                             return true;
                                         });
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_routes;
    std::optional<Reply> m_fallback;
    std::vector<Received> m_received;
};

// A provider that answers every request with the one reply it was given.
class ProviderServer : public RouteServer {
public:
    void reply(int status, std::string body, std::string content_type = "text/event-stream",
               Delivery delivery = Delivery::Whole)
    {
        fallback(Reply{status, std::move(body), std::move(content_type), {}, delivery});
    }
};

} // namespace ai_test
