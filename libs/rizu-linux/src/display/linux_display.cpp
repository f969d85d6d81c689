/*
 * Describes the displays SDL reports, in logical units, and works out the scale those units depend
 * on. enumerate_displays asks from_sdl for each index, which reads the device rectangles, and the
 * constructor divides them by the scale while keeping the physical ones. The scale comes from the
 * caller and is the same for each display of a list; x11_scale_factor finds one from the
 * environment or the X11 font resolution. A display's uuid is hashed from a name, so it does not
 * depend on position or size.
 */
#include "rizu-linux/display/linux_display.hpp"

#include <SDL.h>
#include "input/utf8.hpp"
#include "platform/x11_queries.hpp"
#include <openssl/sha.h>
#include <xlog/log.hpp>
#include <xstd/shared_library.hpp>

#include <cstdlib>

#include <fmt/format.h>

namespace rizu_linux {

namespace {

// Code points from 0x10000 up become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
// give 0xD83D and lower ten bits 0xDE00. The loop relies on next_code_point moving i forward.
std::u16string to_utf16(std::string_view utf8)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = input::next_code_point(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

} // namespace

// Builds a name-based UUID from a SHA-1 hash, so the same name gives the same id on each run.
// Names that agree in their first 32 UTF-16 units share an id.
std::array<std::uint8_t, 16> generate_uuid(std::string_view device_name)
{
    static constexpr std::array<std::uint8_t, 16> dns_namespace{0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                                                0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    // The hash covers all 80 bytes, including the zeros after a short name. Hashing only the used
    // part would change the ids.
    std::array<std::uint8_t, 16 + 64> input{};
    std::copy(dns_namespace.begin(), dns_namespace.end(), input.begin());
    const auto units = to_utf16(device_name);
    for (std::size_t i = 0; i < 32 && i < units.size(); ++i) {
        // High byte first, whatever the machine's byte order: "A" is stored as 00 41.
        input[16 + 2 * i] = static_cast<std::uint8_t>(units[i] >> 8);
        input[16 + 2 * i + 1] = static_cast<std::uint8_t>(units[i] & 0xFF);
    }
    // libcrypto is opened here, not at start: only this hash needs it.
    static const xstd::Result<decltype(&::SHA1)> sha1 = []() -> xstd::Result<decltype(&::SHA1)> {
        // This runs once, on the first call, and its result is kept even when it is an error, so a
        // failed load is not tried again.
        auto library = XSTD_TRY(xstd::SharedLibrary::open({"libcrypto.so.3", "libcrypto.so"}));
        return XSTD_LIBRARY_FUNCTION(library, SHA1);
    }();
    std::array<std::uint8_t, SHA_DIGEST_LENGTH> digest{};
    // Without the hash the id is all zeros, the same for each display, and each call logs the
    // error.
    if (!sha1) {
        XLOG_ERROR("rizu_linux::display", "display uuid: {}", sha1.error().to_string());
        return {};
    }
    (*sha1)(input.data(), input.size(), digest.data());
    std::array<std::uint8_t, 16> uuid{};
    std::copy_n(digest.begin(), 16, uuid.begin());
    // Marks the UUID as version 5 and the next line sets the variant bits: 0x3C in byte 6 becomes
    // 0x5C, and 0xFF in byte 8 becomes 0xBF.
    uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x50);
    uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);
    return uuid;
}

std::string format_uuid(const std::array<std::uint8_t, 16>& u)
{
    return fmt::format("{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-"
                       "{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
                       u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13],
                       u[14], u[15]);
}

// Origin and size are both divided: a display 3840 wide at x 3840 with scale 2 becomes 1920 wide
// at x 1920. The scale must not be zero.
rizu::Bounds<rizu::Pixels> logical_bounds(const DeviceBounds& d, float scale)
{
    return {{rizu::px(static_cast<float>(d.x) / scale), rizu::px(static_cast<float>(d.y) / scale)},
            {rizu::px(static_cast<float>(d.width) / scale), rizu::px(static_cast<float>(d.height) / scale)}};
}

