#pragma once

// The graphics adapter from the OpenGL strings of the current context.

#include <optional>
#include <string_view>

#include <rizu/platform.hpp>

namespace rizu_linux {

rizu::GpuSpecs describe_gpu(std::string_view vendor, std::string_view renderer, std::string_view version);
// None without a current context.
std::optional<rizu::GpuSpecs> current_gpu_specs();

} // namespace rizu_linux
