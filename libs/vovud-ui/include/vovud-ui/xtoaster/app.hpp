#pragma once

// The update notice: a persistent toast "Click to update to v…" whose body
// click runs `restart` (the program starts again into the installed
// version); its close control only dismisses it.

#include <functional>
#include <string_view>

#include <rizu/app_core.hpp>

#include "vovud-ui/components/toaster/toast.hpp"

namespace vovud_ui::xtoaster {

using RestartHook = std::function<void(rizu::App&)>;

// `version` in semantic-version form, such as "1.4.0-beta.1+7".
void toast_app_update(std::string_view version, const rizu::Entity<Toaster>& toaster, rizu::App& app,
                      RestartHook restart);

} // namespace vovud_ui::xtoaster
