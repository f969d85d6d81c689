#include "rizu-linux/renderer/gl_renderer.hpp"

#include <epoxy/gl.h>

#include "renderer/gl_try.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <tuple>
#include <thread>

#include <fmt/format.h>

#include "renderer/gpu_records.hpp"
#include "renderer/program_cache.hpp"
#include "renderer/scene_damage.hpp"
#include "renderer/shaders.hpp"
#include "rizu-linux/font_rendering_params.hpp"
#include "rizu/frame_timing.hpp"
#include "xlog/log.hpp"
#include "xstd/panic.hpp"

namespace rizu_linux {

namespace {

constexpr std::string_view kTarget = "rizu_linux::renderer";
constexpr GLuint kTextureUnit = 0;
constexpr GLuint kRecordsUnit = 1;
constexpr GLuint kGlobalsBinding = 0;
// How long a frame draws before it looks for a close between batches.
constexpr std::chrono::milliseconds kInterruptCheck{30};
// How often a frame drawn while no key is being answered looks for one queued.
constexpr std::chrono::microseconds kKeyCheck{250};
// How far past the region input landed in a rectangle shown ahead of the
// rest may reach: a glyph's overhang, a caret at the edge.
constexpr std::int32_t kFirstMargin = 8;
// Past this many rectangles left unshown, the whole frame is shown.
constexpr std::size_t kUnshownLimit = 64;

enum class Blend { Standard, PathCoverage, PathComposite, DualSource };

struct Program {
    GLuint id = 0;
    GLint u_first = -1;
    GLint u_atlas_size = -1;
    GLint u_path_offset = -1;
    GLint u_samples = -1;
};

// A software rasteriser runs every branch of a shader, so quads are drawn by
// the smallest program that shades them: solid fill without outline, solid
// fill with a solid border or rounded corners, or anything. Other kinds have
// only the full program.
enum QuadVariant : std::uint8_t { SolidQuad = 0, PlainOutlineQuad = 1, FullQuad = 2 };
// Shadows of circular corners skip the superellipse distance.
enum ShadowVariant : std::uint8_t { PlainCornerShadow = 0, FullShadow = 2 };
constexpr std::uint8_t kFullVariant = 2;
// The most pixels of quads that one draw shades with a larger program than
// they need, so as to save a draw call.
constexpr float kMergedArea = 16384;

// Whether a batch tests the rounded content mask per pixel; the unmasked
// programs are only used when no primitive of the batch has a rounded mask.
enum MaskTest : std::uint8_t { Unmasked = 0, Masked = 1 };

struct Pipeline {
    const char* label = "";
    std::size_t stride = 0;
    // Records the buffer holds, or will hold when first made.
    std::size_t buffer_size = 0;
    Blend blend = Blend::Standard;
    bool clips = true;
    GLuint buffer = 0;
    GLuint buffer_texture = 0;
    // Linked on first use, by variant (QuadVariant or ShadowVariant) and mask test.
    std::array<std::array<Program, 2>, 3> programs{};
};

// A run of quads of one draw order, grouped by variant: [bounds[v],
// bounds[v + 1]) holds variant v. Quads of one order never overlap, so the
// groups may be drawn in any order.
struct QuadRun {
    std::array<std::uint32_t, 4> bounds{};
};

QuadVariant variant_of(const rizu::Quad& q)
{
    auto zero = [](const auto& e) { return e.value == 0; };
    bool plain_fill = q.fill.fill_type == rizu::Fill::Solid || q.fill.fill_type > rizu::Fill::Checkerboard;
    if (!plain_fill)
        return FullQuad;
    bool no_outline = zero(q.corner_radii.top_left) && zero(q.corner_radii.top_right) &&
                      zero(q.corner_radii.bottom_right) && zero(q.corner_radii.bottom_left) &&
                      zero(q.border_widths.top) && zero(q.border_widths.right) && zero(q.border_widths.bottom) &&
                      zero(q.border_widths.left);
    if (no_outline)
        return SolidQuad;
    return q.border_style == 1 ? FullQuad : PlainOutlineQuad;
}

// The per-kind pipelines in creation order.
enum PipelineIndex : std::size_t {
    ShadowPipeline,
    QuadPipeline,
    GlassPipeline,
    PathRasterizationPipeline,
    PathSpritePipeline,
    UnderlinePipeline,
    MonochromePipeline,
    SubpixelPipeline,
    PolychromePipeline,
    PipelineCount,
};

struct PipelineDesc {
    const char* label;
    std::size_t stride;
    std::size_t initial;
    Blend blend;
    bool clips;
    // Whether the programs pass the content mask to the fragment stage (and
    // so have an unmasked form).
    bool mask_variants;
    shaders::ProgramSource (*source)();
};

const std::array<PipelineDesc, PipelineCount> kPipelines = {{
    {"shadow_pipeline", 180, 4, Blend::Standard, true, true, shaders::shadow},
    {"quad_pipeline", 560, 64, Blend::Standard, true, true, [] { return shaders::quad(); }},
    {"glass_pipeline", 208, 16, Blend::Standard, false, false, shaders::glass},
    {"path_rasterization_pipeline", 436, 32, Blend::PathCoverage, true, false, shaders::path_rasterization},
    {"path_sprite_pipeline", 16, 4, Blend::PathComposite, false, false, shaders::path_sprite},
    {"underline_pipeline", 100, 4, Blend::Standard, true, false, shaders::underline},
    {"monochrome_sprite_pipeline", 148, 512, Blend::Standard, true, true, shaders::monochrome_sprite},
    {"subpixel_sprite_pipeline", 148, 512, Blend::DualSource, true, true, shaders::subpixel_sprite},
    {"polychrome_sprite_pipeline", 164, 16, Blend::Standard, true, true, shaders::polychrome_sprite},
}};

// The shader treats a mask as rounded unless every radius is at most zero.
bool rounded(const rizu::ScaledMask& m)
{
    const auto& r = m.corner_radii;
    return !(r.top_left.value <= 0 && r.top_right.value <= 0 && r.bottom_right.value <= 0 &&
             r.bottom_left.value <= 0);
}

template <typename T>
MaskTest mask_test_of(std::span<const T> items, std::uint32_t start, std::uint32_t end)
{
    for (std::uint32_t i = start; i < end; ++i)
        if (rounded(items[i].content_mask))
            return Masked;
    return Unmasked;
}

// The size-dependent targets of one window. Only the frame is made with the
// window; the path and glass targets are made by the first frame that draws
// paths or glass, since most frames draw neither. The path target is kept
// while the part of the frame a batch of paths covers fits it (paths are
// read back by pixel position); the glass targets, whose blur samples by
// normalised coordinates, always match the frame.
struct Targets {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t path_width = 0;
    std::uint32_t path_height = 0;
    std::uint32_t glass_width = 0;
    std::uint32_t glass_height = 0;
    std::uint32_t blur_width = 0;
    std::uint32_t blur_height = 0;
    GLuint frame_texture = 0, frame_fbo = 0;
    // Paths are rasterised with four samples a pixel, read by the copy
    // into the frame.
    GLuint msaa_texture = 0, msaa_fbo = 0;
    GLint msaa_samples = 0;
    GLuint blur_h_texture = 0, blur_h_fbo = 0;
    GLuint blur_texture = 0, blur_fbo = 0;
    // Where moved pixels pass: a blit within one texture may not overlap.
    std::uint32_t move_width = 0;
    std::uint32_t move_height = 0;
    GLuint move_texture = 0, move_fbo = 0;
};

void clear_gl_errors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

xstd::Result<void> check_gl(std::string_view what)
{
    GLenum e = glGetError();
    if (e == GL_NO_ERROR)
        return {};
    clear_gl_errors();
    return xstd::errf("{} failed with GL error 0x{:x}", what, e);
}

// The info log of a shader or program.
template <typename Get>
std::string info_log(GLuint object, Get get)
{
    std::string log(4096, '\0');
    GLsizei len = 0;
    get(object, static_cast<GLsizei>(log.size()), &len, log.data());
    log.resize(static_cast<std::size_t>(len));
    return log;
}

xstd::Result<GLuint> compile(GLenum stage, const std::string& source, std::string_view label)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::string log = info_log(shader, glGetShaderInfoLog);
        glDeleteShader(shader);
        return xstd::errf("compiling the {} shader of {}: {}", stage == GL_VERTEX_SHADER ? "vertex" : "fragment",
                          label, log);
    }
    return shader;
}

// Sets what a program's uniforms start from: the units of its textures and
// the binding of its global parameters. Also for a program loaded from a
// binary, whose uniforms start from their defaults again.
void bind_program_slots(GLuint program)
{
    glUseProgram(program);
    if (GLint u = glGetUniformLocation(program, "u_records"); u >= 0)
        glUniform1i(u, kRecordsUnit);
    if (GLint u = glGetUniformLocation(program, "u_texture"); u >= 0)
        glUniform1i(u, kTextureUnit);
    if (GLint u = glGetUniformLocation(program, "u_source"); u >= 0)
        glUniform1i(u, kTextureUnit);
    if (GLuint block = glGetUniformBlockIndex(program, "GlobalParams"); block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, kGlobalsBinding);
}

// Linked programs kept between starts, for a driver that can hand them out.
struct ProgramStore {
    ProgramCache cache;
    // Vendor, renderer and version: a binary of another driver is not offered.
    std::string driver;
};

// The stored program for `key`, or 0 when none is stored or the driver
// refuses it (made by another version, damaged).
GLuint load_program(const ProgramStore& store, const std::string& key)
{
    std::optional<ProgramBinary> binary = store.cache.load(key);
    if (!binary)
        return 0;
    clear_gl_errors();
    GLuint program = glCreateProgram();
    glProgramBinary(program, binary->format, binary->bytes.data(), static_cast<GLsizei>(binary->bytes.size()));
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok || glGetError() != GL_NO_ERROR) {
        XLOG_DEBUG(kTarget, "stored GL program {} refused, compiling it", store.cache.path_of(key).string());
        glDeleteProgram(program);
        clear_gl_errors();
        return 0;
    }
    return program;
}

