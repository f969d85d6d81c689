/*
 * Fills the GPU description by matching words in the vendor, renderer and version texts of OpenGL.
 * current_gpu_specs reads the texts from the current context and hands them to describe_gpu, which
 * makes no OpenGL calls and so works on any strings.
 */
#include "gpu/gpu_specs.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cctype>

#include <xlog/log.hpp>

namespace rizu_linux {

namespace {

// Ignores case and matches inside longer words too, so "amd" is found in "AMDGPU".
bool contains_word(std::string_view text, std::string_view word)
{
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
    return it != text.end();
}

// glGetString returns null on failure, and a string_view must not be built from null.
std::string_view gl_string(GLenum name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

rizu::GpuSpecs describe_gpu(std::string_view vendor, std::string_view renderer, std::string_view version)
{
    rizu::GpuSpecs specs;
    specs.device_name = std::string(renderer);
    constexpr std::array<std::string_view, 5> software{"llvmpipe", "softpipe", "software rasterizer", "swrast", "lavapipe"};
    specs.is_software_emulated =
        std::any_of(software.begin(), software.end(), [&](auto word) { return contains_word(renderer, word); });
    // Mesa names the hardware's maker in the renderer text, the driver in the vendor text.
    const std::string both = std::string(vendor) + " " + std::string(renderer);
    // The first match wins, so the order counts. Vendor "Mesa" with renderer "AMD Radeon" gives
    // the AMD name; a vendor that matches nothing is passed on as it is.
    if (contains_word(both, "nvidia"))
        specs.driver_name = "NVIDIA Corporation";
    else if (contains_word(both, "amd") || contains_word(both, "radeon") || contains_word(both, "ati technologies"))
        specs.driver_name = "AMD Corporation";
    else if (contains_word(both, "intel"))
        specs.driver_name = "Intel Corporation";
    else
        specs.driver_name = vendor.empty() ? "Unknown Vendor" : std::string(vendor);
    specs.driver_info = version.empty() ? "Unknown Driver" : std::string(version);
    return specs;
}

std::optional<rizu::GpuSpecs> current_gpu_specs()
{
    // The renderer text doubles as the test for a context.
    const auto renderer = gl_string(GL_RENDERER);
    if (renderer.empty()) {
        XLOG_ERROR("rizu_linux::window", "reading the GPU description: no current OpenGL context");
        return std::nullopt;
    }
    return describe_gpu(gl_string(GL_VENDOR), renderer, gl_string(GL_VERSION));
}

} // namespace rizu_linux
