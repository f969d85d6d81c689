#pragma once

// The unstyled body of a modal dialog: a view opened by a popper root, laid
// over a dimming backdrop, centred by the shared anchor. It takes focus,
// answers `dialog_content::Cancel` in its key context "DialogContent" (and
// `text_input::Enter` from a single-line field with its primary press), and
// closes through the popper protocol: a dismiss sets `dismissing`, the
// dialog slides 2 rem down and fades out over 150 ms, then reports
// `DismissCompletedEvent` (again every frame until the root removes it).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/length.hpp>
#include <rizu/style.hpp>
#include <rizu/subscriber_set.hpp>

#include "headless/components/popper/popper_content.hpp"

namespace headless {

using ElementBuilder = std::shared_ptr<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>;

// Shared with the kit component that created the dialog.
struct DialogOptions {
    rizu::StyleFns style;
    std::optional<rizu::Pixels> center_px;
    rizu::DefiniteLength center_width = rizu::DefiniteLength(rizu::Pixels(0));
    ElementBuilder children;
    // 0 to 3; read by the kits only.
    std::uint8_t size = 2;
    PrimaryPress primary;
};

class DialogContent {
public:
    static rizu::Entity<DialogContent> create(std::shared_ptr<DialogOptions> options, SharedPopperContentState state,
                                              rizu::App& app);

    SharedPopperContentState popper_state() const { return m_state; }
    const std::shared_ptr<DialogOptions>& options() const { return m_options; }
    rizu::AnyElement render(rizu::Window& window, rizu::Context<DialogContent>& cx);

private:
    std::shared_ptr<DialogOptions> m_options;
    SharedPopperContentState m_state;
    rizu::Subscription m_subscription;
};

} // namespace headless
