#pragma once

// Start-up of the kit, run once after the unstyled components' start-up:
// installs the kit's tooltip style as the application's tooltip style.

namespace rizu {
class App;
}

namespace vovud_ui {

void init(rizu::App& app);

} // namespace vovud_ui
