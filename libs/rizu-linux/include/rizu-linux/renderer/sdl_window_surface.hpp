#pragma once

// The render surface of an SDL window: its own OpenGL 3.3 core context, made
// current before each frame; presenting copies the renderer's top-down
// framebuffer flipped into the window and swaps without waiting for vertical
// blank (the pacing thread paces). Where GLX can copy part of the back buffer
// to the window, a frame that changed in a few places shows only those, and
// content that scrolled is moved by the X server within the window. The
// window must have been created with SDL_WINDOW_OPENGL after
// `prepare_gl_attributes`.

#include <memory>
#include <vector>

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
    xstd::Result<void> present_rects(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height,
                                     const std::vector<PresentRect>& rects) override;
    // The X server moves the window's pixels (a copy within the window);
    // only the rectangles, and what the copy could not read (a part of the
    // window hidden by another), are read back and put.
    xstd::Result<void> present_moved(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height,
                                     const std::vector<PresentMove>& moves, std::vector<PresentRect> rects) override;
    xstd::Result<void> recreate_context() override;

private:
    SdlWindowSurface(SDL_Window* window, void* context);
    // Puts a few changed pixels straight on the window; false where it can't.
    bool put_small_rects(std::uint32_t framebuffer, const std::vector<PresentRect>& rects);
    // Whether pixels can be put on the window straight (its visual is one
    // whose words the frame's BGRA bytes are); sets up the GC once.
    bool can_put();
    // Reads `rects` of the frame back and puts them on the window.
    bool put_rects(std::uint32_t framebuffer, const std::vector<PresentRect>& rects);

    SDL_Window* m_window;
    void* m_context;
    // glXCopySubBufferMESA when the window's GLX offers it, else null.
    void (*m_copy_sub_buffer)(void* display, unsigned long drawable, int x, int y, int width, int height) = nullptr;
    void* m_display = nullptr;
    unsigned long m_drawable = 0;
    // A swap leaves the back buffer undefined; copying a part out keeps it,
    // so the next partial present blits only its own rectangles.
    bool m_back_holds_frame = false;
    // Rectangles put on the window straight since, which the back buffer
    // still lacks: the next partial present blits them too.
    std::vector<PresentRect> m_back_missing;
    // For putting pixels on the window: its visual (a 24-bit true-colour
    // one, else none), looked up at the first small present, and a GC.
    bool m_put_checked = false;
    void* m_put_visual = nullptr;
    void* m_put_gc = nullptr;
    std::vector<std::uint32_t> m_put_pixels;
};

} // namespace rizu_linux
