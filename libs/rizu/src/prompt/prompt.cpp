#include <rizu/prompt.hpp>

#include <xlog/log.hpp>

#include <rizu/paint_context.hpp>
#include <rizu/view.hpp>
#include <rizu/window.hpp>

namespace rizu {

namespace {

constexpr float panel_width = 360;
constexpr float button_height = 28;
constexpr float padding = 16;

Hsla level_accent(PromptLevel level)
{
    switch (level) {
    case PromptLevel::Warning: return Hsla{0.11f, 0.9f, 0.5f, 1};
    case PromptLevel::Critical: return Hsla{0.0f, 0.75f, 0.5f, 1};
    case PromptLevel::Info: break;
    }
    return Hsla{0.6f, 0.7f, 0.5f, 1};
}

// A centred panel with one button row per answer; each button gets a
// hitbox so pointer input can find it.
class PromptElement {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    PromptElement(PromptLevel level, std::size_t answers) : m_level(level), m_answers(answers) {}

    std::optional<ElementId> id() const { return std::nullopt; }
    std::pair<LayoutId, std::monostate> request_layout(const std::optional<UniqueElementId>&, Window& window, App&)
    {
        Style style;
        style.size = {Length(Pixels(panel_width)),
                      Length(Pixels(padding * 2 + 48 + static_cast<float>(m_answers) * (button_height + 8)))};
        return {window.request_layout(style, {}), {}};
    }
    std::monostate prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, std::monostate&,
                            Window& window, App&)
    {
        for (std::size_t i = 0; i < m_answers; ++i)
            window.insert_hitbox(button_bounds(bounds, i), HitboxBehavior::Normal);
        return {};
    }
    void paint(const std::optional<UniqueElementId>&, Bounds<Pixels> bounds, std::monostate&, std::monostate&,
               Window& window, App&)
    {
        auto& paint = window.paint_context();
        paint.paint_quad(fill_quad(bounds, Fill::solid(Hsla{0, 0, 0.98f, 1})));
        Bounds<Pixels> stripe{bounds.origin, {bounds.size.width, Pixels(4)}};
        paint.paint_quad(fill_quad(stripe, Fill::solid(level_accent(m_level))));
        for (std::size_t i = 0; i < m_answers; ++i)
            paint.paint_quad(fill_quad(button_bounds(bounds, i), Fill::solid(Hsla{0, 0, 0.9f, 1})));
    }

private:
    static Bounds<Pixels> button_bounds(Bounds<Pixels> panel, std::size_t index)
    {
        float top = panel.origin.y.value + padding + 48 + static_cast<float>(index) * (button_height + 8);
        return {{Pixels(panel.origin.x.value + padding), Pixels(top)},
                {Pixels(panel_width - padding * 2), Pixels(button_height)}};
    }

    PromptLevel m_level;
    std::size_t m_answers;
};

} // namespace

AnyElement FallbackPromptRenderer::render(Window& window, Context<FallbackPromptRenderer>&)
{
    window.set_focus_id(m_focus.id());
    return AnyElement::from(PromptElement(m_level, m_answers.size()));
}

void FallbackPromptRenderer::answer(std::size_t index, Context<FallbackPromptRenderer>& cx)
{
    cx.emit(PromptResponse{index});
}

oneshot::Receiver<std::size_t> prompt(Window& window, App& app, PromptLevel level, std::string_view message,
                                      std::optional<std::string_view> detail, std::span<const PromptAnswer> answers)
{
    auto [sender, receiver] = oneshot::channel<std::size_t>();
    auto renderer = app.new_entity<FallbackPromptRenderer>([&] {
        return FallbackPromptRenderer(level, std::string(message),
                                      detail ? std::optional<std::string>(*detail) : std::nullopt,
                                      {answers.begin(), answers.end()}, FocusHandle(app.focus_table()));
    });
    std::optional<FocusId> previous_focus = window.focused();
    struct Listener {
        WeakEntity<FallbackPromptRenderer> renderer;
        std::optional<oneshot::Sender<std::size_t>> sender;
        WindowHandle window;
        std::optional<FocusId> previous_focus;
    };
    auto state = std::make_shared<Listener>(
        Listener{renderer.downgrade(), std::move(sender), window.handle(), previous_focus});
    app.subscribe(renderer.entity_id(), type_id_of<PromptResponse>(),
                  [state](AnyValue& event, App& cx) {
                      if (event.type_id() != type_id_of<PromptResponse>())
                          xstd::panic("invalid event type");
                      if (!state->renderer.upgrade())
                          return false;
                      // Later answers find the sender gone and change nothing.
                      if (!state->sender)
                          return true;
                      auto sender = std::exchange(state->sender, std::nullopt);
                      sender->send(static_cast<const PromptResponse*>(event.get())->index);
                      auto restored = cx.update_window(state->window, [&](Window& w, App&) {
                          w.set_prompt(std::nullopt);
                          if (state->previous_focus)
                              w.focus(*state->previous_focus);
                      });
                      (void)restored; // a closed window has no focus to give back
                      return true;
                  })
        .detach();
    window.focus(app.read(renderer).focus_handle().id());
    window.set_prompt(AnyView::from(renderer));
    return std::move(receiver);
}

} // namespace rizu
