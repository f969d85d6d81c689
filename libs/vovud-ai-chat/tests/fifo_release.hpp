#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace vovud_ai_chat::testing {

// Opens a FIFO's write end once `limit` has passed, unless the test ends
// first: a reader stuck in open() on it is let go, so a regression fails the
// test instead of hanging it.
class FifoRelease {
public:
    FifoRelease(std::filesystem::path fifo, std::chrono::seconds limit)
        : m_thread([this, fifo = std::move(fifo), limit] {
              std::unique_lock lock(m_mutex);
              if (m_cv.wait_for(lock, limit, [this] { return m_done; }))
                  return;
              m_fired = true;
              // Succeeds only while a reader waits; closing at once gives it end of file.
              for (int i = 0; i < 100; ++i) {
                  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      ::close(fd);
                      break;
                  }
                  if (m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; }))
                      return;
              }
          })
    {
    }
    ~FifoRelease() { stop(); }

    // Ends the wait; true when the limit passed first.
    bool stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace vovud_ai_chat::testing
