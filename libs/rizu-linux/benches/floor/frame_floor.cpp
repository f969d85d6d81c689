// The chat-like screen (1280 × 800: 3,000 glyphs, 300 quads, 4 shadows) drawn
// by the renderer and by a minimal GL program of one shader and one draw per
// kind, side by side on the machine's GL, in interleaved rounds. Prints each
// side's median frame and the min and median of the per-round ratios.
//
//   rizu-linux_frame_floor [--rounds N] [--frames N] [--png FILE]

#include <epoxy/gl.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "rizu-linux/renderer/gl_renderer.hpp"
#include "rizu-linux/renderer/headless_surface.hpp"

namespace {

using namespace rizu_linux;

// Times two ways of drawing one fixed screen and compares them. chat_screen() builds the boxes and
// glyphs once. Ours turns them into a scene for the renderer, and Anchor turns them into one
// vertex array for a single shader and draw call. Each side has its own headless surface, so each
// draw() makes its own context current before it touches GL. main() draws both once untimed, then
// has frame_times() measure them in turn in every round, and takes the ratio within the round.
constexpr std::uint32_t kWidth = 1280, kHeight = 800;
// The anchor's shaders repeat these sizes as literals: 7.0 is the tile width, 448.0 is 64 tiles ×
// 7, 10.0 is the tile height and 1280 × 800 is the screen. A change here needs the same change
// there, or the anchor samples and places its shapes wrongly.
constexpr int kGlyphW = 7, kGlyphH = 10, kTiles = 64;

rizu::ScaledBounds rect(float x, float y, float w, float h)
{
    return {{rizu::ScaledPixels(x), rizu::ScaledPixels(y)}, {rizu::ScaledPixels(w), rizu::ScaledPixels(h)}};
}

rizu::ScaledCorners radii(float r)
{
    return {rizu::ScaledPixels(r), rizu::ScaledPixels(r), rizu::ScaledPixels(r), rizu::ScaledPixels(r)};
}

// What both sides draw, in screen pixels.
struct Box {
    // The top left corner and the size; a radius of 0 gives square corners.
    float x, y, w, h, radius;
    // Each channel runs from 0 to 1, and the colour is not multiplied by its alpha.
    float rgba[4];
};
struct Glyph {
    float x, y;
    // Index into the kTiles glyph tiles, from 0 to 63.
    int tile;
};
struct ChatScreen {
    std::vector<Box> shadows;  // blur 8
    std::vector<Box> quads;
    std::vector<Glyph> glyphs;
};

// A sidebar, a header, a composer and message bubbles with lines of text.
ChatScreen chat_screen()
{
    ChatScreen s;
    s.shadows = {{0, 0, 260, 800, 0, {0, 0, 0, 0.25f}},
                 {260, 0, 1020, 56, 0, {0, 0, 0, 0.2f}},
                 {300, 700, 940, 80, 12, {0, 0, 0, 0.3f}},
                 {900, 60, 320, 200, 8, {0, 0, 0, 0.3f}}};
    s.quads.push_back({0, 0, 260, 800, 0, {0.95f, 0.95f, 0.96f, 1}});
    s.quads.push_back({260, 0, 1020, 56, 0, {1, 1, 1, 1}});
    s.quads.push_back({300, 700, 940, 80, 12, {1, 1, 1, 1}});
    // Three quads are in already, so i runs from 0 to 296. Each group of three shares a row: one
    // sidebar entry and two bubbles. Rows wrap after 60, so i = 180 starts again at y = 64 and the
    // later quads cover earlier ones, which gives both sides some overdraw.
    for (int i = 0; s.quads.size() < 300; ++i) {
        bool sidebar = i % 3 == 0;
        float y = 64 + static_cast<float>((i / 3) % 60) * 10.5f;
        if (sidebar)
            s.quads.push_back({12, y, 236, 9, 4, {0.85f, 0.87f, 0.9f, 1}});
        else
            s.quads.push_back({i % 3 == 1 ? 300.0f : 700.0f, y, 500, 9, (i % 2) ? 8.0f : 0.0f, {0.9f, 0.93f, 1, 1}});
    }
    for (int i = 0; i < 3000; ++i) {
        int line = i / 60;
        s.glyphs.push_back({310 + static_cast<float>(i % 60) * 8 + (line % 2) * 380, 64 + line * 12.5f, i % kTiles});
    }
    return s;
}

// Takes a copy, so the caller's values keep their round order. The list must not be empty; main()
// holds rounds and frames to at least 1 for this. An even count gives the upper of the two middle
// values: of 1, 2, 3, 4 it is 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double process_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct FrameTimes {
    double median_ms = 0;
    // CPU of every thread (the driver's rasterisers too) per frame, which a
    // loaded machine disturbs less than the wall time.
    double cpu_ms = 0;
};

