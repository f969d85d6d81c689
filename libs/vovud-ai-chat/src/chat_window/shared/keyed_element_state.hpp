#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "rizu/window.hpp"

namespace vovud_ai_chat::ai_chat_window::xcomponents {

// The value kept in window element state under the current element-id path
// and the child name `key`, made by `make()` on the first frame it is asked
// for. Values are handles (entities, shared records), copied out each frame.
template <typename S, typename Make>
S keyed_element_state(rizu::Window& window, std::string_view key, Make&& make)
{
    return window.with_element_id(rizu::ElementId(key), [&] {
        return window.with_element_state<S>(window.unique_element_id(),
                                            [&](std::optional<S> previous, rizu::Window&) {
                                                S value = previous ? std::move(*previous) : make();
                                                return std::pair(value, value);
                                            });
    });
}

} // namespace vovud_ai_chat::ai_chat_window::xcomponents
