#pragma once

// A question asked inside a window with a fixed set of answers (the About
// box is one). The window draws the prompt over its content; while it is
// shown it holds the keyboard focus, and the first answer resolves the
// receiver, removes the prompt and gives the focus back.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rizu/app.hpp>
#include <rizu/element.hpp>
#include <rizu/focus.hpp>
#include <rizu/oneshot.hpp>
#include <rizu/platform.hpp>

namespace rizu {

// A question as a prompt builder receives it; it borrows the caller's texts
// for the call only.
struct PromptRequest {
    PromptLevel level = PromptLevel::Info;
    std::string_view message;
    std::optional<std::string_view> detail;
    std::span<const PromptAnswer> answers;
};

// Emitted by the prompt view: the position of the chosen answer, from 0.
struct PromptAnswerEvent {
    std::size_t index = 0;
};

// The prompt the framework draws itself: a dimmed backdrop over the window
// and a centred panel with the message, the detail and one button per
// answer, in order; clicking a button emits its answer.
class FallbackPromptRenderer {
public:
    FallbackPromptRenderer(PromptLevel level, std::string message, std::optional<std::string> detail,
                           std::vector<PromptAnswer> answers, FocusHandle focus)
        : m_level(level),
          m_message(std::move(message)),
          m_detail(std::move(detail)),
          m_answers(std::move(answers)),
          m_focus(std::move(focus))
    {
    }

    AnyElement render(Window& window, Context<FallbackPromptRenderer>& cx);
    // What a click on the answer's button does.
    void answer(std::size_t index, Context<FallbackPromptRenderer>& cx);

    PromptLevel level() const { return m_level; }
    const std::string& message() const { return m_message; }
    const std::optional<std::string>& detail() const { return m_detail; }
    const std::vector<PromptAnswer>& answers() const { return m_answers; }
    const FocusHandle& focus_handle() const { return m_focus; }

private:
    PromptLevel m_level;
    std::string m_message;
    std::optional<std::string> m_detail;
    std::vector<PromptAnswer> m_answers;
    FocusHandle m_focus;
};

// Shows a prompt in the window, replacing one already shown, through the
// window's own prompt builder when it has one (see Window::set_prompt_builder),
// else as a FallbackPromptRenderer. The receiver yields the index of the first
// answer; it ends without one when the prompt goes away unanswered. Opening a
// prompt from inside the window's builder stops the process.
oneshot::Receiver<std::size_t> prompt(Window& window, App& app, PromptLevel level, std::string_view message,
                                      std::optional<std::string_view> detail, std::span<const PromptAnswer> answers);

} // namespace rizu

template <>
struct xstd::TypeName<rizu::FallbackPromptRenderer> {
    static constexpr std::string_view value = "rizu::prompt::prompt_builder::FallbackPromptRenderer";
};