// Keeps `program` for the next start. A failure costs only that start's compile.
void store_program(const ProgramStore& store, const std::string& key, GLuint program)
{
    clear_gl_errors();
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || static_cast<std::size_t>(length) > ProgramCache::max_binary_bytes) {
        clear_gl_errors();
        return;
    }
    ProgramBinary binary;
    binary.bytes.resize(static_cast<std::size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, binary.bytes.data());
    if (glGetError() != GL_NO_ERROR || written <= 0) {
        clear_gl_errors();
        return;
    }
    binary.bytes.resize(static_cast<std::size_t>(written));
    binary.format = format;
    if (auto stored = store.cache.store(key, binary); !stored)
        XLOG_WARN(kTarget, "keeping a GL program: {}", stored.error().to_string());
}

xstd::Result<GLuint> link_program(const shaders::ProgramSource& source, std::string_view label,
                                  const ProgramStore* store = nullptr)
{
    std::string key;
    if (store) {
        key = ProgramCache::key(store->driver, source.vertex, source.fragment);
        if (GLuint program = load_program(*store, key); program != 0) {
            bind_program_slots(program);
            return program;
        }
    }
    GLuint vs = XSTD_TRY(compile(GL_VERTEX_SHADER, source.vertex, label));
    auto fs = compile(GL_FRAGMENT_SHADER, source.fragment, label);
    if (!fs) {
        glDeleteShader(vs);
        return std::unexpected(std::move(fs.error()));
    }
    GLuint program = glCreateProgram();
    if (store)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(program, vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = info_log(program, glGetProgramInfoLog);
        glDeleteProgram(program);
        return xstd::errf("linking {}: {}", label, log);
    }
    if (store)
        store_program(*store, key, program);
    bind_program_slots(program);
    return program;
}

// `count` instances of the vertex shaders' six-vertex quads.
void draw_quads(std::size_t count)
{
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count * 6));
}

void apply_blend(Blend blend)
{
    glEnable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (blend) {
    case Blend::Standard:
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case Blend::PathCoverage:
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::PathComposite:
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case Blend::DualSource:
        glBlendFuncSeparate(GL_SRC1_COLOR, GL_ONE_MINUS_SRC1_COLOR, GL_ONE, GL_ZERO);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        break;
    }
}

GLuint make_texture(GLint internal_format, std::uint32_t w, std::uint32_t h)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return t;
}

GLuint framebuffer_for(GLuint texture)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return fbo;
}

xstd::Result<void> check_complete(std::initializer_list<GLuint> fbos, std::uint32_t width, std::uint32_t height)
{
    for (GLuint fbo : fbos) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return xstd::errf("framebuffer of {}x{} is incomplete", width, height);
    }
    return check_gl("creating render targets");
}

void delete_path_targets(Targets& t)
{
    glDeleteFramebuffers(1, &t.msaa_fbo);
    glDeleteTextures(1, &t.msaa_texture);
    t.msaa_fbo = t.msaa_texture = 0;
    t.msaa_samples = 0;
    t.path_width = t.path_height = 0;
}

void delete_glass_targets(Targets& t)
{
    GLuint fbos[] = {t.blur_h_fbo, t.blur_fbo};
    glDeleteFramebuffers(2, fbos);
    GLuint textures[] = {t.blur_h_texture, t.blur_texture};
    glDeleteTextures(2, textures);
    t.blur_h_fbo = t.blur_fbo = t.blur_h_texture = t.blur_texture = 0;
    t.glass_width = t.glass_height = t.blur_width = t.blur_height = 0;
}

void delete_move_target(Targets& t)
{
    glDeleteFramebuffers(1, &t.move_fbo);
    glDeleteTextures(1, &t.move_texture);
    t.move_fbo = t.move_texture = 0;
    t.move_width = t.move_height = 0;
}

void delete_targets(Targets& t)
{
    delete_path_targets(t);
    delete_glass_targets(t);
    delete_move_target(t);
    glDeleteFramebuffers(1, &t.frame_fbo);
    glDeleteTextures(1, &t.frame_texture);
    t = {};
}

