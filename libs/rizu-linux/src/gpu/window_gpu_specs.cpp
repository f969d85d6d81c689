#include "gpu/gpu_specs.hpp"
#include "window/window_state.hpp"

namespace rizu_linux {

std::optional<rizu::GpuSpecs> LinuxWindow::gpu_specs() const
{
    // Not from inside a draw: the window's context is made current here.
    if (!m_state->renderer || !m_state->renderer->make_current())
        return std::nullopt;
    return current_gpu_specs();
}

} // namespace rizu_linux
