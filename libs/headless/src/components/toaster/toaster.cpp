#include "headless/components/toaster/toaster.hpp"

#include <rizu/task.hpp>
#include <rizu/window.hpp>

#include "headless/components/popper/anchored_overlay.hpp"

namespace headless {

namespace toaster_impl {

// Laid out in place but prepainted and painted after the rest of the
// window, above it, in priority order.
class Deferred {
public:
    using RequestLayoutState = std::monostate;
    using PrepaintState = std::monostate;

    Deferred(rizu::AnyElement child, std::uint32_t priority) : m_child(std::move(child)), m_priority(priority) {}

    std::optional<rizu::ElementId> id() const { return std::nullopt; }
    std::pair<rizu::LayoutId, std::monostate> request_layout(const std::optional<rizu::UniqueElementId>&,
                                                             rizu::Window& window, rizu::App& app)
    {
        return {m_child->request_layout(window, app), {}};
    }
    std::monostate prepaint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
                            rizu::Window& window, rizu::App&)
    {
        rizu::AnyElement child = std::move(*m_child);
        m_child.reset();
        window.defer_draw(std::move(child), window.element_offset(), m_priority);
        return {};
    }
    void paint(const std::optional<rizu::UniqueElementId>&, rizu::Bounds<rizu::Pixels>, std::monostate&,
               std::monostate&, rizu::Window&, rizu::App&)
    {
    }

private:
    std::optional<rizu::AnyElement> m_child;
    std::uint32_t m_priority;
};

rizu::Task<void> toast_timer(rizu::AsyncApp async, rizu::EntityId renderer, std::string id,
                             rizu::Duration timeout)
{
    co_await async.background_executor().timer(timeout);
    XLOG_DEBUG(toaster_log_target, "dismiss, toast_id={}", id);
    (void)rizu::log_err(async.update([&](rizu::App& app) {
        app.emit(renderer, ToastEvent{ToastStatus::Awaiting});
    }));
}

} // namespace toaster_impl

void start_toast_timer(rizu::App& app, rizu::Entity<ToastElementRenderer> renderer, rizu::ElementId id,
                       rizu::Duration timeout)
{
    XLOG_DEBUG(toaster_log_target, "toast_timeout={}ms",
               std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count());
    // Runs to its end even when the toast is closed earlier: a second
    // `Awaiting` changes nothing.
    app.foreground_executor()
        .spawn(toaster_impl::toast_timer(app.to_async(), renderer.entity_id(), id.to_string(), timeout))
        .detach();
}

rizu::AnyElement toaster_element(std::vector<rizu::AnyView> toasts, ToasterPosition position, rizu::Window& window,
                                 float top_inset)
{
    rizu::Div inner;
    inner.style().display = rizu::Display::Flex;
    inner.style().flex_direction = rizu::FlexDirection::Column;
    inner.style().gap.width = rizu::DefiniteLength(rizu::rems(0.75f));
    inner.style().gap.height = rizu::DefiniteLength(rizu::rems(0.75f));
    for (rizu::AnyView& view : toasts)
        std::move(inner).child(std::move(view).into_any_element());

    rizu::Div outer;
    const rizu::DefiniteLength eight(rizu::Pixels(8));
    outer.style().padding = {rizu::DefiniteLength(rizu::Pixels(8 + top_inset)), eight, eight, eight};
    outer.style().size.width = rizu::Length(window.viewport_size().width);
    outer.style().size.height = rizu::Length(window.viewport_size().height);
    outer.style().display = rizu::Display::Flex;
    outer.style().flex_direction = rizu::FlexDirection::Column;
    using A = rizu::AlignItems;
    using J = rizu::AlignContent;
    constexpr struct {
        A items;
        J content;
    } places[] = {{A::Start, J::Start}, {A::Center, J::Start}, {A::End, J::Start},
                  {A::End, J::End},     {A::Center, J::End},   {A::Start, J::End}};
    const auto& place = places[static_cast<std::size_t>(position) % 6];
    outer.style().align_items = place.items;
    outer.style().justify_content = place.content;
    std::move(outer).child(std::move(inner).into_any_element());

    return AnchoredOverlay()
        .position({rizu::Pixels(0), rizu::Pixels(0)})
        .corner(Corner::TopLeft)
        .fit(AnchoredFit::snap())
        .position_space(AnchoredPositionSpace::WindowCoordinates)
        .child(rizu::AnyElement::from(toaster_impl::Deferred(std::move(outer).into_any_element(), 0)))
        .into_any_element();
}

} // namespace headless