// The frame alone; the other targets wait for their first use.
xstd::Result<Targets> create_targets(std::uint32_t width, std::uint32_t height)
{
    clear_gl_errors();
    Targets t;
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

// Path targets at least the frame's size, grown in each dimension as needed.
// Targets of at least `width` × `height`: the part of the frame a batch of
// paths covers, not the frame (a selection's corners, not 16 MB of samples).
xstd::Result<void> ensure_path_targets(Targets& t, std::uint32_t width, std::uint32_t height)
{
    if (t.msaa_fbo != 0 && t.path_width >= width && t.path_height >= height)
        return {};
    // Grown in steps, so that a path growing a pixel at a time (a selection
    // dragged) does not make them again each frame.
    auto step = [](std::uint32_t v) { return (v + 127u) / 128u * 128u; };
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

xstd::Result<void> ensure_glass_targets(Targets& t)
{
    if (t.blur_fbo != 0 && t.glass_width == t.width && t.glass_height == t.height)
        return {};
    delete_glass_targets(t);
    clear_gl_errors();
    t.glass_width = t.width;
    t.glass_height = t.height;
    t.blur_width = std::max(t.width / 4, 1u);
    t.blur_height = std::max(t.height / 4, 1u);
    t.blur_h_texture = make_texture(GL_RGBA8, t.blur_width, t.blur_height);
    t.blur_h_fbo = framebuffer_for(t.blur_h_texture);
    t.blur_texture = make_texture(GL_RGBA8, t.blur_width, t.blur_height);
    t.blur_fbo = framebuffer_for(t.blur_texture);
    auto complete = check_complete({t.blur_h_fbo, t.blur_fbo}, t.width, t.height);
    if (!complete)
        delete_glass_targets(t);
    glBindFramebuffer(GL_FRAMEBUFFER, t.frame_fbo);
    return complete;
}

// A target as large as the largest move at least, grown as needed: a
// column's height, not the frame's.
xstd::Result<void> ensure_move_target(Targets& t, std::uint32_t width, std::uint32_t height)
{
    if (t.move_fbo != 0 && t.move_width >= width && t.move_height >= height)
        return {};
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

// Moves the frame's pixels as `moves` say, each through the move target's corner.
xstd::Result<void> move_pixels(Targets& t, const std::vector<DamageMove>& moves)
{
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
        glBlitFramebuffer(to.x0, to.y0 - m.dy, to.x1, to.y1 - m.dy, 0, 0, mw, mh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, t.move_fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.frame_fbo);
        glBlitFramebuffer(0, 0, mw, mh, to.x0, to.y0, to.x1, to.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.frame_fbo);
    return check_gl("moving the frame's pixels");
}

PresentRect present_rect(const DamageRect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }

template <typename T>
std::span<const std::byte> bytes_of(const std::vector<T>& list)
{
    return std::as_bytes(std::span(list));
}

// The primitives the batches of a frame read, per kind: the scene's lists,
// or those picked for a frame drawn in part.
struct DrawnRecords {
    std::span<const rizu::Shadow> shadows;
    std::span<const rizu::Underline> underlines;
    std::span<const rizu::MonochromeSprite> monochrome;
    std::span<const rizu::SubpixelSprite> subpixel;
    std::span<const rizu::PolychromeSprite> polychrome;
};

// The kinds whose primitives a frame drawn in part picks; glass, paths and
// surfaces are few and drawn from the scene's lists.
constexpr bool picked_kind(rizu::PrimitiveKind kind)
{
    using K = rizu::PrimitiveKind;
    return kind == K::Shadow || kind == K::Quad || kind == K::Underline || kind == K::MonochromeSprite ||
           kind == K::SubpixelSprite || kind == K::PolychromeSprite;
}

// Of each picked kind, the primitives that may draw in each damaged
// rectangle, in order: one segment of `indices` (into the scene's list) per
// rectangle, in the order of the rectangles. The records uploaded are
// those of `indices`, so a record's place in the upload is its place there.
struct Picks {
    std::vector<std::uint32_t> indices;
    // Where each rectangle's segment starts, and past the last one its end.
    std::vector<std::uint32_t> segments;

    // Where the primitives [start, end) of the scene's list stand in the
    // upload, drawn in rectangle `rect`.
    std::pair<std::uint32_t, std::uint32_t> range(std::size_t rect, std::uint32_t start, std::uint32_t end) const
    {
        const auto first = indices.begin() + segments[rect];
        const auto last = indices.begin() + segments[rect + 1];
        const auto from = std::lower_bound(first, last, start);
        const auto to = std::lower_bound(from, last, end);
        return {static_cast<std::uint32_t>(from - indices.begin()), static_cast<std::uint32_t>(to - indices.begin())};
    }
};

template <typename T>
void pick(const std::vector<T>& list, const Picks& picks, std::vector<T>& out)
{
    out.clear();
    out.reserve(picks.indices.size());
    for (std::uint32_t i : picks.indices)
        out.push_back(list[i]);
}

std::size_t count_of(const rizu::Scene& scene, rizu::PrimitiveKind kind)
{
    using K = rizu::PrimitiveKind;
    switch (kind) {
    case K::Shadow: return scene.shadows().size();
    case K::Quad: return scene.quads().size();
    case K::Glass: return scene.glasses().size();
    case K::Path: return scene.paths().size();
    case K::Underline: return scene.underlines().size();
    case K::MonochromeSprite: return scene.monochrome_sprites().size();
    case K::SubpixelSprite: return scene.subpixel_sprites().size();
    case K::PolychromeSprite: return scene.polychrome_sprites().size();
    case K::Surface: return scene.surfaces().size();
    }
    return 0;
}

} // namespace

rizu::ScaledBounds clipped_path_bounds(const rizu::ScenePath<rizu::ScaledPixels>& path)
{
    const auto& a = path.bounds;
    const auto& m = path.content_mask.bounds;
    float x0 = std::max(a.origin.x.value, m.origin.x.value);
    float y0 = std::max(a.origin.y.value, m.origin.y.value);
    float x1 = std::max(std::min(a.right().value, m.right().value), x0);
    float y1 = std::max(std::min(a.bottom().value, m.bottom().value), y0);
    return {{rizu::ScaledPixels(x0), rizu::ScaledPixels(y0)}, {rizu::ScaledPixels(x1 - x0), rizu::ScaledPixels(y1 - y0)}};
}

rizu::ScaledBounds union_bounds(const rizu::ScaledBounds& a, const rizu::ScaledBounds& b)
{
    float x0 = std::min(a.origin.x.value, b.origin.x.value);
    float y0 = std::min(a.origin.y.value, b.origin.y.value);
    float x1 = std::max(a.right().value, b.right().value);
    float y1 = std::max(a.bottom().value, b.bottom().value);
    return {{rizu::ScaledPixels(x0), rizu::ScaledPixels(y0)}, {rizu::ScaledPixels(x1 - x0), rizu::ScaledPixels(y1 - y0)}};
}

std::size_t grown_capacity(std::size_t n)
{
    std::size_t c = 1;
    while (c < n)
        c <<= 1;
    return c;
}

std::size_t records_store_bytes(std::size_t bytes)
{
    std::size_t size = std::max<std::size_t>(256, (bytes + 255) & ~std::size_t{255});
    while (std::has_single_bit(size) || ((size >> 8) & 0xff) == 0)
        size += 256;
    return size;
}

void blit_to_default_framebuffer(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height)
{
    auto w = static_cast<GLint>(width);
    auto h = static_cast<GLint>(height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

struct GlRenderer::Impl {
    std::unique_ptr<RenderSurface> surface;
    std::shared_ptr<GlAtlas> atlas = std::make_shared<GlAtlas>();
    const FontRenderingParams* font_info = &font_rendering_params();
    std::array<Pipeline, PipelineCount> pipelines{};
    GLuint blur_program = 0;
    GLint blur_output_size = -1, blur_direction = -1, blur_sigma = -1;
    GLuint globals_buffer = 0;
    GLuint sampler = 0;
    GLuint vertex_array = 0;
    Targets targets;
    bool built = false;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool skip_draws = false;
    // The window lost what it showed (or showed nothing yet): the next
    // present is whole.
    bool present_whole = true;
    rizu::WindowBackgroundAppearance appearance = rizu::WindowBackgroundAppearance::Opaque;

    std::uint64_t frames = 0;
    // What changed since the frame held in the target; only that is drawn again.
    SceneDamage damage;
    std::vector<DamageRect> last_damage;
    std::uint64_t rasterised = 0;
    std::size_t batches_drawn = 0;
    // The rectangle being drawn again, while a frame draws.
    std::optional<DamageRect> scissor;
    // Where input just landed: the next frame shows its change there first.
    std::optional<DamageRect> show_first;
    // Drawn into the target but not shown yet; with `present_whole`, all of it.
    std::vector<PresentRect> unshown;
    bool drawn_unshown = false;
    std::function<bool()> input_waiting;
    // Asked between batches once a frame has run long; true gives it up.
    std::function<bool()> interrupt;
    // Where linked programs are kept between starts; none compiles each time.
    std::optional<ProgramStore> program_store;
    // 1x1 targets, zeroed records and atlas-format textures that idle
    // warm-up draws with; made by the first warm-up, freed by the last.
    struct WarmScratch {
        GLuint texture = 0, fbo = 0, msaa = 0, msaa_fbo = 0;
        GLuint records = 0, records_texture = 0, red = 0;
    } scratch;

    // Reused per frame.
    std::vector<rizu::PrimitiveBatch> batches;
    std::vector<PathVertexRecord> path_vertices;
    std::vector<PathSpriteRecord> path_sprites;
    std::vector<rizu::Quad> quad_upload;
    // A frame drawn in part: what each picked kind draws in each rectangle,
    // and those records.
    std::array<Picks, rizu::primitive_kind_count> picks;
    std::vector<rizu::Shadow> picked_shadows;
    std::vector<rizu::Quad> picked_quads;
    std::vector<rizu::Underline> picked_underlines;
    std::vector<rizu::MonochromeSprite> picked_monochrome;
    std::vector<rizu::SubpixelSprite> picked_subpixel;
    std::vector<rizu::PolychromeSprite> picked_polychrome;
    std::vector<QuadRun> quad_runs;
    std::vector<QuadVariant> quad_variants;

    xstd::Result<void> build()
    {
        targets = XSTD_TRY(xstd::context(create_targets(width, height), "Creating GL resources"));
        GL_TRY(xstd::context(create_globals(), "Creating GL global elements"));
        GL_TRY(xstd::context(create_pipelines(), "Creating GL render pipelines"));
        damage.invalidate();
        built = true;
        return {};
    }

    xstd::Result<void> create_globals()
    {
        clear_gl_errors();
        glGenVertexArrays(1, &vertex_array);
        glBindVertexArray(vertex_array);
        glGenBuffers(1, &globals_buffer);
        glBindBuffer(GL_UNIFORM_BUFFER, globals_buffer);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(GlobalParams), nullptr, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, kGlobalsBinding, globals_buffer);
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glBindSampler(kTextureUnit, sampler);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glDisable(GL_FRAMEBUFFER_SRGB);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        return check_gl("creating global elements");
    }

    xstd::Result<void> create_buffer(Pipeline& p, std::size_t capacity)
    {
        clear_gl_errors();
        GLuint buffer = 0, texture = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_TEXTURE_BUFFER, buffer);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(records_store_bytes(p.stride * capacity)), nullptr,
                     GL_STREAM_DRAW);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_BUFFER, texture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, buffer);
        if (auto r = check_gl(fmt::format("creating the {} buffer", p.label)); !r) {
            glDeleteBuffers(1, &buffer);
            glDeleteTextures(1, &texture);
            return r;
        }
        if (p.buffer != 0) {
            glDeleteBuffers(1, &p.buffer);
            glDeleteTextures(1, &p.buffer_texture);
        }
        p.buffer = buffer;
        p.buffer_texture = texture;
        p.buffer_size = capacity;
        return {};
    }

    // Descriptions only: each kind's buffer is made by the first frame that
    // draws the kind, and each program linked by the first draw that needs
    // it, so a window's first frame waits for the few it draws with.
    xstd::Result<void> create_pipelines()
    {
        for (std::size_t i = 0; i < PipelineCount; ++i) {
            const PipelineDesc& desc = kPipelines[i];
            Pipeline p;
            p.label = desc.label;
            p.stride = desc.stride;
            p.buffer_size = desc.initial;
            p.blend = desc.blend;
            p.clips = desc.clips;
            pipelines[i] = p;
        }
        return {};
    }

    xstd::Result<void> ensure_blur_program()
    {
        if (blur_program != 0)
            return {};
        blur_program = XSTD_TRY(link_program(shaders::blur(), "blur", program_store ? &*program_store : nullptr));
        blur_output_size = glGetUniformLocation(blur_program, "u_output_size");
        blur_direction = glGetUniformLocation(blur_program, "u_direction");
        blur_sigma = glGetUniformLocation(blur_program, "u_sigma");
        return {};
    }

    // The program of a pipeline's variant, linked the first time it is asked for.
    xstd::Result<const Program*> program_for(PipelineIndex index, std::uint8_t variant = kFullVariant,
                                             MaskTest mask = Masked)
    {
        const PipelineDesc& desc = kPipelines[index];
        if (!desc.mask_variants)
            mask = Masked;
        if (index != QuadPipeline && !(index == ShadowPipeline && variant == PlainCornerShadow))
            variant = kFullVariant;
        Program& slot = pipelines[index].programs[variant][mask];
        if (slot.id != 0)
            return &slot;
        shaders::ProgramSource source = index == ShadowPipeline && variant == PlainCornerShadow
                                            ? shaders::plain_corner_shadow()
                                        : index != QuadPipeline ? desc.source()
                                        : variant == SolidQuad ? shaders::solid_quad()
                                        : variant == PlainOutlineQuad ? shaders::quad(true)
                                                                      : shaders::quad();
        if (mask == Unmasked)
            source = shaders::without_mask(source);
        std::string label = fmt::format("{} (variant {}, {})", desc.label, static_cast<int>(variant),
                                        mask == Masked ? "masked" : "unmasked");
        GLuint id = XSTD_TRY(link_program(source, label, program_store ? &*program_store : nullptr));
        slot = {id, glGetUniformLocation(id, "u_first"), glGetUniformLocation(id, "u_atlas_size"),
                glGetUniformLocation(id, "u_path_offset"), glGetUniformLocation(id, "u_samples")};
        return &slot;
    }

    // Every program a frame may use: pipeline, variant and mask test.
    struct ProgramSlot {
        PipelineIndex index;
        std::uint8_t variant;
        MaskTest mask;
    };
    static std::vector<ProgramSlot> all_program_slots()
    {
        std::vector<ProgramSlot> slots;
        for (std::size_t i = 0; i < PipelineCount; ++i) {
            auto index = static_cast<PipelineIndex>(i);
            std::vector<std::uint8_t> variants = index == QuadPipeline     ? std::vector<std::uint8_t>{0, 1, 2}
                                                 : index == ShadowPipeline ? std::vector<std::uint8_t>{0, 2}
                                                                           : std::vector<std::uint8_t>{kFullVariant};
            for (std::uint8_t v : variants) {
                if (kPipelines[i].mask_variants)
                    slots.push_back({index, v, Unmasked});
                slots.push_back({index, v, Masked});
            }
        }
        return slots;
    }

    std::size_t unlinked_programs() const
    {
        std::size_t n = blur_program == 0 ? 1 : 0;
        for (const ProgramSlot& s : all_program_slots())
            n += pipelines[s.index].programs[s.variant][s.mask].id == 0 ? 1 : 0;
        return n;
    }

    xstd::Result<void> make_scratch()
    {
        if (scratch.fbo != 0)
            return {};
        clear_gl_errors();
        scratch.texture = make_texture(GL_RGBA8, 1, 1);
        scratch.fbo = framebuffer_for(scratch.texture);
        glGenRenderbuffers(1, &scratch.msaa);
        glBindRenderbuffer(GL_RENDERBUFFER, scratch.msaa);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, 1, 1);
        glGenFramebuffers(1, &scratch.msaa_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, scratch.msaa_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scratch.msaa);
        // One zeroed record of the largest kind: every shape of it has no area.
        std::vector<std::byte> zeros(records_store_bytes(kPipelines[QuadPipeline].stride));
        glGenBuffers(1, &scratch.records);
        glBindBuffer(GL_TEXTURE_BUFFER, scratch.records);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), GL_STATIC_DRAW);
        glGenTextures(1, &scratch.records_texture);
        glBindTexture(GL_TEXTURE_BUFFER, scratch.records_texture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, scratch.records);
        scratch.red = make_texture(GL_R8, 1, 1);
        return check_gl("creating warm-up targets");
    }

    void delete_scratch()
    {
        glDeleteFramebuffers(1, &scratch.fbo);
        glDeleteFramebuffers(1, &scratch.msaa_fbo);
        glDeleteRenderbuffers(1, &scratch.msaa);
        GLuint textures[] = {scratch.texture, scratch.records_texture, scratch.red};
        glDeleteTextures(3, textures);
        glDeleteBuffers(1, &scratch.records);
        scratch = {};
    }

    // What nearly every first frame draws: plain and outlined boxes, text and
    // icons, plain shadows.
    static constexpr ProgramSlot first_frame_programs[] = {
        {QuadPipeline, SolidQuad, Unmasked},
        {QuadPipeline, PlainOutlineQuad, Unmasked},
        {MonochromePipeline, kFullVariant, Unmasked},
        {ShadowPipeline, PlainCornerShadow, Unmasked},
    };
    // What windows commonly draw soon after: text inside rounded masks (a
    // composer) and underlines (links). Only these are warmed when idle.
    // The rest (gradient and dashed boxes, colour images, paths, glass and
    // its blur, subpixel text, masked boxes and shadows, ...) link at the
    // first frame that draws them: each linked program holds one to two and
    // a half megabytes of the driver's heap, which a window that never draws
    // it should not carry.
    static constexpr ProgramSlot idle_programs[] = {
        {MonochromePipeline, kFullVariant, Masked},
        {UnderlinePipeline, kFullVariant, Masked},
    };

    // The slot as `program_for` files it: kinds without mask variants keep
    // theirs in the masked slot.
    static ProgramSlot filed(ProgramSlot slot)
    {
        if (!kPipelines[slot.index].mask_variants)
            slot.mask = Masked;
        return slot;
    }

    bool linked(ProgramSlot slot) const
    {
        slot = filed(slot);
        return pipelines[slot.index].programs[slot.variant][slot.mask].id != 0;
    }

    // The warmed programs not linked yet, the first frame's first.
    std::vector<ProgramSlot> programs_to_warm() const
    {
        std::vector<ProgramSlot> cold;
        for (ProgramSlot slot : first_frame_programs)
            if (!linked(slot))
                cold.push_back(filed(slot));
        for (ProgramSlot slot : idle_programs)
            if (!linked(slot))
                cold.push_back(filed(slot));
        return cold;
    }

    // Links one warmed program not linked yet and draws it once, into a 1x1
    // scratch target with the state its frames use: a software rasteriser
    // compiles a program's code at its first draw, so without this the
    // first frame that needs it stalls. False once every warmed program is
    // ready.
    xstd::Result<bool> warm_next()
    {
        const std::vector<ProgramSlot> cold = programs_to_warm();
        if (cold.empty()) {
            if (scratch.fbo != 0)
                delete_scratch();
            return false;
        }
        GL_TRY(warm(cold.front()));
        return true;
    }

    // Links the first frame's programs, before the window shows.
    xstd::Result<void> warm_first_frame()
    {
        for (ProgramSlot slot : first_frame_programs) {
            if (!linked(slot))
                GL_TRY(warm(filed(slot)));
            // A window asked to close before it shows needs no more programs.
            if (interrupt && interrupt())
                break;
        }
        return {};
    }

    // Links the program of `slot` and draws it once.
    xstd::Result<void> warm(ProgramSlot slot)
    {
        GL_TRY(make_scratch());
        glBindVertexArray(vertex_array);
        glBindSampler(kTextureUnit, sampler);
        glBindBufferBase(GL_UNIFORM_BUFFER, kGlobalsBinding, globals_buffer);
        const Program* program = XSTD_TRY(program_for(slot.index, slot.variant, slot.mask));
        Pipeline p = pipelines[slot.index];
        p.buffer_texture = scratch.records_texture;
        glBindFramebuffer(GL_FRAMEBUFFER, slot.index == PathRasterizationPipeline ? scratch.msaa_fbo : scratch.fbo);
        set_pipeline_state(p, *program, 0);
        glViewport(0, 0, 1, 1);
        glUniform2f(program->u_atlas_size, 1, 1);
        glBindTexture(GL_TEXTURE_2D, slot.index == MonochromePipeline ? scratch.red : scratch.texture);
        draw_quads(1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
        return check_gl("warming a program");
    }

    void delete_all()
    {
        if (scratch.fbo != 0)
            delete_scratch();
        for (auto& p : pipelines) {
            for (auto& variant : p.programs)
                for (Program& program : variant)
                    if (program.id != 0)
                        glDeleteProgram(program.id);
            if (p.buffer != 0)
                glDeleteBuffers(1, &p.buffer);
            if (p.buffer_texture != 0)
                glDeleteTextures(1, &p.buffer_texture);
            p = {};
        }
        if (blur_program != 0)
            glDeleteProgram(blur_program);
        blur_program = 0;
        glDeleteBuffers(1, &globals_buffer);
        glDeleteSamplers(1, &sampler);
        glDeleteVertexArrays(1, &vertex_array);
        globals_buffer = sampler = vertex_array = 0;
        delete_targets(targets);
        built = false;
    }

    // Grows the kind's buffer to a power of two when needed, then writes the
    // records with orphaning, so that a draw still reading the old contents
    // never waits.
    xstd::Result<void> update_buffer(Pipeline& p, std::span<const std::byte> bytes)
    {
        std::size_t n = bytes.size() / p.stride;
        if (n == 0)
            return {};
        if (p.buffer_size < n) {
            std::size_t capacity = grown_capacity(n);
            XLOG_DEBUG(kTarget, "Updating {} buffer size from {} to {}", p.label, p.buffer_size, capacity);
            GL_TRY(create_buffer(p, capacity));
        } else if (p.buffer == 0) {
            GL_TRY(create_buffer(p, p.buffer_size));
        }
        clear_gl_errors();
        glBindBuffer(GL_TEXTURE_BUFFER, p.buffer);
        // The new store holds what is written, rounded up: a frame drawn in
        // part writes a few records, and a store of the whole capacity, a
        // large allocation mapped and unmapped every frame, costs more than
        // writing them.
        const std::size_t store = std::min(grown_capacity(n), p.buffer_size);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(records_store_bytes(p.stride * store)), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes.size()), bytes.data());
        // Every frame writes every buffer: the message is made only on a failure.
        if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
            clear_gl_errors();
            return xstd::errf("writing the {} buffer failed with GL error 0x{:x}", p.label, e);
        }
        return {};
    }

    void set_pipeline_state(const Pipeline& p, const Program& program, std::uint32_t first)
    {
        glUseProgram(program.id);
        glActiveTexture(GL_TEXTURE0 + kRecordsUnit);
        glBindTexture(GL_TEXTURE_BUFFER, p.buffer_texture);
        glActiveTexture(GL_TEXTURE0 + kTextureUnit);
        glUniform1i(program.u_first, static_cast<GLint>(first));
        glViewport(0, 0, static_cast<GLsizei>(targets.width), static_cast<GLsizei>(targets.height));
        for (GLenum d = 0; d < 4; ++d) {
            if (p.clips)
                glEnable(GL_CLIP_DISTANCE0 + d);
            else
                glDisable(GL_CLIP_DISTANCE0 + d);
        }
        apply_blend(p.blend);
    }

    template <typename T>
    xstd::Result<void> draw_instances(PipelineIndex index, std::span<const T> items,
                                      const rizu::PrimitiveBatch& batch, std::uint8_t variant = kFullVariant)
    {
        const Program* program = XSTD_TRY(program_for(index, variant, mask_test_of(items, batch.start, batch.end)));
        set_pipeline_state(pipelines[index], *program, batch.start);
        draw_quads(batch.end - batch.start);
        return {};
    }

    // The shader takes the circular form for a superellipse of zero or less.
    xstd::Result<void> draw_shadows(std::span<const rizu::Shadow> shadows, const rizu::PrimitiveBatch& batch)
    {
        bool plain = std::all_of(shadows.begin() + batch.start, shadows.begin() + batch.end,
                                 [](const rizu::Shadow& s) { return s.corner_superellipse <= 0; });
        return draw_instances(ShadowPipeline, shadows, batch, plain ? PlainCornerShadow : FullShadow);
    }

    // Consecutive ranges are merged into one draw. Ranges of different
    // programs are merged too, under the larger program, while the pixels that
    // merging shades with it stay few: a draw call costs a software rasteriser
    // more than a few thousand pixels of the larger shader, and the variants
    // shade every quad alike.
    xstd::Result<void> draw_quads_of(const rizu::PrimitiveBatch& batch)
    {
        Pipeline& p = pipelines[QuadPipeline];
        std::uint32_t pending_start = 0, pending_end = 0;
        QuadVariant pending_variant = FullQuad;
        // Pixels of the pending draw, and of those the ones its program is larger for.
        float pending_area = 0, pending_excess = 0;
        auto flush = [&]() -> xstd::Result<void> {
            if (pending_end > pending_start) {
                MaskTest mask = mask_test_of(std::span<const rizu::Quad>(quad_upload), pending_start, pending_end);
                const Program* program = XSTD_TRY(program_for(QuadPipeline, pending_variant, mask));
                set_pipeline_state(p, *program, pending_start);
                draw_quads(pending_end - pending_start);
            }
            pending_start = pending_end = 0;
            return {};
        };
        auto add = [&](std::uint32_t start, std::uint32_t end, QuadVariant variant) -> xstd::Result<void> {
            if (end <= start)
                return {};
            float area = quads_area(start, end);
            if (pending_end > pending_start) {
                float excess = variant == pending_variant ? pending_excess
                               : variant > pending_variant ? pending_area
                                                           : pending_excess + area;
                if (pending_end == start && excess <= kMergedArea) {
                    pending_end = end;
                    pending_area += area;
                    pending_excess = excess;
                    pending_variant = std::max(pending_variant, variant);
                    return {};
                }
                GL_TRY(flush());
            }
            pending_start = start;
            pending_end = end;
            pending_variant = variant;
            pending_area = area;
            pending_excess = 0;
            return {};
        };
        auto run = std::lower_bound(quad_runs.begin(), quad_runs.end(), batch.start,
                                    [](const QuadRun& r, std::uint32_t i) { return r.bounds[3] <= i; });
        for (; run != quad_runs.end() && run->bounds[0] < batch.end; ++run)
            for (std::size_t v = 0; v < 3; ++v)
                GL_TRY(add(std::max(run->bounds[v], batch.start), std::min(run->bounds[v + 1], batch.end),
                           static_cast<QuadVariant>(v)));
        return flush();
    }

    // Pixels covered by uploaded quads [start, end).
    float quads_area(std::uint32_t start, std::uint32_t end) const
    {
        float area = 0;
        for (std::uint32_t i = start; i < end; ++i)
            area += quad_upload[i].bounds.size.width.value * quad_upload[i].bounds.size.height.value;
        return area;
    }

    // Appends `quads` as uploaded: each run of one order grouped by variant.
    void partition_quads(std::span<const rizu::Quad> quads)
    {
        const auto base = static_cast<std::uint32_t>(quad_upload.size());
        quad_variants.resize(quads.size());
        for (std::size_t k = 0; k < quads.size(); ++k)
            quad_variants[k] = variant_of(quads[k]);
        std::size_t i = 0;
        while (i < quads.size()) {
            std::size_t j = i;
            while (j < quads.size() && quads[j].order == quads[i].order)
                ++j;
            QuadRun run;
            for (std::uint8_t v = 0; v < 3; ++v) {
                run.bounds[v] = static_cast<std::uint32_t>(quad_upload.size());
                for (std::size_t k = i; k < j; ++k)
                    if (quad_variants[k] == v)
                        quad_upload.push_back(quads[k]);
            }
            run.bounds[3] = base + static_cast<std::uint32_t>(j);
            quad_runs.push_back(run);
            i = j;
        }
    }

    template <typename T>
    xstd::Result<void> draw_sprites(PipelineIndex index, std::span<const T> sprites,
                                    const rizu::PrimitiveBatch& batch)
    {
        if (!batch.texture_id)
            return {};
        auto texture = atlas->texture(*batch.texture_id);
        // A texture released while a scene still refers to it: nothing to sample.
        if (!texture) {
            XLOG_DEBUG(kTarget, "sprite batch refers to a released atlas texture {}/{}", batch.texture_id->kind,
                       batch.texture_id->index);
            return {};
        }
        const Program* program = XSTD_TRY(program_for(index, FullQuad, mask_test_of(sprites, batch.start, batch.end)));
        set_pipeline_state(pipelines[index], *program, batch.start);
        glUniform2f(program->u_atlas_size, static_cast<float>(texture->width), static_cast<float>(texture->height));
        glBindTexture(GL_TEXTURE_2D, texture->gl_texture);
        draw_quads(batch.end - batch.start);
        return {};
    }

    xstd::Result<void> draw_paths(const rizu::Scene& scene, const rizu::PrimitiveBatch& batch)
    {
        const auto& paths = scene.paths();
        const auto w = static_cast<std::int32_t>(targets.width), h = static_cast<std::int32_t>(targets.height);
        // The frame's pixels the batch may draw: the targets hold them alone.
        rizu::ScaledBounds covered = clipped_path_bounds(paths[batch.start]);
        for (std::uint32_t i = batch.start + 1; i < batch.end; ++i)
            covered = union_bounds(covered, clipped_path_bounds(paths[i]));
        DamageRect region{whole_pixel(covered.origin.x.value, false, w), whole_pixel(covered.origin.y.value, false, h),
                          whole_pixel(covered.origin.x.value + covered.size.width.value, true, w),
                          whole_pixel(covered.origin.y.value + covered.size.height.value, true, h)};
        if (scissor)
            region = overlap(region, *scissor);
        if (region.empty())
            return {};
        const GLsizei rw = region.x1 - region.x0, rh = region.y1 - region.y0;
        GL_TRY(ensure_path_targets(targets, static_cast<std::uint32_t>(rw), static_cast<std::uint32_t>(rh)));
        glBindFramebuffer(GL_FRAMEBUFFER, targets.msaa_fbo);
        // The targets' corner is the region's: the frame's pixels move by it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, rw, rh);
        // A subpixel batch before may have left alpha writes off.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);

        path_vertices.clear();
        for (std::uint32_t i = batch.start; i < batch.end; ++i) {
            const auto& path = paths[i];
            rizu::ScaledBounds bounds = clipped_path_bounds(path);
            for (const auto& v : path.vertices)
                path_vertices.push_back({v.xy_position, v.st_position, path.fill, bounds});
        }
        Pipeline& raster = pipelines[PathRasterizationPipeline];
        GL_TRY(update_buffer(raster, bytes_of(path_vertices)));
        if (!path_vertices.empty()) {
            const Program& program = *XSTD_TRY(program_for(PathRasterizationPipeline));
            set_pipeline_state(raster, program, 0);
            glViewport(-region.x0, -region.y0, w, h);
            glUniform2i(program.u_path_offset, region.x0, region.y0);
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(path_vertices.size()));
        }

        glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
        if (scissor)
            glScissor(scissor->x0, scissor->y0, scissor->x1 - scissor->x0, scissor->y1 - scissor->y0);
        else
            glDisable(GL_SCISSOR_TEST);

        // Paths of one order never overlap, so each can be copied alone;
        // otherwise one copy of the union keeps any pixel from blending twice.
        path_sprites.clear();
        if (paths[batch.start].order == paths[batch.end - 1].order) {
            for (std::uint32_t i = batch.start; i < batch.end; ++i)
                path_sprites.push_back({clipped_path_bounds(paths[i])});
        } else {
            rizu::ScaledBounds u = clipped_path_bounds(paths[batch.start]);
            for (std::uint32_t i = batch.start + 1; i < batch.end; ++i)
                u = union_bounds(u, clipped_path_bounds(paths[i]));
            path_sprites.push_back({u});
        }
        Pipeline& sprite = pipelines[PathSpritePipeline];
        GL_TRY(update_buffer(sprite, bytes_of(path_sprites)));
        const Program& copy = *XSTD_TRY(program_for(PathSpritePipeline));
        set_pipeline_state(sprite, copy, 0);
        glUniform2i(copy.u_path_offset, region.x0, region.y0);
        glUniform1i(copy.u_samples, std::max(targets.msaa_samples, 1));
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, targets.msaa_texture);
        draw_quads(path_sprites.size());
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        return {};
    }

    // The texels of the quarter-size blur that the batch's glass drawn in
    // the rectangle reads (the vertical pass), and the horizontal pass's
    // rows above and below them. Both passes read the frame itself (every
    // pixel they read lies in the rectangle, or in none drawn again): no
    // copy of it is made. Texels past an edge are those of the far side,
    // as the blur's reads wrap there: a glass at an edge blurs a piece on
    // each side, not the whole frame.
    struct BlurPasses {
        // No glass of the batch draws in the rectangle.
        bool none = false;
        // Whole quarter frames: the glass reads without a known bound.
        bool whole = false;
        std::array<DamageRect, 4> vertical{}, horizontal{};
        std::size_t vertical_count = 0, horizontal_count = 0;
    };

    // [x0, x1) × [y0, y1) of a `bw` × `bh` texture whose reads wrap: the
    // pieces inside it, at most one span per axis when it reaches as far
    // as the whole texture.
    static std::size_t wrapped_pieces(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                      std::int64_t bw, std::int64_t bh, std::array<DamageRect, 4>& out)
    {
        struct Span {
            std::int64_t from, to;
        };
        auto spans = [](std::int64_t lo, std::int64_t hi, std::int64_t size, std::array<Span, 2>& s) -> std::size_t {
            if (hi - lo >= size) {
                s[0] = {0, size};
                return 1;
            }
            const std::int64_t from = ((lo % size) + size) % size, to = from + (hi - lo);
            s[0] = {from, std::min(to, size)};
            if (to <= size)
                return 1;
            s[1] = {0, to - size};
            return 2;
        };
        std::array<Span, 2> xs{}, ys{};
        const std::size_t nx = spans(x0, x1, bw, xs), ny = spans(y0, y1, bh, ys);
        std::size_t n = 0;
        for (std::size_t i = 0; i < nx; ++i)
            for (std::size_t j = 0; j < ny; ++j)
                out[n++] = {static_cast<std::int32_t>(xs[i].from), static_cast<std::int32_t>(ys[j].from),
                            static_cast<std::int32_t>(xs[i].to), static_cast<std::int32_t>(ys[j].to)};
        return n;
    }

    BlurPasses blur_passes(const rizu::Scene& scene, const rizu::PrimitiveBatch& batch) const
    {
        const auto w = static_cast<std::int32_t>(targets.width), h = static_cast<std::int32_t>(targets.height);
        const auto bw = static_cast<std::int64_t>(targets.blur_width), bh = static_cast<std::int64_t>(targets.blur_height);
        std::optional<DamageRect> read;
        const auto& glasses = scene.glasses();
        for (std::size_t i = batch.start; i < batch.end && i < glasses.size(); ++i) {
            const DamageRect area = glass_area(glasses[i], w, h);
            if (area.empty() || (scissor && !(area.x0 < scissor->x1 && scissor->x0 < area.x1 &&
                                              area.y0 < scissor->y1 && scissor->y0 < area.y1)))
                continue;
            const std::optional<DamageRect> r = glass_read_area(glasses[i], area);
            if (!r)
                return {.whole = true};
            read = read ? DamageRect{std::min(read->x0, r->x0), std::min(read->y0, r->y0), std::max(read->x1, r->x1),
                                     std::max(read->y1, r->y1)}
                        : *r;
        }
        if (!read)
            return {.none = true};
        // Two texels to spare around the linear reads of the glass.
        const auto qx0 = static_cast<std::int64_t>(std::floor(double(read->x0) * double(bw) / w)) - 2;
        const auto qy0 = static_cast<std::int64_t>(std::floor(double(read->y0) * double(bh) / h)) - 2;
        const auto qx1 = static_cast<std::int64_t>(std::ceil(double(read->x1) * double(bw) / w)) + 2;
        const auto qy1 = static_cast<std::int64_t>(std::ceil(double(read->y1) * double(bh) / h)) + 2;
        // The passes read 13 texels to each side.
        constexpr std::int64_t taps = 13;
        BlurPasses p;
        p.vertical_count = wrapped_pieces(qx0, qy0, qx1, qy1, bw, bh, p.vertical);
        p.horizontal_count = wrapped_pieces(qx0, qy0 - taps, qx1, qy1 + taps, bw, bh, p.horizontal);
        return p;
    }

    xstd::Result<void> draw_glass(const rizu::Scene& scene, const rizu::PrimitiveBatch& batch)
    {
        const Program* glass = XSTD_TRY(program_for(GlassPipeline));
        GL_TRY(ensure_blur_program());
        GL_TRY(ensure_glass_targets(targets));
        const BlurPasses passes = blur_passes(scene, batch);
        if (passes.none)
            return {};
        // The fullscreen triangle once per piece, or once unclipped.
        auto pass = [&](const std::array<DamageRect, 4>& pieces, std::size_t count) {
            if (passes.whole) {
                glDisable(GL_SCISSOR_TEST);
                glDrawArrays(GL_TRIANGLES, 0, 3);
                return;
            }
            glEnable(GL_SCISSOR_TEST);
            for (std::size_t i = 0; i < count; ++i) {
                const DamageRect& r = pieces[i];
                glScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
        };

        // A quarter-size Gaussian blur of everything drawn so far (earlier
        // glass included), horizontal then vertical.
        glDisable(GL_BLEND);
        for (GLenum d = 0; d < 4; ++d)
            glDisable(GL_CLIP_DISTANCE0 + d);
        glUseProgram(blur_program);
        glUniform2f(blur_output_size, static_cast<float>(targets.blur_width), static_cast<float>(targets.blur_height));
        glUniform1f(blur_sigma, 5.0f);
        glViewport(0, 0, static_cast<GLsizei>(targets.blur_width), static_cast<GLsizei>(targets.blur_height));
        glActiveTexture(GL_TEXTURE0 + kTextureUnit);
        glBindFramebuffer(GL_FRAMEBUFFER, targets.blur_h_fbo);
        glBindTexture(GL_TEXTURE_2D, targets.frame_texture);
        glUniform2f(blur_direction, 1, 0);
        pass(passes.horizontal, passes.horizontal_count);
        glBindFramebuffer(GL_FRAMEBUFFER, targets.blur_fbo);
        glBindTexture(GL_TEXTURE_2D, targets.blur_h_texture);
        glUniform2f(blur_direction, 0, 1);
        pass(passes.vertical, passes.vertical_count);

        glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
        if (scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(scissor->x0, scissor->y0, scissor->x1 - scissor->x0, scissor->y1 - scissor->y0);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        Pipeline& p = pipelines[GlassPipeline];
        set_pipeline_state(p, *glass, batch.start);
        glBindTexture(GL_TEXTURE_2D, targets.blur_texture);
        draw_quads(batch.end - batch.start);
        return {};
    }

    // The last quad picked for rectangle `r` of the damage that paints all
    // of it opaque (its index in the scene's quads), and the batch of
    // `batches` that holds it.
    struct Cover {
        bool found = false;
        std::size_t batch = 0;
        std::uint32_t quad = 0;
    };
    Cover covering_quad(const rizu::Scene& scene, std::size_t r, const DamageRect& rect) const
    {
        const Picks& quads = picks[static_cast<std::size_t>(rizu::PrimitiveKind::Quad)];
        for (std::uint32_t i = quads.segments[r + 1]; i-- > quads.segments[r];) {
            const std::uint32_t quad = quads.indices[i];
            if (!paints_opaque(scene.quads()[quad], rect))
                continue;
            for (std::size_t b = 0; b < batches.size(); ++b) {
                const rizu::PrimitiveBatch& batch = batches[b];
                if (batch.kind == rizu::PrimitiveKind::Quad && batch.start <= quad && quad < batch.end)
                    return Cover{true, b, quad};
            }
            return {};
        }
        return {};
    }

    // Draws `batch`, whose picked kinds index `records` (the quads, the
    // upload) and the rest the scene's lists.
    xstd::Result<void> draw_batch(const rizu::Scene& scene, const DrawnRecords& records,
                                  const rizu::PrimitiveBatch& batch)
    {
        using K = rizu::PrimitiveKind;
        if (batch.end <= batch.start)
            return {};
        switch (batch.kind) {
        case K::Shadow: return draw_shadows(records.shadows, batch);
        case K::Quad: return draw_quads_of(batch);
        case K::Underline: return draw_instances(UnderlinePipeline, records.underlines, batch);
        case K::Glass: return draw_glass(scene, batch);
        case K::Path: return draw_paths(scene, batch);
        case K::MonochromeSprite: return draw_sprites(MonochromePipeline, records.monochrome, batch);
        case K::SubpixelSprite: return draw_sprites(SubpixelPipeline, records.subpixel, batch);
        case K::PolychromeSprite: return draw_sprites(PolychromePipeline, records.polychrome, batch);
        case K::Surface: break;
        }
        return {};
    }

    // Uploads every primitive of the scene, for a frame drawn whole.
    xstd::Result<DrawnRecords> upload(const rizu::Scene& scene)
    {
        quad_upload.clear();
        quad_runs.clear();
        partition_quads(scene.quads());
        GL_TRY(update_buffer(pipelines[ShadowPipeline], bytes_of(scene.shadows())));
        GL_TRY(update_buffer(pipelines[QuadPipeline], bytes_of(quad_upload)));
        GL_TRY(update_buffer(pipelines[GlassPipeline], bytes_of(scene.glasses())));
        GL_TRY(update_buffer(pipelines[UnderlinePipeline], bytes_of(scene.underlines())));
        GL_TRY(update_buffer(pipelines[MonochromePipeline], bytes_of(scene.monochrome_sprites())));
        GL_TRY(update_buffer(pipelines[SubpixelPipeline], bytes_of(scene.subpixel_sprites())));
        GL_TRY(update_buffer(pipelines[PolychromePipeline], bytes_of(scene.polychrome_sprites())));
        return DrawnRecords{scene.shadows(), scene.underlines(), scene.monochrome_sprites(), scene.subpixel_sprites(),
                            scene.polychrome_sprites()};
    }

    // Uploads, for a frame drawn in part, only the primitives that may draw
    // in a damaged rectangle, once for each rectangle they may draw in:
    // a few glyphs of a large scene cost a few records to write and to run
    // through the rasteriser's vertex stage and binning, not the scene's.
    xstd::Result<DrawnRecords> upload_picked(const rizu::Scene& scene)
    {
        for (std::size_t k = 0; k < picks.size(); ++k) {
            Picks& p = picks[k];
            p.indices.clear();
            p.segments.clear();
            const auto kind = static_cast<rizu::PrimitiveKind>(k);
            if (!picked_kind(kind))
                continue;
            for (const DamageRect& rect : last_damage) {
                const std::size_t from = p.indices.size();
                p.segments.push_back(static_cast<std::uint32_t>(from));
                damage.primitives_in(kind, rect, p.indices);
                // Those that reach into the rectangle yet leave it as it was
                // (a card's shadow under the card, a border's empty middle).
                const auto nothing = [&](std::uint32_t i) {
                    return kind == rizu::PrimitiveKind::Quad     ? draws_nothing_in(scene.quads()[i], rect)
                           : kind == rizu::PrimitiveKind::Shadow ? draws_nothing_in(scene.shadows()[i], rect)
                                                                 : false;
                };
                p.indices.erase(std::remove_if(p.indices.begin() + static_cast<std::ptrdiff_t>(from), p.indices.end(),
                                               nothing),
                                p.indices.end());
            }
            p.segments.push_back(static_cast<std::uint32_t>(p.indices.size()));
        }
        using K = rizu::PrimitiveKind;
        auto picks_of = [&](K kind) -> const Picks& { return picks[static_cast<std::size_t>(kind)]; };
        pick(scene.shadows(), picks_of(K::Shadow), picked_shadows);
        pick(scene.quads(), picks_of(K::Quad), picked_quads);
        pick(scene.underlines(), picks_of(K::Underline), picked_underlines);
        pick(scene.monochrome_sprites(), picks_of(K::MonochromeSprite), picked_monochrome);
        pick(scene.subpixel_sprites(), picks_of(K::SubpixelSprite), picked_subpixel);
        pick(scene.polychrome_sprites(), picks_of(K::PolychromeSprite), picked_polychrome);
        // Each rectangle's quads are grouped apart, so that no run of one
        // order spans two rectangles' segments.
        quad_upload.clear();
        quad_runs.clear();
        const std::vector<std::uint32_t>& segments = picks_of(K::Quad).segments;
        const std::span<const rizu::Quad> quads(picked_quads);
        for (std::size_t r = 0; r + 1 < segments.size(); ++r)
            partition_quads(quads.subspan(segments[r], segments[r + 1] - segments[r]));
        GL_TRY(update_buffer(pipelines[ShadowPipeline], bytes_of(picked_shadows)));
        GL_TRY(update_buffer(pipelines[QuadPipeline], bytes_of(quad_upload)));
        GL_TRY(update_buffer(pipelines[GlassPipeline], bytes_of(scene.glasses())));
        GL_TRY(update_buffer(pipelines[UnderlinePipeline], bytes_of(picked_underlines)));
        GL_TRY(update_buffer(pipelines[MonochromePipeline], bytes_of(picked_monochrome)));
        GL_TRY(update_buffer(pipelines[SubpixelPipeline], bytes_of(picked_subpixel)));
        GL_TRY(update_buffer(pipelines[PolychromePipeline], bytes_of(picked_polychrome)));
        return DrawnRecords{picked_shadows, picked_underlines, picked_monochrome, picked_subpixel, picked_polychrome};
    }

    // Draws the damaged rectangles [from, to) of the frame.
    // With `pausable`, stops before a batch once a key is queued, and
    // answers in `paused_at` the first rectangle not drawn whole (`to`
    // when all are).
    xstd::Result<void> draw_rects(const rizu::Scene& scene, const DrawnRecords& records, bool in_part,
                                  std::size_t from, std::size_t to, std::chrono::steady_clock::time_point& checked,
                                  bool& abandoned, bool pausable, std::size_t& paused_at)
    {
        glEnable(GL_SCISSOR_TEST);
        paused_at = to;
        std::optional<std::chrono::steady_clock::time_point> key_checked;
        auto key_waits = [&] {
            if (!pausable || !input_waiting)
                return false;
            const auto now = std::chrono::steady_clock::now();
            if (key_checked && now - *key_checked < kKeyCheck)
                return false;
            key_checked = now;
            return input_waiting();
        };
        for (std::size_t r = from; r < to; ++r) {
            if (r > from && key_waits()) {
                paused_at = r;
                return {};
            }
            const DamageRect& rect = last_damage[r];
            scissor = rect;
            glScissor(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0);
            // Under the last quad that paints the whole rectangle opaque
            // nothing shows: the rectangle is drawn from that quad on,
            // without a clear (which a scissor makes a draw of its own).
            const Cover cover = in_part ? covering_quad(scene, r, rect) : Cover{};
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            if (!cover.found) {
                if (appearance == rizu::WindowBackgroundAppearance::Opaque)
                    glClearColor(1, 1, 1, 1);
                else
                    glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            for (std::size_t b = cover.found ? cover.batch : 0; b < batches.size(); ++b) {
                rizu::PrimitiveBatch batch = batches[b];
                if (cover.found && b == cover.batch)
                    batch.start = cover.quad;
                // Clipped to the rectangle, a primitive outside it would
                // draw nothing.
                if (in_part && picked_kind(batch.kind)) {
                    std::tie(batch.start, batch.end) =
                        picks[static_cast<std::size_t>(batch.kind)].range(r, batch.start, batch.end);
                    if (batch.end <= batch.start)
                        continue;
                } else if (!damage.may_draw_in(batch.kind, batch.start, batch.end, rect)) {
                    continue;
                }
                if (batch.kind == rizu::PrimitiveKind::Glass && key_waits()) {
                    // A glass waits for the rasteriser three times: a key
                    // queued goes first.
                    paused_at = r;
                    return {};
                }
                GL_TRY(draw_batch(scene, records, batch));
                ++batches_drawn;
                // A batch may wait long for the compiler: a close asked
                // for meanwhile is read now, not after the frame.
                if (interrupt && std::chrono::steady_clock::now() - checked > kInterruptCheck) {
                    if (interrupt()) {
                        abandoned = true;
                        return {};
                    }
                    checked = std::chrono::steady_clock::now();
                }
            }
        }
        return {};
    }

    // Puts ahead in the damage the rectangles that lie within `region` (where
    // input just landed), to be drawn and shown before the rest, and answers
    // how many. None when that would show nothing sooner (all that is to
    // show lies there, or none of it) or could show a piece of something
    // that changes elsewhere too: a rectangle reaching out of the region, or
    // one that a move of kept pixels reads or writes.
    std::size_t put_first(const DamageRect& region)
    {
        const DamageRect near{region.x0 - kFirstMargin, region.y0 - kFirstMargin, region.x1 + kFirstMargin,
                              region.y1 + kFirstMargin};
        auto first = [&](const DamageRect& r) {
            if (!touches(r, region) || !contains(near, r))
                return false;
            return std::none_of(damage.moves().begin(), damage.moves().end(), [&](const DamageMove& m) {
                return touches(r, m.to) || touches(r, m.from());
            });
        };
        const auto count = static_cast<std::size_t>(std::count_if(last_damage.begin(), last_damage.end(), first));
        if (count == 0 || (count == last_damage.size() && unshown.empty() && damage.moves().empty()))
            return 0;
        std::stable_partition(last_damage.begin(), last_damage.end(), first);
        return count;
    }

    // "present damage: 2 rects, 3.10% of 1280x800: 10,20 30x40 ...; moved:
    // 330,48 300x568 by -22" beside the present's duration: how much of the
    // window a frame rasterised, and which of its pixels it moved.
    void print_damage() const
    {
        std::int64_t damaged = 0;
        std::string rects;
        for (const DamageRect& r : last_damage) {
            damaged += r.area();
            rects += fmt::format(" {},{} {}x{}", r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        }
        if (!damage.moves().empty())
            rects += "; moved:";
        for (const DamageMove& m : damage.moves())
            rects += fmt::format(" {},{} {}x{} by {}", m.to.x0, m.to.y0, m.to.x1 - m.to.x0, m.to.y1 - m.to.y0, m.dy);
        const double whole = std::max(1.0, double(targets.width) * double(targets.height));
        std::fprintf(stderr, "present damage: %zu rects, %.2f%% of %ux%u:%s\n", last_damage.size(),
                     100.0 * double(damaged) / whole, targets.width, targets.height, rects.c_str());
    }

    xstd::Result<void> draw(const rizu::Scene& scene)
    {
        if (skip_draws)
            return {};
        const auto begun = std::chrono::steady_clock::now();
        xstd::check(built, "resources missing");
        GL_TRY(surface->make_current());
        ++frames;

        GlobalParams globals{};
        std::memcpy(globals.gamma_ratios, font_info->gamma_ratios.data(), sizeof(globals.gamma_ratios));
        globals.global_viewport_size[0] = static_cast<float>(targets.width);
        globals.global_viewport_size[1] = static_cast<float>(targets.height);
        globals.grayscale_enhanced_contrast = font_info->grayscale_enhanced_contrast;
        globals.subpixel_enhanced_contrast = font_info->subpixel_enhanced_contrast;
        glBindBuffer(GL_UNIFORM_BUFFER, globals_buffer);
        glBufferData(GL_UNIFORM_BUFFER, sizeof(globals), &globals, GL_STREAM_DRAW);
        glBindBufferBase(GL_UNIFORM_BUFFER, kGlobalsBinding, globals_buffer);
        glBindVertexArray(vertex_array);
        glBindSampler(kTextureUnit, sampler);

        glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
        glViewport(0, 0, static_cast<GLsizei>(targets.width), static_cast<GLsizei>(targets.height));

        // The target keeps the last frame: only what changed is drawn again,
        // each rectangle cleared and drawn with every batch under a scissor.
        last_damage = damage.update(scene, targets.width, targets.height);
        if (rizu::frame_profiling_enabled())
            print_damage();
        bool abandoned = false;
        batches_drawn = 0;
        if (!last_damage.empty())
            ++rasterised;
        const std::optional<DamageRect> first_region = std::exchange(show_first, std::nullopt);
        std::size_t shown_first = 0;
        std::size_t paused_at = last_damage.size();
        auto drawn = [&]() -> xstd::Result<void> {
            if (last_damage.empty())
                return {};
            const bool in_part = !(last_damage.size() == 1 && last_damage[0].x0 == 0 && last_damage[0].y0 == 0 &&
                                   last_damage[0].x1 >= static_cast<std::int32_t>(targets.width) &&
                                   last_damage[0].y1 >= static_cast<std::int32_t>(targets.height));
            if (in_part && first_region && !present_whole)
                shown_first = put_first(*first_region);
            // Kept pixels move first; the damage is drawn over them. Rectangles
            // shown first touch no move and are drawn before it.
            if (shown_first == 0 && !damage.moves().empty())
                GL_TRY(move_pixels(targets, damage.moves()));
            const DrawnRecords records = XSTD_TRY(in_part ? upload_picked(scene) : upload(scene));
            batches.clear();
            scene.batches(batches);
            auto checked = std::chrono::steady_clock::now();
            std::size_t unused = 0;
            if (shown_first > 0) {
                GL_TRY(draw_rects(scene, records, in_part, 0, shown_first, checked, abandoned, false, unused));
                if (abandoned)
                    return {};
                glDisable(GL_SCISSOR_TEST);
                std::vector<PresentRect> rects;
                for (std::size_t r = 0; r < shown_first; ++r)
                    rects.push_back(present_rect(last_damage[r]));
                GL_TRY(xstd::context(surface->present_rects(targets.frame_fbo, targets.width, targets.height, rects),
                                     "Presenting the input's change first failed"));
                if (rizu::frame_profiling_enabled())
                    std::fprintf(stderr, "present first: %zu of %zu rects in %.2f ms\n", shown_first,
                                 last_damage.size(),
                                 std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun)
                                     .count());
                if (!damage.moves().empty())
                    GL_TRY(move_pixels(targets, damage.moves()));
                glBindFramebuffer(GL_FRAMEBUFFER, targets.frame_fbo);
                glViewport(0, 0, static_cast<GLsizei>(targets.width), static_cast<GLsizei>(targets.height));
            }
            // A frame that answers no key makes way for one queued: what it
            // leaves undrawn is drawn by the next frame, before any of it shows.
            const bool pausable = in_part && !first_region && !present_whole;
            GL_TRY(draw_rects(scene, records, in_part, shown_first, last_damage.size(), checked, abandoned, pausable,
                              paused_at));
            return check_gl("drawing the frame");
        }();
        scissor.reset();
        glDisable(GL_SCISSOR_TEST);
        if (!drawn || abandoned) {
            // The target holds a frame drawn in part: none of it is shown
            // until the next frame, drawn whole, is.
            damage.invalidate();
            unshown.clear();
            drawn_unshown = false;
        }
        if (abandoned) {
            XLOG_DEBUG(kTarget, "frame given up for a close");
            return {};
        }
        if (!drawn) {
            using K = rizu::PrimitiveKind;
            return std::unexpected(std::move(drawn.error())
                                       .context(fmt::format(
                                           "scene too large:{} paths, {} shadows, {} quads, {} glasses, {} "
                                           "underlines, {} mono, {} subpixel, {} poly, {} surfaces",
                                           count_of(scene, K::Path), count_of(scene, K::Shadow),
                                           count_of(scene, K::Quad), count_of(scene, K::Glass),
                                           count_of(scene, K::Underline), count_of(scene, K::MonochromeSprite),
                                           count_of(scene, K::SubpixelSprite), count_of(scene, K::PolychromeSprite),
                                           count_of(scene, K::Surface))));
        }
        // Where nothing changed the window already shows this frame, unless
        // it lost what it showed; where only a few places changed, only they
        // are shown again, with what earlier frames left unshown.
        if (last_damage.empty() && !present_whole && unshown.empty())
            return {};
        std::int64_t damaged = 0;
        for (const DamageRect& r : last_damage)
            damaged += r.area();
        if (damaged >= std::int64_t{targets.width} * targets.height || unshown.size() > kUnshownLimit)
            present_whole = true;
        for (std::size_t r = shown_first; r < last_damage.size(); ++r)
            unshown.push_back(present_rect(last_damage[r]));
        for (const DamageMove& m : damage.moves())
            unshown.push_back(present_rect(m.to));
        if (paused_at < last_damage.size()) {
            damage.owe({last_damage.begin() + static_cast<std::ptrdiff_t>(paused_at), last_damage.end()});
            drawn_unshown = true;
            return {};
        }
        // A key waits behind this frame: it goes first, and this frame
        // shows with its frame.
        if (!first_region && input_waiting && input_waiting()) {
            drawn_unshown = true;
            return {};
        }
        return show_unshown();
    }

    xstd::Result<void> show_unshown()
    {
        drawn_unshown = false;
        std::vector<PresentRect> rects = std::exchange(unshown, {});
        if (std::exchange(present_whole, false))
            return xstd::context(surface->present(targets.frame_fbo, targets.width, targets.height),
                                 "Presenting frame failed");
        if (rects.empty())
            return {};
        return xstd::context(surface->present_rects(targets.frame_fbo, targets.width, targets.height, rects),
                             "Presenting frame failed");
    }
};

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GlRenderer::~GlRenderer()
{
    if (m_impl->surface && m_impl->surface->make_current()) {
        m_impl->atlas->delete_textures();
        if (m_impl->built)
            m_impl->delete_all();
    }
}

xstd::Result<std::unique_ptr<GlRenderer>> GlRenderer::create(std::unique_ptr<RenderSurface> surface)
{
    auto impl = std::make_unique<Impl>();
    impl->surface = std::move(surface);
    auto made = [&]() -> xstd::Result<void> {
        GL_TRY(impl->surface->make_current());
        return impl->build();
    }();
    if (!made)
        return std::unexpected(std::move(made.error()).context("Creating GL renderer"));
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

xstd::Result<void> GlRenderer::make_current() { return m_impl->surface->make_current(); }

xstd::Result<void> GlRenderer::draw(const rizu::Scene& scene) { return m_impl->draw(scene); }

xstd::Result<void> GlRenderer::resize(std::uint32_t width, std::uint32_t height)
{
    width = std::max(width, 1u);
    height = std::max(height, 1u);
    Impl& s = *m_impl;
    if (width == s.width && height == s.height)
        return {};
    // The target's pixels go: nothing of them is left to show.
    s.unshown.clear();
    s.drawn_unshown = false;
    // Stored first, so that a rebuild after a failure gets the new size.
    s.width = width;
    s.height = height;
    s.present_whole = true;
    GL_TRY(s.surface->make_current());
    if (!s.built)
        return xstd::err("resources missing");
    // Only the frame is remade now; the path targets stay while large enough.
    glDeleteFramebuffers(1, &s.targets.frame_fbo);
    glDeleteTextures(1, &s.targets.frame_texture);
    s.targets.frame_fbo = s.targets.frame_texture = 0;
    auto frame = create_targets(width, height);
    if (!frame) {
        delete_targets(s.targets);
        return std::unexpected(std::move(frame.error()).context("Failed to resize render targets"));
    }
    s.targets.width = width;
    s.targets.height = height;
    s.targets.frame_texture = frame->frame_texture;
    s.targets.frame_fbo = frame->frame_fbo;
    s.damage.invalidate();
    if (s.targets.glass_width != width || s.targets.glass_height != height)
        delete_glass_targets(s.targets);
    return {};
}

void GlRenderer::set_interrupt(std::function<bool()> interrupt) { m_impl->interrupt = std::move(interrupt); }

bool GlRenderer::set_program_cache_dir(const std::filesystem::path& dir)
{
    m_impl->program_store.reset();
    if (dir.empty() || !m_impl->surface->make_current())
        return false;
    // Without a binary form (the driver's own shader cache turned off) there
    // is nothing to keep.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats <= 0)
        return false;
    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s ? s : "");
    };
    m_impl->program_store = ProgramStore{ProgramCache(dir),
                                         text(GL_VENDOR) + "\n" + text(GL_RENDERER) + "\n" + text(GL_VERSION)};
    return true;
}

void GlRenderer::mark_drawable() { m_impl->skip_draws = false; }

void GlRenderer::present_whole_next() { m_impl->present_whole = true; }
void GlRenderer::draw_whole_next() { m_impl->damage.invalidate(); }

void GlRenderer::set_input_waiting(std::function<bool()> waiting) { m_impl->input_waiting = std::move(waiting); }

bool GlRenderer::holds_unshown() const { return m_impl->drawn_unshown && !m_impl->skip_draws; }

bool GlRenderer::owes_pixels() const { return m_impl->damage.owes() && !m_impl->skip_draws; }

xstd::Result<void> GlRenderer::show_unshown()
{
    // A frame stopped part-way shows once the next frame has drawn the rest.
    if (!holds_unshown() || m_impl->damage.owes())
        return {};
    GL_TRY(m_impl->surface->make_current());
    return m_impl->show_unshown();
}

void GlRenderer::show_first_next(PresentRect region)
{
    m_impl->show_first = DamageRect{region.x, region.y, region.x + region.width, region.y + region.height};
}

void GlRenderer::set_background_appearance(rizu::WindowBackgroundAppearance appearance)
{
    if (m_impl->appearance != appearance)
        m_impl->damage.invalidate();
    m_impl->appearance = appearance;
}

bool GlRenderer::context_lost() const
{
    if (!epoxy_has_gl_extension("GL_ARB_robustness") && !epoxy_has_gl_extension("GL_KHR_robustness"))
        return false;
    return glGetGraphicsResetStatusARB() != GL_NO_ERROR;
}

xstd::Result<void> GlRenderer::handle_device_lost()
{
    Impl& s = *m_impl;
    std::optional<xstd::Error> last;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (attempt > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + 10 * (attempt - 1)));
        // The old names belong to the lost context: forget them.
        s.present_whole = true;
        s.unshown.clear();
        s.drawn_unshown = false;
        s.pipelines = {};
        s.blur_program = s.globals_buffer = s.sampler = s.vertex_array = 0;
        s.scratch = {};
        s.targets = {};
        s.built = false;
        auto rebuilt = [&]() -> xstd::Result<void> {
            GL_TRY(xstd::context(s.surface->recreate_context(), "Recreating GL context"));
            return s.build();
        }();
        if (rebuilt) {
            s.atlas->handle_device_lost();
            s.skip_draws = true;
            return {};
        }
        last = std::move(rebuilt.error()).context("GlRenderer handling device lost");
        XLOG_ERROR(kTarget, "{}", last->to_string());
    }
    xstd::Error e = std::move(*last).context("GlRenderer failed to recover from lost device after multiple attempts");
    xstd::panic(fmt::format("Device lost: {}", e.to_string()));
}

