#pragma once

// The kit's typography link, drawn by the active look: a box the caller
// fills with the link's text and gives an id and a click listener.

#include <cstdint>

#include <rizu/div.hpp>

namespace rizu {
class App;
}

namespace vovud_ui {

struct Link {
    // `size` 0 to 6 (0 keeps the surrounding text size); 7 means none given
    // and is read as 0.
    static rizu::Div create(std::uint8_t size, rizu::App& app);
};

} // namespace vovud_ui
