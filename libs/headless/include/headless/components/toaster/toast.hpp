#pragma once

// A short notice in the window's toast stack. `ToastState` holds its options
// and status, shared by the unstyled `Toast` and the kit toast that made it;
// status changes travel as `ToastEvent`s emitted by the toast's zero-sized
// `ToastElementRenderer`. A toast drops 45 px into place while fading in;
// closing (its close button or the toaster's timer) sends `Awaiting`, it
// moves 45 px right while fading out, and 150 ms later sends `Dismissed`.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/div.hpp>
#include <rizu/runnable.hpp>
#include <rizu/subscriber_set.hpp>

#include "headless/components/dialog/dialog_content.hpp"

namespace headless {

enum class ToastStatus : std::uint8_t { Visible = 0, Awaiting = 1, Dismissed = 2 };

struct ToastEvent {
    ToastStatus status = ToastStatus::Visible;
};

struct ToastElementRenderer {};

struct ToastState {
    using Transformer = std::function<rizu::Div(rizu::Div)>;

    std::optional<std::vector<Transformer>> transformers;
    rizu::StyleFns style;
    // Built every frame, before the message.
    ElementBuilder icon;
    std::shared_ptr<std::function<rizu::AnyElement(rizu::App&)>> message;
    // Taken by the render that uses it: the kit sets it anew before each render.
    ElementBuilder close_icon;
    std::shared_ptr<std::function<rizu::Div(rizu::Div, rizu::App&)>> finish;
    // None: the toast stays until closed and shows its close button.
    std::optional<rizu::Duration> timeout;
    rizu::ElementId toast_id = rizu::ElementId(std::uint64_t{0});
    std::optional<rizu::Entity<ToastElementRenderer>> renderer;
    ToastStatus status = ToastStatus::Visible;

    // A state with a new renderer.
    static std::shared_ptr<ToastState> create(rizu::ElementId toast_id, rizu::App& app);
};

using SharedToastState = std::shared_ptr<ToastState>;

// The eased progress of the toast animation: the vertical part of the
// cubic Bézier (0.4, 0), (0.2, 1) taken at the raw progress.
float toast_easing(float t);

class Toast {
public:
    static rizu::Entity<Toast> create(SharedToastState state, rizu::App& app);

    const SharedToastState& state() const { return m_state; }
    // The animated toast box.
    rizu::AnyElement render(rizu::Window& window, rizu::Context<Toast>& cx);

private:
    SharedToastState m_state;
    rizu::Subscription m_subscription;
};

} // namespace headless