// Runs draw repeatedly and times each call by itself for the median, while the CPU time is one
// difference over the whole loop divided by the number of frames. The callable must leave its own
// context current, because the glFinish after it acts on whichever context that is.
template <typename Draw>
FrameTimes frame_times(int frames, Draw draw)
{
    std::vector<double> times;
    const double cpu_start = process_cpu_ms();
    for (int f = 0; f < frames; ++f) {
        auto start = std::chrono::steady_clock::now();
        draw();
        // GL calls may return before the work is done; without this wait the time would cover
        // little more than issuing the commands.
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return {median(times), (process_cpu_ms() - cpu_start) / frames};
}

// ---- ours ----------------------------------------------------------------

struct Ours {
    std::unique_ptr<GlRenderer> renderer;
    rizu::Scene scene;

    explicit Ours(const ChatScreen& c)
    {
        auto surface = HeadlessSurface::create();
        if (!surface)
            throw std::runtime_error(surface.error().to_string());
        // The renderer takes the surface over, so the local one must not be used after this.
        auto r = GlRenderer::create(std::move(*surface));
        if (!r)
            throw std::runtime_error(r.error().to_string());
        renderer = std::move(*r);
        (void)renderer->resize(kWidth, kHeight);
        renderer->set_background_appearance(rizu::WindowBackgroundAppearance::Opaque);
        // The mask covers the whole screen, so it cuts nothing off and both sides fill the same
        // area.
        const auto mask = rizu::ScaledMask::covering(rect(0, 0, kWidth, kHeight));
        auto color = [](const float* c) { return rizu::rgba_to_hsla(rizu::Rgba{c[0], c[1], c[2], c[3]}); };
        for (const Box& b : c.shadows) {
            rizu::Shadow s;
            // Both pairs of bounds and radii get the same box.
            s.element_bounds = s.bounds = rect(b.x, b.y, b.w, b.h);
            s.element_corner_radii = s.corner_radii = radii(b.radius);
            // The same number the anchor passes as its sigma for shadows; keep the two equal.
            s.blur_radius = 8;
            s.content_mask = mask;
            s.color = color(b.rgba);
            scene.insert_primitive(s);
        }
        for (const Box& b : c.quads) {
            rizu::Quad q;
            q.bounds = rect(b.x, b.y, b.w, b.h);
            q.corner_radii = radii(b.radius);
            q.content_mask = mask;
            q.fill = rizu::Fill::solid(color(b.rgba));
            scene.insert_primitive(q);
        }
        std::vector<rizu::AtlasTile> tiles;
        // One atlas entry per glyph id, each 7 × 10 with a flat coverage of 180, as in the
        // anchor's texture. The ids go in ascending order, so the position in tiles is the id that
        // Glyph::tile refers to.
        for (std::uint32_t g = 0; g < kTiles; ++g) {
            rizu::RenderGlyphParams key;
            key.glyph_id = g;
            auto tile = renderer->sprite_atlas()->get_or_insert_with(key, [] {
                return xstd::Result<std::optional<AtlasPixels>>(AtlasPixels{
                    {rizu::DevicePixels(kGlyphW), rizu::DevicePixels(kGlyphH)},
                    std::vector<std::uint8_t>(kGlyphW * kGlyphH, 180)});
            });
            tiles.push_back(**tile);
        }
        for (const Glyph& g : c.glyphs) {
            rizu::MonochromeSprite s;
            s.bounds = rect(g.x, g.y, kGlyphW, kGlyphH);
            s.content_mask = mask;
            s.color = rizu::hsla(0, 0, 0.1f, 1);
            s.tile = tiles[static_cast<std::size_t>(g.tile)];
            scene.insert_primitive(s);
        }
        // Comes after the last insert; draw() then hands the same scene to the renderer every
        // frame.
        scene.finish();
    }

    // The whole screen, as the anchor draws it: the renderer would otherwise
    // draw only what changed since its last frame, here nothing.
    void draw()
    {
        (void)renderer->make_current();
        renderer->draw_whole_next();
        if (auto drawn = renderer->draw(scene); !drawn)
            throw std::runtime_error(drawn.error().to_string());
    }
};

// ---- the minimal GL program -----------------------------------------------

constexpr const char* kAnchorVertex = R"GLSL(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec4 a_rect;   // x, y, w, h
layout(location = 2) in vec4 a_params; // kind, radius, sigma, tile
layout(location = 3) in vec4 a_color;
out vec2 v_pos;
flat out vec4 v_rect;
flat out vec4 v_params;
flat out vec4 v_color;
void main() {
    v_pos = a_pos; v_rect = a_rect; v_params = a_params; v_color = a_color;
    gl_Position = vec4(a_pos / vec2(1280.0, 800.0) * 2.0 - 1.0, 0.0, 1.0);
}
)GLSL";

