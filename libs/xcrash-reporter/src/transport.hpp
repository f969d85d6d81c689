#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "xcrash-reporter/crash_reporter.hpp"

namespace xcrash_reporter::detail {

// Posts one envelope to the report address; true on a 2xx answer. `abort`
// is polled during the transfer. Blocking.
bool send_envelope(const Options& options, const std::string& envelope, const std::atomic<bool>* abort,
                   long timeout_ms);

// The envelope of one event: its header line, the item header and the event.
std::string envelope_of(const Options& options, const std::string& event_id, const std::string& event_json);

// 32 lower-case hex digits from the kernel's random source.
std::string new_event_id();

// Installs, once per process, the fatal-signal handler that writes a report
// to the crash folder and has a thread of its own send it before the
// process ends.
void install_crash_handler(const Options& options);
// The JSON of a fatal event as far as the scope goes, for the handler.
void publish_crash_scope(std::string event_prefix, std::string envelope_header);

} // namespace xcrash_reporter::detail
