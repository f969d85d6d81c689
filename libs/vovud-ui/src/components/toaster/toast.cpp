/*
 * Builds a toast whose one shared state is drawn by either a radix or a brisel view. Both views
 * are made up front over the same state, so the text, icon and timeout set through the chained
 * setters hold for whichever look is active, and render only picks the view. Dismissal takes
 * another path: an event emitted on the state's renderer entity.
 */
#include "vovud-ui/components/toaster/toast.hpp"

#include <fmt/format.h>

#include <rizu/div.hpp>
#include <theme/theme.hpp>

#include "brisel-ui/components/overlays.hpp"
#include "radix-themes/components/toast.hpp"
#include "vovud-ui/components/look_element.hpp"
#include "xstd/uuid.hpp"

namespace vovud_ui {

namespace {

// The 16 bytes of a "8-4-4-4-12" lower-case UUID text.
rizu::Uuid uuid_bytes(std::string_view text)
{
    // Holds for 0-9 and a-f only: 'b' gives 98 - 97 + 10 = 11.
    auto nibble = [](char c) { return static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'a' + 10); };
    rizu::Uuid bytes{};
    std::size_t at = 0;
    // A byte uses up two digits, one skipped by the inner step and one by the loop, while a dash
    // skips one. "3f" gives 3 << 4 | 15 = 63.
    for (std::size_t i = 0; i + 1 < text.size() && at < bytes.size(); ++i) {
        if (text[i] == '-')
            continue;
        bytes[at++] = static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1]));
        ++i;
    }
    return bytes;
}

} // namespace

rizu::Entity<Toast> Toast::create(rizu::App& app)
{
    headless::SharedToastState state =
        headless::ToastState::create(rizu::ElementId(uuid_bytes(xstd::random_uuid_v4())), app);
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
    // Copied, because the closure below takes the parameter by move.
    m_text = text;
    m_state->message = std::make_shared<std::function<rizu::AnyElement(rizu::App&)>>(
        [text = std::move(text)](rizu::App&) { return rizu::into_any_element(text); });
    return *this;
}

Toast& Toast::repeat()
{
    // The icon closure holds the count by value, so each repeat must install a new closure to show
    // the new number.
    ++m_count;
    m_state->icon = std::make_shared<std::function<rizu::AnyElement(rizu::Window&, rizu::App&)>>(
        [count = m_count](rizu::Window&, rizu::App& app) {
            const theme::Theme& t = theme::Theme::global(app);
            const theme::ScalePair& muted = t.scale(theme::ColorVariant::Muted);
            return rizu::div()
                .flex_none()
                .px(rizu::DefiniteLength(rizu::rems(0.375f)))
                .rounded(rizu::AbsoluteLength(rizu::Pixels(9999)))
                .bg(muted.alpha.step(4))
                .text_color(muted.solid.step(11))
                .text_size(rizu::AbsoluteLength(rizu::rems(0.75f)))
                .child(rizu::SharedString(fmt::format("{}×", count)))
                .into_any_element();
        });
    return *this;
}

bool Toast::is_visible() const { return m_state->status == headless::ToastStatus::Visible; }

Toast& Toast::root_builder(headless::ToastState::Transformer builder)
{
    // The list is optional and made on first use; later builders go after earlier ones.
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
    // The status is not written here, only asked for through the event.
    app.emit(renderer.entity_id(), headless::ToastEvent{headless::ToastStatus::Awaiting});
}

} // namespace vovud_ui
