#pragma once

// One screen as SDL enumerates it, in logical pixels (device pixels divided
// by the scale) and in device pixels, with an identity derived from its name
// so that it is the same in every run. A plain value; main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rizu/platform.hpp>

namespace rizu_linux {

struct DeviceBounds {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const DeviceBounds&) const = default;
};

// The name-based (version 5, SHA-1) UUID of a display name in the DNS
// namespace, over its first 32 UTF-16 units, high byte first, zero-padded.
std::array<std::uint8_t, 16> generate_uuid(std::string_view device_name);

class LinuxDisplay final : public rizu::PlatformDisplay {
public:
    LinuxDisplay(std::uint32_t display_id, std::string name, float scale_factor, DeviceBounds physical,
                 DeviceBounds usable);

    // The display at SDL's index, or an error when SDL cannot describe it.
    static xstd::Result<LinuxDisplay> from_sdl(int index, float scale_factor);

    std::uint32_t id() const override { return m_display_id; }
    rizu::Bounds<rizu::Pixels> bounds() const override { return m_bounds; }
    rizu::Bounds<rizu::Pixels> visible_bounds() const { return m_visible_bounds; }
    const DeviceBounds& physical_bounds() const { return m_physical_bounds; }
    float scale_factor() const { return m_scale_factor; }
    const std::string& name() const { return m_name; }
    // Computed when asked: few runs ask, and hashing needs libcrypto loaded.
    std::array<std::uint8_t, 16> uuid() const { return generate_uuid(m_name); }
    // "LinuxDisplay { display_id: …, scale_factor: …, bounds: Bounds { origin: …, size: … }, … }"
    std::string debug_string() const;

private:
    std::uint32_t m_display_id;
    std::string m_name;
    float m_scale_factor;
    rizu::Bounds<rizu::Pixels> m_bounds;
    rizu::Bounds<rizu::Pixels> m_visible_bounds;
    DeviceBounds m_physical_bounds;
};

// Every display SDL can describe, in SDL's order; one that cannot be read is
// skipped and the ids of the later ones still count it.
std::vector<std::shared_ptr<LinuxDisplay>> enumerate_displays(float scale_factor);

std::string format_uuid(const std::array<std::uint8_t, 16>& uuid);

// Logical bounds of a device rectangle: integer sizes first, then divided.
rizu::Bounds<rizu::Pixels> logical_bounds(const DeviceBounds& device, float scale_factor);

// Bounds of `size` centred on the display; at the origin without a display.
rizu::Bounds<rizu::Pixels> bounds_centered(const rizu::PlatformDisplay* display, rizu::Size<rizu::Pixels> size);

// The scale of the X server's screens: VOVUD_SCALE_FACTOR when set to a
// positive number, else Xft.dpi / 96 when the server sets it, else 1.
float x11_scale_factor();
// The same from the two sources, for tests.
float scale_factor_from(const char* env_override, const char* xft_dpi);

} // namespace rizu_linux
