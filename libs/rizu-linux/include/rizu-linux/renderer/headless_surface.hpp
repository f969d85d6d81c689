#pragma once

// A render surface with no window: an OpenGL 3.3 core context on an EGL
// display of Mesa's surfaceless platform. Frames stay in the renderer's
// framebuffer, where tests and benchmarks read them back. No X server needed.

#include <memory>

#include "rizu-linux/renderer/gl_renderer.hpp"

namespace rizu_linux {

class HeadlessSurface final : public RenderSurface {
public:
    static xstd::Result<std::unique_ptr<HeadlessSurface>> create();
    ~HeadlessSurface() override;
    HeadlessSurface(const HeadlessSurface&) = delete;
    HeadlessSurface& operator=(const HeadlessSurface&) = delete;

    xstd::Result<void> make_current() override;
    xstd::Result<void> present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override;
    xstd::Result<void> recreate_context() override;

    struct Egl;

private:
    explicit HeadlessSurface(std::unique_ptr<Egl> egl);
    std::unique_ptr<Egl> m_egl;
};

} // namespace rizu_linux
