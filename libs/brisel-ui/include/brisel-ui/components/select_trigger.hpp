#pragma once

// The brisel-look select trigger: an unstyled button showing the caller's
// label, cut with an ellipsis when too long, followed by a chevron. It takes
// the brisel button's base and focus looks and no hover or pressed look of its
// own. A popper root wraps it to open the list.

#include "kit-common/button.hpp"

namespace brisel_ui {

class SelectTrigger : public kit_common::SelectTriggerBuilder<SelectTrigger> {
public:
    using SelectTriggerBuilder::SelectTriggerBuilder;

    rizu::AnyElement into_any_element() &&;
};

} // namespace brisel_ui
