#pragma once

// Turns one frame's `Scene` into pixels with OpenGL 3.3 core. Each window owns
// one renderer, created with the window and driven from the main thread with
// the window's GL context current. Every primitive kind has a program; each
// frame uploads every kind's records byte for byte into a texture buffer, then
// walks the scene's batches in draw order and draws each one as instanced
// quads. Paths go through a 4-sample intermediate target; glass samples a
// blurred copy of what was drawn before it.
//
// Frames are drawn into an offscreen framebuffer whose rows run top-down, so
// screen y, fragment y and read-back rows agree; the surface flips it once
// when presenting. The framebuffer keeps the last frame, and a new scene is
// drawn again only where it differs from the last one. Presenting never waits for vertical blank: a pacing thread
// (`VSyncProvider`) requests frames.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu/scene.hpp"
#include "rizu/window_options.hpp"
#include "xstd/error.hpp"

namespace rizu_linux {

// Where a renderer's frames go. A window surface binds its GL context and
// swaps; the headless surface of tests only binds its context.
// A rectangle of a frame in device pixels, rows top-down.
struct PresentRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};
// Pixels the window already shows, moved: each pixel of `to` takes what the
// window showed `dy` rows above it (below it when `dy` is negative).
struct PresentMove {
    PresentRect to;
    std::int32_t dy = 0;
};

class RenderSurface {
public:
    virtual ~RenderSurface() = default;

    virtual xstd::Result<void> make_current() = 0;
    // Shows a finished frame held in `framebuffer` with its top row first.
    virtual xstd::Result<void> present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) = 0;
    // Shows only `rects` of the frame where the window still shows the frame
    // presented before; a surface that cannot shows the whole frame.
    virtual xstd::Result<void> present_rects(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height,
                                             const std::vector<PresentRect>& rects)
    {
        (void)rects;
        return present(framebuffer, width, height);
    }
    // Moves what the window shows as `moves` say, in order, then shows
    // `rects` of the frame over it; a surface that cannot move the window's
    // own pixels shows the moves' places from the frame.
    virtual xstd::Result<void> present_moved(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height,
                                             const std::vector<PresentMove>& moves, std::vector<PresentRect> rects)
    {
        for (const PresentMove& m : moves)
            rects.push_back(m.to);
        return present_rects(framebuffer, width, height, rects);
    }
    // After a reported context loss: a fresh context, made current.
    virtual xstd::Result<void> recreate_context() { return make_current(); }
};

// For window surfaces: copies a top-down framebuffer into the default one,
// flipped, before the swap.
void blit_to_default_framebuffer(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height);

class GlRenderer {
public:
    // Creates the programs, buffers and targets at 1 × 1.
    static xstd::Result<std::unique_ptr<GlRenderer>> create(std::unique_ptr<RenderSurface> surface);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // drawing
    // Binds the renderer's context on this thread (atlas uploads need it too).
    xstd::Result<void> make_current();
    xstd::Result<void> draw(const rizu::Scene& scene);
    // Sizes in device pixels; zero is taken as one.
    xstd::Result<void> resize(std::uint32_t width, std::uint32_t height);
    // Asked between batches once a frame has drawn for a while, and between
    // the programs warmed before a window shows; answering true gives the
    // frame (or the warm-up) up unpresented (the window is closing).
    void set_interrupt(std::function<bool()> interrupt);
    // Keeps the programs it links in `dir` and loads them from there at later
    // starts, which spares the driver's shader compiler. False (and nothing
    // kept) for an empty folder or a driver that cannot hand programs out.
    // Before the first program links.
    bool set_program_cache_dir(const std::filesystem::path& dir);
    // Called at every frame request: draws are skipped from a recovery until then.
    void mark_drawable();
    // The window lost what it showed (an exposure): the next frame is shown
    // whole, not only where it changed.
    void present_whole_next();
    // The next frame draws the whole scene again, not only what changed since
    // the last one: what a frame costs when everything changed.
    void draw_whole_next();
    // Input just landed in `region` (device pixels, rows top-down): the next
    // frame draws and shows what changed there before the rest of its
    // damage, so that a keystroke shows without waiting for everything else
    // the frame carries. The frame ends the same.
    void show_first_next(PresentRect region);
    // Asked before a frame that follows no input is shown: true leaves it
    // drawn but unshown (a key waits, and showing would delay it), to be
    // shown with the next frame or by `show_unshown`. Asked while such a
    // frame is drawn too: true stops it part-way, and the next frame draws
    // the rest.
    void set_input_waiting(std::function<bool()> waiting);
    bool holds_unshown() const;
    // A frame was stopped part-way: nothing more shows until another frame
    // is drawn.
    bool owes_pixels() const;
    // Shows what drawn frames left unshown, unless a frame was stopped.
    xstd::Result<void> show_unshown();
    void set_background_appearance(rizu::WindowBackgroundAppearance appearance);
    // Links one program of those windows commonly draw that no frame has
    // used yet and draws it once off screen, so that the first frame needing
    // it does not wait for the compiler. For idle moments; false once they
    // are all ready. Programs rarely drawn are linked by their first frame.
    xstd::Result<bool> warm_next_program();
    // Links and draws once the programs nearly every first frame needs, for
    // a window that is not shown yet: it then shows its first frame sooner
    // and never a black one for long.
    xstd::Result<void> warm_first_frame_programs();

    // recovery
    // Whether GL reports that the context was reset since the last call.
    bool context_lost() const;
    // Rebuilds every GL object in a fresh context (up to five attempts) and
    // empties the atlas. Aborts when every attempt fails.
    xstd::Result<void> handle_device_lost();

    // queries
    std::shared_ptr<GlAtlas> sprite_atlas() const;
    std::uint32_t width() const;
    std::uint32_t height() const;
    // The offscreen framebuffer the last frame was drawn into.
    std::uint32_t framebuffer() const;
    // The last frame as RGBA rows, top row first.
    std::vector<std::uint8_t> read_pixels() const;
    // Frames drawn so far, unchanged ones included.
    std::uint64_t frames_drawn() const;
    // Frames whose scene differed from the one before, so that some pixels
    // were drawn again; an unchanged scene is not presented again (the
    // window shows it already) unless the window lost what it showed.
    std::uint64_t frames_rasterised() const;
    // Pixels the last frame drew again (only the rectangles where its scene
    // differed from the one before; all of them after a resize or a loss).
    std::int64_t last_damaged_pixels() const;
    // Batches the last frame drew, over all its rectangles.
    std::size_t last_batches_drawn() const;
    // Programs neither a frame nor a warm-up has linked yet.
    std::size_t unlinked_programs() const;
    // Programs the warm-ups link that are not linked yet.
    std::size_t programs_to_warm() const;
    // The capacity in records of the buffer of a pipeline ("quad_pipeline", ...).
    std::size_t buffer_capacity(std::string_view label) const;

    struct Impl;

private:
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace rizu_linux
