#include <rizu/window.hpp>

#include <rizu/app.hpp>

namespace rizu {

DispatchEventResult Window::dispatch_event(PlatformInput event, App& app)
{
    (void)event;
    (void)app;
    return {m_propagate, m_default_prevented};
}

} // namespace rizu