std::shared_ptr<GlAtlas> GlRenderer::sprite_atlas() const { return m_impl->atlas; }
std::uint32_t GlRenderer::width() const { return m_impl->width; }
std::uint32_t GlRenderer::height() const { return m_impl->height; }
std::uint32_t GlRenderer::framebuffer() const { return m_impl->targets.frame_fbo; }

std::vector<std::uint8_t> GlRenderer::read_pixels() const
{
    const Targets& t = m_impl->targets;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(t.width) * t.height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.frame_fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(t.width), static_cast<GLsizei>(t.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 out.data());
    return out;
}

std::uint64_t GlRenderer::frames_drawn() const { return m_impl->frames; }
std::uint64_t GlRenderer::frames_rasterised() const { return m_impl->rasterised; }

std::size_t GlRenderer::last_batches_drawn() const { return m_impl->batches_drawn; }

std::int64_t GlRenderer::last_damaged_pixels() const
{
    std::int64_t n = 0;
    for (const DamageRect& r : m_impl->last_damage)
        n += r.area();
    return n;
}

std::size_t GlRenderer::unlinked_programs() const { return m_impl->unlinked_programs(); }

std::size_t GlRenderer::programs_to_warm() const { return m_impl->programs_to_warm().size(); }

xstd::Result<bool> GlRenderer::warm_next_program()
{
    GL_TRY(m_impl->surface->make_current());
    if (!m_impl->built)
        return false;
    return m_impl->warm_next();
}

xstd::Result<void> GlRenderer::warm_first_frame_programs()
{
    GL_TRY(m_impl->surface->make_current());
    if (!m_impl->built)
        return xstd::err("resources missing");
    return m_impl->warm_first_frame();
}

std::size_t GlRenderer::buffer_capacity(std::string_view label) const
{
    for (const auto& p : m_impl->pipelines)
        if (label == p.label)
            return p.buffer_size;
    return 0;
}

} // namespace rizu_linux
