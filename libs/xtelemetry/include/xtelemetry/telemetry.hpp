#pragma once

// What the program knows about the machine it runs on: its version, the
// operating system and processor, and the machine fingerprint that tags crash
// reports. Nothing here touches the network.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "scheduler/task.hpp"

namespace xtelemetry {

// The HMAC key of the fingerprint unless the setting gives another; a salt
// that makes our fingerprints differ from other programs' hashes of the same
// id, not a secret. Fingerprints compare only between runs with one key.
inline constexpr std::string_view default_fingerprint_key = "vovud-ai-chat/machine-fingerprint/v1/8d4c2e1f6a3";
// The environment variable that overrides the key.
inline constexpr std::string_view fingerprint_key_variable = "VOVUD_MACHINE_FINGERPRINT_KEY";

// The key from the setting, else the default.
std::string fingerprint_key();

// The fingerprint of a machine-id text: white space and then "|" trimmed from
// both ends, lower-cased, HMAC-SHA-256 with `key`, 64 lower-case hex digits.
// None for empty or non-UTF-8 text.
std::optional<std::string> machine_fingerprint_of(std::string_view id_text, std::string_view key);

// The fingerprint of the first readable file of `sources` (normally
// /etc/machine-id, then /var/lib/dbus/machine-id); none when no file is
// readable or its text gives none. Logs nothing.
std::optional<std::string> compute_machine_fingerprint(std::string_view key);
std::optional<std::string> compute_machine_fingerprint(std::string_view key,
                                                       std::span<const std::filesystem::path> sources);

// The first three numbers of a kernel release ("6.1.0-18-amd64" gives
// "6.1.0"), or "unknown".
std::string os_version_of(std::string_view release);

struct TelemetryRecord {
    std::string version;
    std::string arch;
    std::string os;
    // Set once, by telemetry_os_version_job.
    std::optional<std::string> os_version;
    std::optional<std::string> machine_fingerprint;
};

// The record, shared by reference count; every access locks it.
class Telemetry {
public:
    static std::shared_ptr<Telemetry> create(std::string version, std::string os, std::string arch,
                                             std::optional<std::string> machine_fingerprint);

    TelemetryRecord snapshot() const;
    std::optional<std::string> machine_fingerprint() const;
    void set_os_version(std::string version);

private:
    mutable std::mutex m_mutex;
    TelemetryRecord m_record;
};

// Stores the kernel's version in the record (uname), then drops its handle.
// Spawned on the background executor and detached.
rizu::Task<void> telemetry_os_version_job(std::shared_ptr<Telemetry> telemetry);

} // namespace xtelemetry
