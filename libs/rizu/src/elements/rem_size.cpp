/*
 * Gives a child another rem size by pushing an override around each of its three phases. The child
 * is laid out first and then moved into the layout state, which is where prepaint and paint find
 * it.
 */
#include <rizu/elements/rem_size.hpp>

#include <cmath>

#include <rizu/window.hpp>

namespace rizu {

namespace {

// Pushes the override for one phase and pops it on the way out.
class RemSizeScope {
public:
    // A size that is NaN, infinite, zero or negative is not pushed, and the child keeps the
    // surrounding one. m_pushed remembers this so that the pop matches the push.
    RemSizeScope(Window& window, Pixels size)
        : m_paint(window.paint_context()), m_pushed(std::isfinite(size.value) && size.value > 0)
    {
        if (m_pushed)
            m_paint.push_rem_size(size);
    }
    // A copy would pop the same override twice.
    RemSizeScope(const RemSizeScope&) = delete;
    RemSizeScope& operator=(const RemSizeScope&) = delete;
    ~RemSizeScope()
    {
        if (m_pushed)
            m_paint.pop_rem_size();
    }

private:
    PaintContext& m_paint;
    bool m_pushed;
};

} // namespace

std::pair<LayoutId, AnyElement> WithRemSize::request_layout(const std::optional<UniqueElementId>&, Window& window,
                                                            App& app)
{
    RemSizeScope scope(window, m_rem_size);
    const LayoutId layout = m_child.request_layout(window, app);
    return {layout, std::move(m_child)};
}

std::monostate WithRemSize::prepaint(const std::optional<UniqueElementId>&, Bounds<Pixels>, AnyElement& child,
                                     Window& window, App& app)
{
    RemSizeScope scope(window, m_rem_size);
    (void)child.prepaint(window, app);
    return {};
}

void WithRemSize::paint(const std::optional<UniqueElementId>&, Bounds<Pixels>, AnyElement& child, std::monostate&,
                        Window& window, App& app)
{
    RemSizeScope scope(window, m_rem_size);
    child.paint(window, app);
}

} // namespace rizu