// Works out a coverage for one pixel and scales the alpha by it. Kind 1 reads the glyph strip:
// tile 3 starts at 21 of 448 pixels. Kind 0 uses the distance to a rounded box: 0.5 on the edge, 1
// from half a pixel inside. Any other kind is a blurred box, the product of one error function
// difference per axis; halfway along an edge of a large box that is 0.25 × 1 × 2 = 0.5. Shadows
// ignore the radius.
constexpr const char* kAnchorFragment = R"GLSL(#version 330 core
in vec2 v_pos;
flat in vec4 v_rect;
flat in vec4 v_params;
flat in vec4 v_color;
out vec4 o_color;
uniform sampler2D u_glyphs;
float erf_approx(float x) {
    float a = abs(x);
    float d = 1.0 + 0.278393 * a + 0.230389 * a * a + 0.000972 * a * a * a + 0.078108 * a * a * a * a;
    return sign(x) * (1.0 - 1.0 / (d * d * d * d));
}
void main() {
    vec2 half_size = v_rect.zw * 0.5;
    vec2 p = v_pos - (v_rect.xy + half_size);
    float a;
    if (v_params.x == 1.0) {
        vec2 uv = (vec2(v_params.w * 7.0, 0.0) + (v_pos - v_rect.xy)) / vec2(448.0, 10.0);
        a = texture(u_glyphs, uv).r;
    } else if (v_params.x == 0.0) {
        float r = v_params.y;
        vec2 q = abs(p) - half_size + r;
        a = clamp(0.5 - (length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r), 0.0, 1.0);
    } else {
        float s = v_params.z * 1.41421356;
        vec2 lo = (p + half_size) / s, hi = (p - half_size) / s;
        a = 0.25 * (erf_approx(lo.x) - erf_approx(hi.x)) * (erf_approx(lo.y) - erf_approx(hi.y));
    }
    o_color = vec4(v_color.rgb, v_color.a * a);
}
)GLSL";

// Needs a current context. When the stage does not compile, the driver's log becomes the exception
// text, which main() prints.
GLuint compile_stage(GLenum stage, const char* text)
{
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        throw std::runtime_error(log);
    }
    return s;
}

