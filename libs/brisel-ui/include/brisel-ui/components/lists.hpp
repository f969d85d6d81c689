#pragma once

// The brisel-look select and menu lists: unstyled contents whose every
// frame gives the box, row container, separators and rows the look of the
// content's size, item look and colour variant. Highlighting, choosing,
// keys and dismissal stay the unstyled contents'. A popper root opens them
// like the unstyled ones.

#include "headless/components/menu/menu_content.hpp"
#include "headless/components/select/select_content.hpp"

namespace kit_common {
struct ListLook;
}

namespace brisel_ui {

const kit_common::ListLook& list_look();

// A new state and popper when none is given.
rizu::Entity<headless::SelectContent> select_content(rizu::App& app, headless::SharedSelectContentState state = {},
                                                     headless::SharedPopperContentState popper = {});
rizu::Entity<headless::MenuContent> menu_content(rizu::App& app, headless::SharedMenuContentState state = {},
                                                 headless::SharedPopperContentState popper = {});

} // namespace brisel_ui
