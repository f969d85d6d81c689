/*
 * Asks a question in a window and hands the caller a receiver for the index of the chosen answer.
 * prompt() uses the window's own builder if it has one and otherwise the fallback view. There a
 * click calls answer(), which emits an event; the subscription made in fallback_prompt sends the
 * index, removes the prompt and restores the focus. The fallback's one sender is spent by the
 * first answer, so its receiver gets a single index.
 */
#include <rizu/prompt.hpp>

#include <xlog/log.hpp>

#include <rizu/div.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

namespace rizu {

AnyElement FallbackPromptRenderer::render(Window&, Context<FallbackPromptRenderer>& cx)
{
    auto row = [] { return div().w_full().flex().flex_row().justify_around(); };
    Div panel = div()
                    .cursor(CursorStyle::Arrow)
                    .track_focus(m_focus)
                    .w(rems(18))
                    .bg(Hsla::white())
                    .rounded(rems(0.5f))
                    .p(rems(0.75f))
                    .overflow_hidden()
                    .child(row().child(div().overflow_hidden().child(SharedString(m_message))));
    if (m_detail)
        std::move(panel).child(row().text_size(rems(0.875f)).mb(rems(0.5f)).child(div().child(SharedString(*m_detail))));
    // The click handlers belong to elements of this view, so they hold it weakly, and a click
    // after the view is gone does nothing.
    WeakEntity<FallbackPromptRenderer> weak = cx.weak_entity();
    for (std::size_t index = 0; index < m_answers.size(); ++index) {
        std::move(panel).child(div()
                                   .id(ElementId(static_cast<std::uint64_t>(index)))
                                   .flex()
                                   .flex_row()
                                   .justify_around()
                                   .border_1()
                                   .border_color(hsla(0, 0, 0.2f, 0.5f))
                                   .mt(rems(0.25f))
                                   .rounded(rems(0.125f))
                                   .cursor(CursorStyle::PointingHand)
                                   .text_size(rems(0.875f))
                                   .child(SharedString(m_answers[index].label))
                                   .on_click([weak, index](const ClickEvent&, Window& window, App& app) {
                                       std::optional<Entity<FallbackPromptRenderer>> view = weak.upgrade();
                                       if (!view)
                                           return;
                                       app.update(*view, [&](FallbackPromptRenderer& prompt,
                                                             Context<FallbackPromptRenderer>& cx) {
                                           prompt.answer(index, cx);
                                       });
                                       window.stop_propagation();
                                   }));
    }
    // Column and backdrop cover the same area; the backdrop is added first below, so that the
    // panel lies over it.
    Div column = div()
                     .absolute()
                     .top(Pixels(0))
                     .left(Pixels(0))
                     .size_full()
                     .flex()
                     .flex_col()
                     .justify_around()
                     .child(row().child(std::move(panel)));
    Div backdrop = div().absolute().top(Pixels(0)).left(Pixels(0)).size_full().bg(hsla(0, 0, 0.5f, 0.6f));
    return div().size_full().child(std::move(backdrop)).child(std::move(column)).into_any_element();
}

// Only reports the choice; sending it and closing the prompt is up to the subscriber.
void FallbackPromptRenderer::answer(std::size_t index, Context<FallbackPromptRenderer>& cx)
{
    cx.emit(PromptAnswerEvent{index});
}

namespace {

// Draws the question as a FallbackPromptRenderer holding the focus, which the
// first answer gives back.
AnyView fallback_prompt(const PromptRequest& request, oneshot::Sender<std::size_t> sender, Window& window, App& app)
{
    // The request holds views of the caller's data, so message, detail and answers are copied into
    // the renderer, which outlives the call.
    auto renderer = app.new_entity<FallbackPromptRenderer>([&] {
        return FallbackPromptRenderer(request.level, std::string(request.message),
                                      request.detail ? std::optional<std::string>(*request.detail) : std::nullopt,
                                      {request.answers.begin(), request.answers.end()},
                                      FocusHandle(app.focus_table()));
    });
    // Read before the renderer takes the focus at the end, or it would name the prompt itself.
    std::optional<FocusId> previous_focus = window.focused();
    struct Listener {
        WeakEntity<FallbackPromptRenderer> renderer;
        std::optional<oneshot::Sender<std::size_t>> sender;
        WindowHandle window;
        std::optional<FocusId> previous_focus;
    };
    // Shared so that copies of the callback see one sender. The renderer is held weakly so that
    // the subscription does not keep it alive.
    auto state = std::make_shared<Listener>(
        Listener{renderer.downgrade(), std::move(sender), window.handle(), previous_focus});
    app.subscribe(renderer.entity_id(), type_id_of<PromptAnswerEvent>(),
                  [state](AnyValue& event, App& cx) {
                      if (event.type_id() != type_id_of<PromptAnswerEvent>())
                          xstd::panic("invalid event type");
                      if (!state->renderer.upgrade())
                          return false;
                      // Later answers find the sender gone and change nothing.
                      if (!state->sender)
                          return true;
                      // The exchange leaves the optional empty, whereas a plain move would leave
                      // it engaged and the check above would pass again.
                      auto sender = std::exchange(state->sender, std::nullopt);
                      sender->send(static_cast<const PromptAnswerEvent*>(event.get())->index);
                      auto restored = cx.update_window(state->window, [&](Window& w, App&) {
                          w.set_prompt(std::nullopt);
                          // With nothing focused before, there is no focus to restore and none is
                          // set.
                          if (state->previous_focus)
                              w.focus(*state->previous_focus);
                      });
                      (void)restored; // a closed window has no focus to give back
                      return true;
                  })
        .detach();
    window.focus(app.read(renderer).focus_handle().id());
    return AnyView::from(renderer);
}

// Set while a window's own builder runs: prompting is not re-entrant.
thread_local bool t_building_prompt = false;

} // namespace

oneshot::Receiver<std::size_t> prompt(Window& window, App& app, PromptLevel level, std::string_view message,
                                      std::optional<std::string_view> detail, std::span<const PromptAnswer> answers)
{
    if (t_building_prompt)
        xstd::panic("a prompt was opened from inside a prompt builder");
    auto [sender, receiver] = oneshot::channel<std::size_t>();
    const PromptRequest request{level, message, detail, answers};
    // The builder is taken out of the window while it runs, since it gets the window as an
    // argument, and is put back afterwards for the next prompt.
    if (PromptBuilder builder = window.take_prompt_builder()) {
        t_building_prompt = true;
        AnyView view = builder(request, std::move(sender), window, app);
        t_building_prompt = false;
        window.set_prompt_builder(std::move(builder));
        window.set_prompt(std::move(view));
    } else {
        window.set_prompt(fallback_prompt(request, std::move(sender), window, app));
    }
    // The receiver is a structured binding, which a return does not move from by itself, so the
    // move is spelled out.
    return std::move(receiver);
}

} // namespace rizu
