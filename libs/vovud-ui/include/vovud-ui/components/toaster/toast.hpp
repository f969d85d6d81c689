#pragma once

// The kit's toast: a short notice that callers create, fill and push onto a
// window's `Toaster`. One `ToastState` is shared by the kit toast and its
// two looks; the toaster draws the look in force. A toast without a timeout
// stays until its close control (or any holder of its renderer) dismisses
// it; with one, the toaster dismisses it when the time is up.
//
//     toaster.update(app, [&](Toaster& t, Context<Toaster>& cx) {
//         Entity<Toast> toast = Toast::create(cx.app);
//         toast.update(cx.app, [](Toast& t, auto&) { t.set_text("Saved"); });
//         t.add(toast, cx);
//     });

#include <cstddef>
#include <functional>
#include <memory>

#include <rizu/app.hpp>
#include <rizu/shared_string.hpp>

#include "headless/components/toaster/toaster.hpp"

namespace radix_themes {
class Toast;
}
namespace brisel_ui {
class Toast;
}

namespace vovud_ui {

class Toast {
public:
    static constexpr const char* type_name = "vovud_ui::components::toaster::toast::toast::Toast";

    // A random version-4 id, a new renderer, no timeout, no content.
    static rizu::Entity<Toast> create(rizu::App& app);

    // state
    const headless::SharedToastState& toast_state() const { return m_state; }
    headless::ToastState& state() { return *m_state; }
    // No timeout: the toast shows its close control and stays until closed.
    Toast& persistent();
    // The content: one text, clamped to three lines.
    Toast& set_text(rizu::SharedString text);
    // The text given to `set_text`, empty when the content is another element.
    const rizu::SharedString& text() const { return m_text; }
    // The same notice once more: a count before the text says how often.
    Toast& repeat();
    // How often the notice was given, 1 at first.
    std::size_t count() const { return m_count; }
    // Shown and not closing.
    bool is_visible() const;
    // Added to the root before anything else; the last added runs first.
    Toast& root_builder(headless::ToastState::Transformer builder);

    rizu::AnyElement render(rizu::Window& window, rizu::Context<Toast>& cx);

    Toast(headless::SharedToastState state, rizu::Entity<radix_themes::Toast> radix,
          rizu::Entity<brisel_ui::Toast> brisel)
        : m_state(std::move(state)), m_radix(std::move(radix)), m_brisel(std::move(brisel))
    {
    }

private:
    headless::SharedToastState m_state;
    rizu::Entity<radix_themes::Toast> m_radix;
    rizu::Entity<brisel_ui::Toast> m_brisel;
    rizu::SharedString m_text;
    std::size_t m_count = 1;
};

// The window's stack of kit toasts: the five most recently pushed show,
// unless the toaster is told otherwise.
using Toaster = headless::Toaster<Toast>;

// Dismisses the toast: its exit plays, then the toaster forgets it.
void dismiss_toast(const Toast& toast, rizu::App& app);

} // namespace vovud_ui