// A width of 800 on a display at x 1920 that is 1920 wide starts at 1920 + 960 - 400 = 2480. A
// size larger than the display is not clamped and starts before its edge. Without a display the
// origin is zero.
rizu::Bounds<rizu::Pixels> bounds_centered(const rizu::PlatformDisplay* display, rizu::Size<rizu::Pixels> size)
{
    if (!display)
        return {{}, size};
    const auto b = display->bounds();
    return {{b.origin.x + b.size.width * 0.5f - size.width * 0.5f,
             b.origin.y + b.size.height * 0.5f - size.height * 0.5f},
            size};
}

LinuxDisplay::LinuxDisplay(std::uint32_t display_id, std::string name, float scale_factor, DeviceBounds physical,
                           DeviceBounds usable)
    : m_display_id(display_id), m_name(std::move(name)), m_scale_factor(scale_factor),
      m_bounds(logical_bounds(physical, scale_factor)), m_visible_bounds(logical_bounds(usable, scale_factor)),
      m_physical_bounds(physical)
{
}

xstd::Result<LinuxDisplay> LinuxDisplay::from_sdl(int index, float scale_factor)
{
    SDL_Rect whole{}, usable{};
    if (SDL_GetDisplayBounds(index, &whole) != 0)
        return xstd::errf("display {}: {}", index, SDL_GetError());
    // Only the full bounds are required; when the usable area can't be read, the whole display
    // counts as usable.
    if (SDL_GetDisplayUsableBounds(index, &usable) != 0)
        usable = whole;
    // SDL may return null here, which becomes an empty name.
    const char* name = SDL_GetDisplayName(index);
    return LinuxDisplay(static_cast<std::uint32_t>(index), name ? name : "", scale_factor,
                        {whole.x, whole.y, whole.w, whole.h}, {usable.x, usable.y, usable.w, usable.h});
}

std::string LinuxDisplay::debug_string() const
{
    auto bounds = [](const rizu::Bounds<rizu::Pixels>& b) {
        return fmt::format("Bounds {{ origin: ({}, {}), size: ({}, {}) }}", b.origin.x.value, b.origin.y.value,
                           b.size.width.value, b.size.height.value);
    };
    const auto& p = m_physical_bounds;
    return fmt::format("LinuxDisplay {{ name: {:?}, display_id: {}, scale_factor: {}, bounds: {}, visible_bounds: "
                       "{}, physical_bounds: Bounds {{ origin: ({}, {}), size: ({}, {}) }}, uuid: {} }}",
                       m_name, m_display_id, m_scale_factor, bounds(m_bounds), bounds(m_visible_bounds), p.x, p.y,
                       p.width, p.height, format_uuid(uuid()));
}

std::vector<std::shared_ptr<LinuxDisplay>> enumerate_displays(float scale_factor)
{
    std::vector<std::shared_ptr<LinuxDisplay>> displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        // A display that can't be read is left out, so a place in the list may differ from the SDL
        // index kept as display id. A negative count, SDL's error value, gives an empty list.
        if (auto display = LinuxDisplay::from_sdl(i, scale_factor))
            displays.push_back(std::make_shared<LinuxDisplay>(std::move(*display)));
    }
    return displays;
}

// The override is used as the scale itself, while the DPI is divided by 96: 144 gives 1.5. With
// neither usable the scale is 1.
float scale_factor_from(const char* env_override, const char* xft_dpi)
{
    auto parse = [](const char* text) -> float {
        if (!text || !*text)
            return 0.0f;
        char* end = nullptr;
        const float value = std::strtof(text, &end);
        // The number must reach the end of the text, so "2x" is refused. The comparisons also
        // refuse NaN, infinity, zero and negatives, which keeps the later division by the scale
        // valid.
        return (end && *end == '\0' && value > 0.0f && value < 1000.0f) ? value : 0.0f;
    };
    if (float value = parse(env_override); value > 0.0f)
        return value;
    if (float dpi = parse(xft_dpi); dpi > 0.0f)
        return dpi / 96.0f;
    return 1.0f;
}

float x11_scale_factor()
{
    const char* env = std::getenv("VOVUD_SCALE_FACTOR");
    // An override that is set but does not parse gives 1, and the X11 setting is not consulted.
    if (env && *env)
        return scale_factor_from(env, nullptr);
    const auto dpi = x11_xft_dpi();
    return scale_factor_from(nullptr, dpi ? dpi->c_str() : nullptr);
}

} // namespace rizu_linux
