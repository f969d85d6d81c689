#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "xlog/log.hpp"

namespace xlog {

// An owned copy of a record, as a capture keeps it.
struct CapturedRecord {
    Level level = Level::Info;
    std::string target;
    std::string file;
    std::uint32_t line = 0;
    std::string message;
    std::vector<std::pair<std::string, std::string>> key_values;
};

// For tests: while alive, keeps a copy of every record logged on any thread,
// whatever the installed logger admits, and raises the global maximum to Trace
// (restored on destruction). At most one capture is active at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedRecord> records() const;
    // Records of one level and target, in logging order.
    std::vector<CapturedRecord> records(Level level, std::string_view target) const;

private:
    friend void log(const Record& record);
    void push(const Record& record);

    mutable std::mutex m_mutex;
    std::vector<CapturedRecord> m_records;
    LevelFilter m_previous_max;
};

} // namespace xlog
