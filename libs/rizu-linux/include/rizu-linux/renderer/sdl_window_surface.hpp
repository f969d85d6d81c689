#pragma once

// The render surface of an SDL window: its own OpenGL 3.3 core context, made
// current before each frame; presenting copies the renderer's top-down
// framebuffer flipped into the window and swaps without waiting for vertical
// blank (the pacing thread paces). The window must have been created with
// SDL_WINDOW_OPENGL after `prepare_gl_attributes`.

#include <memory>

#include "rizu-linux/renderer/gl_renderer.hpp"

struct SDL_Window;

namespace rizu_linux {

class SdlWindowSurface final : public RenderSurface {
public:
    // Before creating windows: a 3.3 core context with robustness when offered.
    static void prepare_gl_attributes();
    static xstd::Result<std::unique_ptr<SdlWindowSurface>> create(SDL_Window* window);
    ~SdlWindowSurface() override;
    SdlWindowSurface(const SdlWindowSurface&) = delete;
    SdlWindowSurface& operator=(const SdlWindowSurface&) = delete;

    xstd::Result<void> make_current() override;
    xstd::Result<void> present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) override;
    xstd::Result<void> recreate_context() override;

private:
    SdlWindowSurface(SDL_Window* window, void* context) : m_window(window), m_context(context) {}

    SDL_Window* m_window;
    void* m_context;
};

} // namespace rizu_linux
