#pragma once

// The status mark of a message: nothing while it is ready or awaited, a
// check in the success colour when it succeeded, an alert circle in the
// danger colour when it failed. Rebuilt from the status every frame.

#include <cstdint>
#include <string_view>

#include <rizu/element.hpp>

namespace vovud_ui {

enum class AsyncStatus : std::uint8_t { Ready = 0, Awaiting = 1, Succeeded = 2, Errored = 3 };

// "Ready", "Awaiting", "Succeeded", "Errored".
std::string_view debug_name(AsyncStatus status);

struct AsyncStatusIcon {
    static constexpr const char* type_name =
        "vovud_ui::components::async_status_icon::async_status_icon::AsyncStatusIcon";

    AsyncStatus status = AsyncStatus::Ready;

    rizu::AnyElement into_any_element() &&;
};

} // namespace vovud_ui