struct Anchor {
    std::unique_ptr<HeadlessSurface> surface;
    // These names belong to the context of surface, so they mean something only while it is
    // current.
    GLuint program = 0, vao = 0, vbo = 0, texture = 0, fbo = 0, glyphs = 0;
    GLsizei vertices = 0;
    // 14 floats a vertex, in the order of the shader's inputs: position 2, rect 4, params 4,
    // colour 4.
    std::vector<float> data;

    explicit Anchor(const ChatScreen& c)
    {
        auto s = HeadlessSurface::create();
        if (!s)
            throw std::runtime_error(s.error().to_string());
        surface = std::move(*s);
        (void)surface->make_current();
        program = glCreateProgram();
        glAttachShader(program, compile_stage(GL_VERTEX_SHADER, kAnchorVertex));
        glAttachShader(program, compile_stage(GL_FRAGMENT_SHADER, kAnchorFragment));
        glLinkProgram(program);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // Drawing goes into a texture of the full screen size, whatever size the surface itself
        // has.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<std::uint8_t> atlas(kTiles * kGlyphW * kGlyphH, 180);
        glGenTextures(1, &glyphs);
        glBindTexture(GL_TEXTURE_2D, glyphs);
        // The rows are packed without padding. At 448 bytes a row the default alignment of 4 would
        // fit too, but another tile size or count might not.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kTiles * kGlyphW, kGlyphH, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
        // Only level 0 is uploaded. The default minifying filter expects mipmaps, and without this
        // the texture would be incomplete and not sample its contents.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        auto add = [&](float x, float y, float w, float h, float kind, float radius, float sigma, float tile,
                       const float* color) {
            // A blur reaches past its box, so the triangles grow by three sigma on each side. The
            // header shadow at x = 260, width 1020, sigma 8 covers 236 to 1304. The rect attribute
            // keeps the box as it was, since the shader measures from that. Quads and glyphs have
            // sigma 0 and do not grow.
            float grow = 3 * sigma;
            float x0 = x - grow, y0 = y - grow, x1 = x + w + grow, y1 = y + h + grow;
            // Two triangles that share a diagonal. They wind in opposite directions, so turning on
            // face culling would drop half of each shape.
            const float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x0, y1}, {x1, y1}};
            for (const auto& p : corners)
                data.insert(data.end(), {p[0], p[1], x, y, w, h, kind, radius, sigma, tile, color[0], color[1],
                                         color[2], color[3]});
        };
        // All shapes go out in one draw call and blend in buffer order, so shadows must come
        // first, then quads, then text.
        for (const Box& b : c.shadows)
            add(b.x, b.y, b.w, b.h, 2, b.radius, 8, 0, b.rgba);
        for (const Box& b : c.quads)
            add(b.x, b.y, b.w, b.h, 0, b.radius, 0, 0, b.rgba);
        const float text[4] = {0.08f, 0.08f, 0.08f, 1};
        for (const Glyph& g : c.glyphs)
            add(g.x, g.y, kGlyphW, kGlyphH, 1, 0, 0, static_cast<float>(g.tile), text);
        // 4 + 300 + 3,000 shapes of 6 vertices each make 19,824.
        vertices = static_cast<GLsizei>(data.size() / 14);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const int sizes[4] = {2, 4, 4, 4};
        // The offset counts floats and goes 0, 2, 6, 10; a++ in the loop header steps the
        // attribute and its offset together. Each pointer call ties the attribute to the buffer
        // bound at that moment, so vbo must be bound before the loop.
        for (GLuint a = 0, offset = 0; a < 4; offset += sizes[a++]) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, 14 * sizeof(float),
                                  reinterpret_cast<const void*>(offset * sizeof(float)));
        }
    }

    // The vertices are uploaded every frame, as the renderer uploads its records.
    void draw()
    {
        (void)surface->make_current();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        // Colour is blended by the source alpha. The alpha channel only adds up, so it stays at
        // the 1 it was cleared to.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        glUseProgram(program);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        // Gives the same buffer name new storage, so the attribute pointers kept in the vertex
        // array still hold.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STREAM_DRAW);
        // u_glyphs is never set and so reads texture unit 0, which is also the unit active here.
        glBindTexture(GL_TEXTURE_2D, glyphs);
        glDrawArrays(GL_TRIANGLES, 0, vertices);
    }
};

