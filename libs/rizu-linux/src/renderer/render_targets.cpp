/*
 * Creates, grows and deletes the textures and framebuffers that RenderTargets names, and shifts
 * frame pixels through a spare texture. create_targets() makes the frame target; each ensure
 * function returns at once when its target still fits, and otherwise deletes it, makes a new one
 * and checks it. A failed build is deleted again, leaving zero names, so the next call retries.
 * After a rebuild the ensure functions bind the frame's framebuffer again, since making targets
 * changes the binding.
 */
#include "renderer/render_targets.hpp"

#include <epoxy/gl.h>

#include "renderer/gl_try.hpp"

#include <algorithm>
#include <initializer_list>

namespace rizu_linux {

// No pixels are uploaded, so the contents are undefined until something is drawn or blitted into
// the texture.
GLuint make_texture(GLint internal_format, std::uint32_t w, std::uint32_t h)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps. Capping the levels at 0 makes the texture
    // complete with its single level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return t;
}

// The framebuffer does not own the texture: deleting one leaves the other, which is why the delete
// functions handle both.
GLuint framebuffer_for(GLuint texture)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return fbo;
}

namespace {

// Leaves the last framebuffer it looked at bound. The final check_gl() catches errors from the
// allocations themselves, so callers clear older errors before they start.
xstd::Result<void> check_complete(std::initializer_list<GLuint> fbos, std::uint32_t width, std::uint32_t height)
{
    for (GLuint fbo : fbos) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return xstd::errf("framebuffer of {}x{} is incomplete", width, height);
    }
    return check_gl("creating render targets");
}

// GL ignores the name 0 in deletes, so this also works on targets never made or only partly made.
// Zeroing the names and sizes makes the next ensure_path_targets() build anew.
void delete_path_targets(RenderTargets& t)
{
    glDeleteFramebuffers(1, &t.msaa_fbo);
    glDeleteTextures(1, &t.msaa_texture);
    t.msaa_fbo = t.msaa_texture = 0;
    t.msaa_samples = 0;
    t.path_width = t.path_height = 0;
}

void delete_move_target(RenderTargets& t)
{
    glDeleteFramebuffers(1, &t.move_fbo);
    glDeleteTextures(1, &t.move_texture);
    t.move_fbo = t.move_texture = 0;
    t.move_width = t.move_height = 0;
}

// A target as large as the largest move at least, grown as needed: a
// column's height, not the frame's.
xstd::Result<void> ensure_move_target(RenderTargets& t, std::uint32_t width, std::uint32_t height)
{
    if (t.move_fbo != 0 && t.move_width >= width && t.move_height >= height)
        return {};
    // Each side keeps the larger of the old and the wanted size. Holding 300×200 and asked for
    // 100×500, the target becomes 300×500, so moves of alternating shapes do not rebuild it each
    // time.
    const std::uint32_t w = std::max(t.move_width, width), h = std::max(t.move_height, height);
    delete_move_target(t);
    clear_gl_errors();
    t.move_texture = make_texture(GL_RGBA8, w, h);
    t.move_fbo = framebuffer_for(t.move_texture);
    t.move_width = w;
    t.move_height = h;
    auto complete = check_complete({t.move_fbo}, w, h);
    if (!complete)
        delete_move_target(t);
    glBindFramebuffer(GL_FRAMEBUFFER, t.frame_fbo);
    return complete;
}

} // namespace

void delete_glass_targets(RenderTargets& t)
{
    GLuint fbos[] = {t.blur_h_fbo, t.blur_fbo};
    glDeleteFramebuffers(2, fbos);
    GLuint textures[] = {t.blur_h_texture, t.blur_texture};
    glDeleteTextures(2, textures);
    t.blur_h_fbo = t.blur_fbo = t.blur_h_texture = t.blur_texture = 0;
    t.glass_width = t.glass_height = t.blur_width = t.blur_height = 0;
}

// Resets the whole struct, the frame's width and height included, so nothing keeps a deleted name.
void delete_targets(RenderTargets& t)
{
    delete_path_targets(t);
    delete_glass_targets(t);
    delete_move_target(t);
    glDeleteFramebuffers(1, &t.frame_fbo);
    glDeleteTextures(1, &t.frame_texture);
    t = {};
}

xstd::Result<RenderTargets> create_targets(std::uint32_t width, std::uint32_t height)
{
    clear_gl_errors();
    RenderTargets t;
    t.width = width;
    t.height = height;
    t.frame_texture = make_texture(GL_RGBA8, width, height);
    t.frame_fbo = framebuffer_for(t.frame_texture);
    if (auto r = check_complete({t.frame_fbo}, width, height); !r) {
        delete_targets(t);
        return std::unexpected(std::move(r.error()));
    }
    return t;
}

