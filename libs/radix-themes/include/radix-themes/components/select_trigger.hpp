#pragma once

// The radix-look select trigger: an unstyled button showing the caller's
// label, cut with an ellipsis when too long, followed by a chevron. It takes
// the radix button's base and focus looks and no hover or pressed look of its
// own. A popper root wraps it to open the list.

#include "kit-common/button.hpp"

namespace radix_themes {

class SelectTrigger : public kit_common::SelectTriggerBuilder<SelectTrigger> {
public:
    using SelectTriggerBuilder::SelectTriggerBuilder;

    rizu::AnyElement into_any_element() &&;
};

} // namespace radix_themes