// Expects kWidth × kHeight × 4 bytes, four per pixel, and writes the rows in the order they are
// stored.
bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgba)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, with a value other than 0; the file and the
    // write structs are then released and the caller gets false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < kHeight; ++y)
        png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * kWidth * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a write that fails this late also counts as a
    // failure.
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7, frames = 15;
    std::string png;
    // Arguments are read in pairs of flag and value. An unknown flag is skipped with its value,
    // and a last argument without a partner is ignored. A count that is no number reads as 0 and
    // becomes 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--rounds")
            rounds = std::max(std::atoi(argv[i + 1]), 1);
        else if (flag == "--frames")
            frames = std::max(std::atoi(argv[i + 1]), 1);
        else if (flag == "--png")
            png = argv[i + 1];
    }
    try {
        ChatScreen screen = chat_screen();
        Ours ours(screen);
        Anchor anchor(screen);
        // Programs compiled and buffers sized before the timed rounds.
        ours.draw();
        anchor.draw();
        // The anchor drew last, so the renderer's context has to be made current again before its
        // pixels are read. A picture that cannot be written is only reported; the timing goes on.
        if (!png.empty()) {
            (void)ours.renderer->make_current();
            if (!write_png(png, ours.renderer->read_pixels()))
                fmt::print(stderr, "could not write {}\n", png);
        }
        std::vector<double> ours_ms, anchor_ms, ratios, ours_cpu, anchor_cpu, cpu_ratios;
        for (int r = 0; r < rounds; ++r) {
            FrameTimes a, o;
            // The side that goes first alternates by round, so neither one always gets the slot
            // right after the other.
            if (r % 2 == 0) {
                o = frame_times(frames, [&] { ours.draw(); });
                a = frame_times(frames, [&] { anchor.draw(); });
            } else {
                a = frame_times(frames, [&] { anchor.draw(); });
                o = frame_times(frames, [&] { ours.draw(); });
            }
            ours_ms.push_back(o.median_ms);
            anchor_ms.push_back(a.median_ms);
            // Both times come from the same round, so a load that slows both largely cancels out:
            // 3.0 ms against 1.5 ms gives 2.00, and so does 6.0 against 3.0.
            ratios.push_back(o.median_ms / a.median_ms);
            ours_cpu.push_back(o.cpu_ms);
            anchor_cpu.push_back(a.cpu_ms);
            cpu_ratios.push_back(o.cpu_ms / a.cpu_ms);
        }
        fmt::print("chat-like screen {}x{}: {} glyphs, {} quads, {} shadows; {} rounds of {} frames\n", kWidth,
                   kHeight, screen.glyphs.size(), screen.quads.size(), screen.shadows.size(), rounds, frames);
        fmt::print("renderer  min {:.2f} ms  median {:.2f} ms\n", *std::min_element(ours_ms.begin(), ours_ms.end()),
                   median(ours_ms));
        fmt::print("minimal GL min {:.2f} ms  median {:.2f} ms\n",
                   *std::min_element(anchor_ms.begin(), anchor_ms.end()), median(anchor_ms));
        // The smallest ratio of any one round, which need not equal the ratio of the two minimums
        // printed above.
        fmt::print("ratio     min {:.2f}  median {:.2f}\n", *std::min_element(ratios.begin(), ratios.end()),
                   median(ratios));
        auto min_of = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
        fmt::print("CPU per frame: renderer min {:.2f} median {:.2f} ms, minimal GL min {:.2f} median {:.2f} ms, "
                   "ratio min {:.2f} median {:.2f}\n",
                   min_of(ours_cpu), median(ours_cpu), min_of(anchor_cpu), median(anchor_cpu), min_of(cpu_ratios),
                   median(cpu_ratios));
    } catch (const std::exception& e) {
        fmt::print(stderr, "frame floor: {}\n", e.what());
        return 1;
    }
    return 0;
}
