/*
 * Links the GL programs that draw each kind of primitive and owns the buffers their records are
 * read from. The pipelines must first be described from a constant table; buffers and programs are
 * then created on first use, programs from a store of binaries when one is set. To draw, a caller
 * writes the records, asks for a program, sets the state from both and draws instances of six
 * vertices. Warming does this ahead of time with a zeroed record on a tiny target. GL calls need
 * the context current: deleting releases its objects, while forgetting only drops their names.
 */
#include "renderer/gl_pipelines.hpp"

#include <epoxy/gl.h>

#include "renderer/gl_try.hpp"

#include <algorithm>
#include <bit>
#include <string_view>

#include <fmt/format.h>

#include "renderer/gpu_records.hpp"
#include "renderer/render_targets.hpp"
#include "renderer/shaders.hpp"
#include "xlog/log.hpp"

namespace rizu_linux {

namespace {

// The fixed part of a pipeline, from which `describe` fills the live `Pipeline`.
struct PipelineDesc {
    const char* label;
    // Bytes of one record; `update_buffer` divides by it to count records.
    std::size_t stride;
    // The starting capacity, in records rather than bytes.
    std::size_t initial;
    Blend blend;
    // Whether `set_state` turns clip distances 0 to 3 on for this kind.
    bool clips;
    // Whether the programs pass the content mask to the fragment stage (and
    // so have an unmasked form).
    bool mask_variants;
    shaders::ProgramSource (*source)();
};

// Looked up by `PipelineIndex`, so the rows must stand in the order of that enum.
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

// The info log of a shader or program.
template <typename Get>
std::string info_log(GLuint object, Get get)
{
    // A log longer than this is cut. The reported length leaves out the terminator, so the resize
    // also drops the unused zeros.
    std::string log(4096, '\0');
    GLsizei len = 0;
    get(object, static_cast<GLsizei>(log.size()), &len, log.data());
    log.resize(static_cast<std::size_t>(len));
    return log;
}

// On success the caller owns the shader. On failure it is deleted here, after its log has been
// read.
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
    // `glUniform1i` writes to the program in use, so this must come first. A name the program
    // lacks is skipped, which lets one function serve them all. The program stays in use
    // afterwards.
    glUseProgram(program);
    if (GLint u = glGetUniformLocation(program, "u_records"); u >= 0)
        glUniform1i(u, kRecordsUnit);
    if (GLint u = glGetUniformLocation(program, "u_texture"); u >= 0)
        glUniform1i(u, kTextureUnit);
    // Shares the unit of `u_texture`.
    if (GLint u = glGetUniformLocation(program, "u_source"); u >= 0)
        glUniform1i(u, kTextureUnit);
    if (GLuint block = glGetUniformBlockIndex(program, "GlobalParams"); block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, kGlobalsBinding);
}

// The stored program for `key`, or 0 when none is stored or the driver
// refuses it (made by another version, damaged).
GLuint load_program(const ProgramStore& store, const std::string& key)
{
    std::optional<ProgramBinary> binary = store.cache.load(key);
    if (!binary)
        return 0;
    // An error left from earlier calls would make a good binary look refused in the check below.
    clear_gl_errors();
    GLuint program = glCreateProgram();
    glProgramBinary(program, binary->format, binary->bytes.data(), static_cast<GLsizei>(binary->bytes.size()));
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok || glGetError() != GL_NO_ERROR) {
        XLOG_DEBUG(renderer_log_target, "stored GL program {} refused, compiling it",
                   store.cache.path_of(key).string());
        glDeleteProgram(program);
        // The refusal is not a failure for the caller, which compiles instead, so its GL errors
        // must not reach a later check.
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
    // The length is 0 when the driver offers no binary; one above the cache's limit is not kept
    // either.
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
    // The driver may write less than the length it announced, and only the written bytes belong to
    // the binary.
    binary.bytes.resize(static_cast<std::size_t>(written));
    binary.format = format;
    if (auto stored = store.cache.store(key, binary); !stored)
        XLOG_WARN(renderer_log_target, "keeping a GL program: {}", stored.error().to_string());
}

// Tries the stored binary first and compiles when there is none or it is refused. Without a store
// it just compiles. The caller owns the returned program.
xstd::Result<GLuint> link_program(const shaders::ProgramSource& source, std::string_view label,
                                  const ProgramStore* store = nullptr)
{
    std::string key;
    if (store) {
        // The key is made from the driver and both sources, so a changed shader or driver looks
        // for another entry rather than an old binary.
        key = ProgramCache::key(store->driver, source.vertex, source.fragment);
        if (GLuint program = load_program(*store, key); program != 0) {
            bind_program_slots(program);
            return program;
        }
    }
    GLuint vs = XSTD_TRY(compile(GL_VERTEX_SHADER, source.vertex, label));
    auto fs = compile(GL_FRAGMENT_SHADER, source.fragment, label);
    if (!fs) {
        // The vertex shader has no other owner at this point, so it must be deleted before the
        // error is returned.
        glDeleteShader(vs);
        return std::unexpected(std::move(fs.error()));
    }
    GLuint program = glCreateProgram();
    // The hint takes effect at the next link, so it has to be set before `glLinkProgram`.
    if (store)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(program, vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // GL keeps attached shaders until their program is deleted, so the names can be given up right
    // after linking, whether it worked or not.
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

void apply_blend(Blend blend)
{
    glEnable(GL_BLEND);
    // `DualSource` leaves alpha writes off, so every call first turns all channels on again.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    switch (blend) {
    case Blend::Standard:
        // The source colour is weighted by its alpha, while alphas add up. Source 0.4 at alpha
        // 0.25 over 0.8 gives 0.4 × 0.25 + 0.8 × 0.75 = 0.7.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case Blend::PathCoverage:
        // The source is taken as already multiplied by its alpha, and alpha blends like colour.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case Blend::PathComposite:
        // Premultiplied colour again, but here alphas add up as in `Standard`.
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case Blend::DualSource:
        // The fragment shader's second output gives each colour channel its own weight. The colour
        // mask then keeps the target's alpha as it was.
        glBlendFuncSeparate(GL_SRC1_COLOR, GL_ONE_MINUS_SRC1_COLOR, GL_ONE, GL_ZERO);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        break;
    }
}

// Every program a frame may use: pipeline, variant and mask test.
struct ProgramSlot {
    PipelineIndex index;
    std::uint8_t variant;
    MaskTest mask;
};

// Lists 20 slots: six for quads (three variants, each masked and unmasked), four for shadows, two
// for each of the three sprite kinds with mask variants, and one for each of the other four
// pipelines.
std::vector<ProgramSlot> all_program_slots()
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

// What nearly every first frame draws: plain and outlined boxes, text and
// icons, plain shadows.
constexpr ProgramSlot first_frame_programs[] = {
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
constexpr ProgramSlot idle_programs[] = {
    {MonochromePipeline, kFullVariant, Masked},
    {UnderlinePipeline, kFullVariant, Masked},
};

// The slot as `program_for` files it: kinds without mask variants keep
// theirs in the masked slot.
ProgramSlot filed(ProgramSlot slot)
{
    if (!kPipelines[slot.index].mask_variants)
        slot.mask = Masked;
    return slot;
}

// Adjusts the mask but not the variant, so kinds without variants must be passed with
// `kFullVariant`.
bool linked(const GlRenderPipelines& g, ProgramSlot slot)
{
    slot = filed(slot);
    return g.pipelines[slot.index].programs[slot.variant][slot.mask].id != 0;
}

// The warmed programs not linked yet, the first frame's first.
std::vector<ProgramSlot> cold_programs(const GlRenderPipelines& g)
{
    // Worked out anew at each call from what is linked, so programs that a frame linked meanwhile
    // drop out. With nothing linked it holds six.
    std::vector<ProgramSlot> cold;
    for (ProgramSlot slot : first_frame_programs)
        if (!linked(g, slot))
            cold.push_back(filed(slot));
    for (ProgramSlot slot : idle_programs)
        if (!linked(g, slot))
            cold.push_back(filed(slot));
    return cold;
}

// Makes a buffer for `capacity` records together with the texture through which shaders read it.
// The old pair is deleted only after the new one has passed its check, so a failure leaves `p` as
// it was.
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
    // Shaders see the records as 32-bit words, so each stride in the table is a multiple of 4. The
    // texture refers to the buffer object, not to one store, so `update_buffer` can replace the
    // store without touching it.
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

// Makes the targets and inputs for warming once; a nonzero `fbo` marks them as made.
xstd::Result<void> make_scratch(GlRenderPipelines::WarmScratch& scratch)
{
    if (scratch.fbo != 0)
        return {};
    clear_gl_errors();
    scratch.texture = make_texture(GL_RGBA8, 1, 1);
    scratch.fbo = framebuffer_for(scratch.texture);
    glGenRenderbuffers(1, &scratch.msaa);
    glBindRenderbuffer(GL_RENDERBUFFER, scratch.msaa);
    // Multisampled with 4 samples, for the path rasterization program, which `warm` draws here
    // instead of into the plain target.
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

void delete_scratch(GlRenderPipelines::WarmScratch& scratch)
{
    glDeleteFramebuffers(1, &scratch.fbo);
    glDeleteFramebuffers(1, &scratch.msaa_fbo);
    glDeleteRenderbuffers(1, &scratch.msaa);
    GLuint textures[] = {scratch.texture, scratch.records_texture, scratch.red};
    glDeleteTextures(3, textures);
    glDeleteBuffers(1, &scratch.records);
    // Zeroes the names, so `make_scratch` can build everything again if more programs need
    // warming.
    scratch = {};
}

// Links the program of `slot` and draws it once, into a 1x1 scratch target
// with the state its frames use: a software rasteriser compiles a
// program's code at its first draw, so without this the first frame that
// needs it stalls.
xstd::Result<void> warm(GlRenderPipelines& g, ProgramSlot slot, const GlGlobalElements& globals,
                        std::uint32_t frame_fbo)
{
    GL_TRY(make_scratch(g.scratch));
    // Warming may run between frames, when other code may have changed these bindings.
    globals.bind();
    const Program* program = XSTD_TRY(g.program_for(slot.index, slot.variant, slot.mask));
    // A copy, so that swapping in the zeroed record does not touch the buffer that real frames
    // use.
    Pipeline p = g.pipelines[slot.index];
    p.buffer_texture = g.scratch.records_texture;
    glBindFramebuffer(GL_FRAMEBUFFER,
                      slot.index == PathRasterizationPipeline ? g.scratch.msaa_fbo : g.scratch.fbo);
    g.set_state(p, *program, 0, 1, 1);
    // GL ignores a uniform location of -1, so programs without an atlas size need no special case.
    glUniform2f(program->u_atlas_size, 1, 1);
    // Lands on `kTextureUnit`, which `set_state` left active.
    glBindTexture(GL_TEXTURE_2D, slot.index == MonochromePipeline ? g.scratch.red : g.scratch.texture);
    draw_quads(1);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Hands the caller's framebuffer back, so the next frame does not draw into the scratch
    // target.
    glBindFramebuffer(GL_FRAMEBUFFER, frame_fbo);
    return check_gl("warming a program");
}

} // namespace

// The smallest power of two not below `n`: 5 gives 8, 8 stays 8, and 0 gives 1.
std::size_t grown_capacity(std::size_t n)
{
    std::size_t c = 1;
    while (c < n)
        c <<= 1;
    return c;
}

// Rounds up to a multiple of 256, then adds 256 while the size is a power of two or its
// second-lowest byte is zero. 560 bytes become 768. 100 bytes become 256, then 512, then 768, as
// the first two are powers of two. The result is never below `bytes`, so the records fit.
std::size_t records_store_bytes(std::size_t bytes)
{
    std::size_t size = std::max<std::size_t>(256, (bytes + 255) & ~std::size_t{255});
    while (std::has_single_bit(size) || ((size >> 8) & 0xff) == 0)
        size += 256;
    return size;
}


// Picks the cheapest program that can still draw the quad. The fill is judged first: a fill type
// beyond the known ones counts as solid. A square quad without borders is then `SolidQuad`,
// whatever its border style. One with a radius or a border is `PlainOutlineQuad`, unless border
// style 1 calls for the full program.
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

// `count` instances of the vertex shaders' six-vertex quads.
void draw_quads(std::size_t count)
{
    // No vertex attributes are involved: 3 instances are 18 vertices, and the shader works out the
    // instance and corner from the vertex number.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count * 6));
}

// Makes the objects shared by all pipelines and sets the context state that drawing counts on. It
// has to run once for each context, before any draw.
xstd::Result<void> GlGlobalElements::create()
{
    clear_gl_errors();
    // Core profile contexts refuse to draw without a vertex array bound, even though it describes
    // no attributes here.
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glGenBuffers(1, &globals_buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, globals_buffer);
    // Reserves the space without writing it; the parameters must be filled in before a program
    // reads them.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(GlobalParams), nullptr, GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, kGlobalsBinding, globals_buffer);
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // A sampler bound to a unit overrides the filter and wrap settings of whichever texture is
    // bound there.
    glBindSampler(kTextureUnit, sampler);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Shader colours are written as they are, without an sRGB conversion.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return check_gl("creating global elements");
}

void GlGlobalElements::destroy()
{
    glDeleteBuffers(1, &globals_buffer);
    glDeleteSamplers(1, &sampler);
    glDeleteVertexArrays(1, &vertex_array);
    globals_buffer = sampler = vertex_array = 0;
}

// Restores these three bindings only. The pixel store settings and disabled tests from `create`
// are not set again.
void GlGlobalElements::bind() const
{
    glBindVertexArray(vertex_array);
    glBindSampler(kTextureUnit, sampler);
    glBindBufferBase(GL_UNIFORM_BUFFER, kGlobalsBinding, globals_buffer);
}

// Makes no GL calls and overwrites any names held, so pipelines that own objects must first go
// through `delete_all` or `forget`. `buffer_size` is set while no buffer exists yet;
// `update_buffer` makes it at that size on first use.
void GlRenderPipelines::describe()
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
}

// Also wipes labels and strides, so `describe` has to run again before the pipelines are used. The
// program store is kept.
void GlRenderPipelines::forget()
{
    pipelines = {};
    blur_program = 0;
    scratch = {};
}

// Releases each object that exists and resets its entry, so a second call finds nothing to delete.
// As with `forget`, the descriptions are gone afterwards.
void GlRenderPipelines::delete_all()
{
    if (scratch.fbo != 0)
        delete_scratch(scratch);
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
}

// Kept apart from the pipelines because the blur reads no records. After a failed link
// `blur_program` is still 0, so the next call tries again.
xstd::Result<void> GlRenderPipelines::ensure_blur_program()
{
    if (blur_program != 0)
        return {};
    blur_program = XSTD_TRY(link_program(shaders::blur(), "blur", program_store ? &*program_store : nullptr));
    blur_output_size = glGetUniformLocation(blur_program, "u_output_size");
    blur_direction = glGetUniformLocation(blur_program, "u_direction");
    blur_sigma = glGetUniformLocation(blur_program, "u_sigma");
    return {};
}

// Returns the program for a request, linking it at the first one. The pointer leads into
// `pipelines`, so it must not be used after `forget` or `delete_all`.
xstd::Result<const Program*> GlRenderPipelines::program_for(PipelineIndex index, std::uint8_t variant, MaskTest mask)
{
    const PipelineDesc& desc = kPipelines[index];
    if (!desc.mask_variants)
        mask = Masked;
    // Quads have three variants and shadows one special one; any other request falls back to the
    // full variant. Equivalent requests thus share one slot and are linked once.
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
    // The unmasked form is derived from whichever source was chosen, so the variants need no
    // second set of shaders.
    if (mask == Unmasked)
        source = shaders::without_mask(source);
    std::string label = fmt::format("{} (variant {}, {})", desc.label, static_cast<int>(variant),
                                    mask == Masked ? "masked" : "unmasked");
    GLuint id = XSTD_TRY(link_program(source, label, program_store ? &*program_store : nullptr));
    // Filled only after a successful link, so a failure leaves the id at 0 and the next request
    // tries again. Uniforms the program lacks get -1, which GL ignores when they are set.
    slot = {id, glGetUniformLocation(id, "u_first"), glGetUniformLocation(id, "u_atlas_size"),
            glGetUniformLocation(id, "u_path_offset"), glGetUniformLocation(id, "u_samples")};
    return &slot;
}

std::size_t GlRenderPipelines::unlinked_programs() const
{
    // The blur program has no slot, so it is counted by itself; with nothing linked the result is
    // 21.
    std::size_t n = blur_program == 0 ? 1 : 0;
    for (const ProgramSlot& s : all_program_slots())
        n += pipelines[s.index].programs[s.variant][s.mask].id == 0 ? 1 : 0;
    return n;
}

std::size_t GlRenderPipelines::programs_to_warm() const { return cold_programs(*this).size(); }

// Warms one program per call, so the work can be spread over idle moments. It returns true even
// for the last one; the following call finds none left, frees the scratch objects and returns
// false, so callers should go on until then.
xstd::Result<bool> GlRenderPipelines::warm_next(const GlGlobalElements& globals, std::uint32_t frame_fbo)
{
    const std::vector<ProgramSlot> cold = cold_programs(*this);
    if (cold.empty()) {
        if (scratch.fbo != 0)
            delete_scratch(scratch);
        return false;
    }
    GL_TRY(warm(*this, cold.front(), globals, frame_fbo));
    return true;
}

// Warms the first frame's programs in one go and skips those already linked. `interrupt` may be
// empty; it is asked after each program, so the first is warmed even if it would already say stop.
// The scratch objects stay for `warm_next` to free.
xstd::Result<void> GlRenderPipelines::warm_first_frame(const GlGlobalElements& globals, std::uint32_t frame_fbo,
                                                       const std::function<bool()>& interrupt)
{
    for (ProgramSlot slot : first_frame_programs) {
        if (!linked(*this, slot))
            GL_TRY(warm(*this, filed(slot), globals, frame_fbo));
        // A window asked to close before it shows needs no more programs.
        if (interrupt && interrupt())
            break;
    }
    return {};
}

xstd::Result<void> GlRenderPipelines::update_buffer(Pipeline& p, std::span<const std::byte> bytes)
{
    std::size_t n = bytes.size() / p.stride;
    // With no records the old contents stay in the buffer, so a frame must not draw this kind
    // then.
    if (n == 0)
        return {};
    if (p.buffer_size < n) {
        // Growing by powers of two keeps reallocation rare: a capacity of 4 asked for 5 records
        // becomes 8. It does not shrink again.
        std::size_t capacity = grown_capacity(n);
        XLOG_DEBUG(renderer_log_target, "Updating {} buffer size from {} to {}", p.label, p.buffer_size, capacity);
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
    // Passing null gives the buffer a fresh store, so writing need not wait for draws that still
    // read the old one.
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

// Sets what one draw needs: program, records, viewport, clipping and blending. `first` is the
// place in the upload of the first record to draw. The framebuffer and the atlas texture are left
// to the caller.
void GlRenderPipelines::set_state(const Pipeline& p, const Program& program, std::uint32_t first,
                                  std::uint32_t width, std::uint32_t height) const
{
    glUseProgram(program.id);
    glActiveTexture(GL_TEXTURE0 + kRecordsUnit);
    glBindTexture(GL_TEXTURE_BUFFER, p.buffer_texture);
    // Left active on purpose, so that a caller's next `glBindTexture` reaches the unit the
    // programs sample from.
    glActiveTexture(GL_TEXTURE0 + kTextureUnit);
    glUniform1i(program.u_first, static_cast<GLint>(first));
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // Clip distances stay enabled from one draw to the next, so a kind that does not clip must
    // turn them off, or its output would be cut by distances its shader does not write.
    for (GLenum d = 0; d < 4; ++d) {
        if (p.clips)
            glEnable(GL_CLIP_DISTANCE0 + d);
        else
            glDisable(GL_CLIP_DISTANCE0 + d);
    }
    apply_blend(p.blend);
}

} // namespace rizu_linux