xstd::Result<void> ensure_path_targets(RenderTargets& t, std::uint32_t width, std::uint32_t height)
{
    if (t.msaa_fbo != 0 && t.path_width >= width && t.path_height >= height)
        return {};
    // Grown in steps, so that a path growing a pixel at a time (a selection
    // dragged) does not make them again each frame.
    auto step = [](std::uint32_t v) { return (v + 127u) / 128u * 128u; };
    // A side never shrinks here. A width of 130 becomes 257 / 128 * 128 = 256, while 128 stays
    // 128; if 384 is already held, 384 is kept.
    std::uint32_t w = std::max(t.path_width, step(width));
    std::uint32_t h = std::max(t.path_height, step(height));
    delete_path_targets(t);
    clear_gl_errors();
    glGenTextures(1, &t.msaa_texture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, t.msaa_texture);
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                            GL_TRUE);
    // The driver may keep more samples than asked for: the copy reads all.
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &t.msaa_samples);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glGenFramebuffers(1, &t.msaa_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, t.msaa_texture, 0);
    t.path_width = w;
    t.path_height = h;
    auto complete = check_complete({t.msaa_fbo}, w, h);
    if (!complete)
        delete_path_targets(t);
    glBindFramebuffer(GL_FRAMEBUFFER, t.frame_fbo);
    return complete;
}

xstd::Result<void> ensure_glass_targets(RenderTargets& t)
{
    // The size must match exactly, so a smaller frame rebuilds these too, unlike the path target.
    if (t.blur_fbo != 0 && t.glass_width == t.width && t.glass_height == t.height)
        return {};
    delete_glass_targets(t);
    clear_gl_errors();
    t.glass_width = t.width;
    t.glass_height = t.height;
    // Integer division rounds down: 1922 gives 480. A side under 4 would give 0, which cannot form
    // a complete framebuffer, hence the minimum of 1.
    t.blur_width = std::max(t.width / 4, 1u);
    t.blur_height = std::max(t.height / 4, 1u);
    t.blur_h_texture = make_texture(GL_RGBA8, t.blur_width, t.blur_height);
    t.blur_h_fbo = framebuffer_for(t.blur_h_texture);
    t.blur_texture = make_texture(GL_RGBA8, t.blur_width, t.blur_height);
    t.blur_fbo = framebuffer_for(t.blur_texture);
    // The size passed on for the error text is the frame's, not that of the blur textures.
    auto complete = check_complete({t.blur_h_fbo, t.blur_fbo}, t.width, t.height);
    if (!complete)
        delete_glass_targets(t);
    glBindFramebuffer(GL_FRAMEBUFFER, t.frame_fbo);
    return complete;
}

// The order of the moves does not matter for those from SceneDamage: its regions do not touch, so
// no move reads pixels another has written. Blits obey the scissor test, so a scissor left enabled
// would cut the pixels moved.
xstd::Result<void> move_pixels(RenderTargets& t, const std::vector<DamageMove>& moves)
{
    // Width and height are maximised separately and may come from different moves; one target then
    // serves them all in turn.
    std::uint32_t w = 0, h = 0;
    for (const DamageMove& m : moves) {
        w = std::max(w, static_cast<std::uint32_t>(m.to.x1 - m.to.x0));
        h = std::max(h, static_cast<std::uint32_t>(m.to.y1 - m.to.y0));
    }
    GL_TRY(ensure_move_target(t, w, h));
    for (const DamageMove& m : moves) {
        const DamageRect& to = m.to;
        const GLint mw = to.x1 - to.x0, mh = to.y1 - to.y0;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.frame_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.move_fbo);
        // `to` is the destination, so the source lies dy rows back. For rows 100 to 180 and dy =
        // -20, rows 120 to 200 are read into target rows 0 to 80, then written to 100 to 180.
        // Source and destination overlap there, which is why the pixels take the detour.
        glBlitFramebuffer(to.x0, to.y0 - m.dy, to.x1, to.y1 - m.dy, 0, 0, mw, mh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.move_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.frame_fbo);
        glBlitFramebuffer(0, 0, mw, mh, to.x0, to.y0, to.x1, to.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // The loop leaves different framebuffers bound for reading and drawing; this binds the frame
    // for both.
    glBindFramebuffer(GL_FRAMEBUFFER, t.frame_fbo);
    return check_gl("moving the frame's pixels");
}

} // namespace rizu_linux
