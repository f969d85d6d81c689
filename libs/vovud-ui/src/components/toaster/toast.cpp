#include "vovud-ui/components/toaster/toast.hpp"

#include <rizu/div.hpp>

#include "brisel-ui/components/overlays.hpp"
#include "radix-themes/components/toast.hpp"
#include "vovud-ui/components/look_element.hpp"
#include "xstd/uuid.hpp"

namespace vovud_ui {

rizu::Entity<Toast> Toast::create(rizu::App& app)
{
    headless::SharedToastState state = headless::ToastState::create(rizu::ElementId(xstd::random_uuid_v4()), app);
    auto radix = radix_themes::Toast::create(state, app);
    auto brisel = brisel_ui::Toast::create(state, app);
    return app.new_entity<Toast>([&] { return Toast(std::move(state), std::move(radix), std::move(brisel)); });
}

Toast& Toast::persistent()
{
    m_state->timeout.reset();
    return *this;
}

Toast& Toast::set_text(rizu::SharedString text)
{
    m_text = text;
    m_state->message = std::make_shared<std::function<rizu::AnyElement(rizu::App&)>>(
        [text = std::move(text)](rizu::App&) { return rizu::into_any_element(text); });
    return *this;
}

Toast& Toast::root_builder(headless::ToastState::Transformer builder)
{
    if (!m_state->transformers)
        m_state->transformers.emplace();
    m_state->transformers->push_back(std::move(builder));
    return *this;
}

rizu::AnyElement Toast::render(rizu::Window&, rizu::Context<Toast>& cx)
{
    // The style list holds the look's entry alone: the look drawn last
    // frame must not keep its entry under this one's.
    m_state->style.reset();
    if (active_look(cx.app) == Look::Brisel)
        return rizu::AnyView::from(m_brisel).into_any_element();
    return rizu::AnyView::from(m_radix).into_any_element();
}

void dismiss_toast(const Toast& toast, rizu::App& app)
{
    const rizu::Entity<headless::ToastElementRenderer> renderer = headless::defaultable(toast.toast_state()->renderer);
    app.emit(renderer.entity_id(), headless::ToastEvent{headless::ToastStatus::Awaiting});
}

} // namespace vovud_ui
