#pragma once

// Sets the X server's resources (the root window's RESOURCE_MANAGER) from a
// connection of the test's own, as xrdb would.

#include <optional>
#include <string>

namespace rizu_linux_test {

// The resources before the change; none when the root window had none.
std::optional<std::string> set_x_resources(const std::optional<std::string>& resources);

} // namespace rizu_linux_test
