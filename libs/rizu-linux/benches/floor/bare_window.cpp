// The floor of a window: SDL2 with an OpenGL 3.3 core context that clears
// and swaps once, prints "frame W H" like the framework's examples, then
// waits for its window to close. The size is the program's it stands beside.
// With --draw it also draws one blended, textured quad through a shader
// program: the least a drawing window asks of the GL driver, which on a
// software driver compiles machine code at the first draw.
// With --programs it compiles, links and draws once each of the programs the
// program's first screen is drawn with (solid and outlined boxes, text and
// plain shadows without the rounded-mask test; text inside a rounded mask,
// as in the welcome cards; the links' underlines), from the renderer's own
// sources, then clears and shows the frame: the driver's share of the
// program's first frame.
// With --keys it is the floor of a key's glyph instead: a 1280x800 window
// titled "GL Entry" where each "m" key draws one glyph-sized textured quad
// into a frame texture and shows just that rectangle, read back and put on
// the window as a renderer shows a small change; BackSpace clears the line.
// With --spinner ("GL Spinner") it is the floor of a spinner: every 150 ms
// the quad moves within a glyph's box and that box is shown the same way.
//
//   rizu-linux_bare_window [WIDTH HEIGHT] [--draw | --programs]
//   rizu-linux_bare_window --keys | --spinner

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/shaders.hpp"

namespace {

GLuint compile(GLenum stage, const char* source)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint link(const char* vertex, const char* fragment)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    return program;
}

// A 16x16 texture of the given pixels, filtered linearly, bound; with a
// vertex array bound for the quads drawn from it.
GLuint tile_texture(GLint internal_format, GLenum format, const unsigned char* pixels)
{
    GLuint vertex_array = 0;
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, 16, 16, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return texture;
}

// One quad over most of the window, a 16x16 texture tinted and blended.
void draw_textured_quad()
{
    const char* vertex = "#version 330 core\n"
                         "out vec2 uv;\n"
                         "void main() {\n"
                         "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                         "  uv = p;\n"
                         "  gl_Position = vec4(p * 1.6 - 0.8, 0.0, 1.0);\n"
                         "}\n";
    const char* fragment = "#version 330 core\n"
                           "in vec2 uv;\n"
                           "uniform sampler2D t;\n"
                           "out vec4 color;\n"
                           "void main() { color = texture(t, uv) * vec4(0.2, 0.4, 0.8, 0.9); }\n";
    GLuint program = link(vertex, fragment);
    unsigned char pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16 * 4; ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    tile_texture(GL_RGBA8, GL_RGBA, pixels);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// The programs of the program's first frame, each drawn once over a zeroed
// record (no area) as the renderer's warm-up draws them: a software driver
// compiles a program's code at its first draw.
void draw_first_frame_programs()
{
    namespace shaders = rizu_linux::shaders;
    const shaders::ProgramSource sources[] = {
        shaders::without_mask(shaders::solid_quad()),
        shaders::without_mask(shaders::quad(true)),
        shaders::without_mask(shaders::monochrome_sprite()),
        shaders::without_mask(shaders::plain_corner_shadow()),
        shaders::monochrome_sprite(),
        shaders::underline(),
    };
    std::vector<unsigned char> zeros(1024);
    GLuint records = 0, records_texture = 0, globals = 0;
    glGenBuffers(1, &records);
    glBindBuffer(GL_TEXTURE_BUFFER, records);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(zeros.size()), zeros.data(), GL_STATIC_DRAW);
    glGenTextures(1, &records_texture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, records_texture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_R32UI, records);
    glActiveTexture(GL_TEXTURE0);
    glGenBuffers(1, &globals);
    glBindBuffer(GL_UNIFORM_BUFFER, globals);
    glBufferData(GL_UNIFORM_BUFFER, 32, zeros.data(), GL_STREAM_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, globals);
    unsigned char coverage[16 * 16] = {};
    tile_texture(GL_R8, GL_RED, coverage);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    for (const shaders::ProgramSource& source : sources) {
        const GLuint program = link(source.vertex.c_str(), source.fragment.c_str());
        glUseProgram(program);
        glUniform1i(glGetUniformLocation(program, "u_records"), 1);
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
        glUniformBlockBinding(program, glGetUniformBlockIndex(program, "GlobalParams"), 0);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
}

// Where the key bench types: the text box of its entries.
constexpr int entry_x = 300, entry_y = 700, entry_width = 560, entry_height = 44;
constexpr int glyph_width = 12, glyph_height = 24, glyph_advance = 14;
constexpr int frame_width = 1280, frame_height = 800;

// A frame texture the size of the window in which glyph-sized quads are
// drawn, each change shown by reading back just its rectangle and putting it
// on the window, as a renderer shows a small change.
class GlyphFrame {
public:
    bool open(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
            std::fprintf(stderr, "not an X11 window\n");
            return false;
        }
        m_display = info.info.x11.display;
        m_drawable = info.info.x11.window;
        XGetWindowAttributes(m_display, m_drawable, &m_attributes);
        m_gc = XCreateGC(m_display, m_drawable, 0, nullptr);

        // The frame's rows run top-down, as the window's: y is the window's.
        GLuint program = link("#version 330 core\n"
                              "uniform vec4 box;\n"
                              "out vec2 uv;\n"
                              "void main() {\n"
                              "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                              "  uv = p;\n"
                              "  vec2 at = box.xy + p * box.zw;\n"
                              "  gl_Position = vec4(at.x / 640.0 - 1.0, at.y / 400.0 - 1.0, 0.0, 1.0);\n"
                              "}\n",
                              "#version 330 core\n"
                              "in vec2 uv;\n"
                              "uniform sampler2D coverage;\n"
                              "out vec4 color;\n"
                              "void main() { color = vec4(0.1, 0.1, 0.1, texture(coverage, uv).r); }\n");
        unsigned char coverage[16 * 16];
        for (int i = 0; i < 16 * 16; ++i)
            coverage[i] = static_cast<unsigned char>(i * 37);
        const GLuint glyph = tile_texture(GL_R8, GL_RED, coverage);
        GLuint target = 0, framebuffer = 0;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame_width, frame_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        glBindTexture(GL_TEXTURE_2D, glyph);
        glViewport(0, 0, frame_width, frame_height);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(program);
        m_box = glGetUniformLocation(program, "box");

        // The whole frame once, flipped into the window's back buffer.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, frame_width, frame_height, 0, frame_height, frame_width, 0, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
        SDL_GL_SwapWindow(window);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        return true;
    }
    ~GlyphFrame()
    {
        if (m_gc)
            XFreeGC(m_display, m_gc);
    }

    void clear(int x, int y, int width, int height)
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    void draw_glyph(int x, int y)
    {
        glUniform4f(m_box, static_cast<float>(x), static_cast<float>(y), glyph_width, glyph_height);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    void show(int x, int y, int width, int height)
    {
        m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
        XImage* image = XCreateImage(m_display, m_attributes.visual, 24, ZPixmap, 0,
                                     reinterpret_cast<char*>(m_pixels.data()), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 32, width * 4);
        image->byte_order = LSBFirst;
        XPutImage(m_display, m_drawable, m_gc, image, 0, 0, x, y, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        image->data = nullptr;
        XDestroyImage(image);
        XFlush(m_display);
    }

private:
    Display* m_display = nullptr;
    Window m_drawable = 0;
    XWindowAttributes m_attributes{};
    GC m_gc = nullptr;
    GLint m_box = -1;
    std::vector<unsigned> m_pixels;
};

int type_into_window(SDL_Window* window)
{
    GlyphFrame frame;
    if (!frame.open(window))
        return 1;
    std::printf("frame %d %d\n", frame_width, frame_height);
    std::fflush(stdout);
    int typed = 0;
    for (SDL_Event e; SDL_WaitEvent(&e);) {
        if (e.type == SDL_QUIT)
            break;
        if (e.type != SDL_KEYDOWN)
            continue;
        if (e.key.keysym.sym == SDLK_BACKSPACE) {
            typed = 0;
            frame.clear(entry_x, entry_y, entry_width, entry_height);
            frame.show(entry_x, entry_y, entry_width, entry_height);
        } else if (e.key.keysym.sym == SDLK_m && (e.key.keysym.mod & KMOD_CTRL) == 0) {
            const int x = entry_x + 10 + (typed++ % 35) * glyph_advance, y = entry_y + 10;
            frame.draw_glyph(x, y);
            frame.show(x, y, glyph_width, glyph_height);
        }
    }
    return 0;
}

// A spinner's floor: every 150 ms one glyph-sized quad moves by a step in
// a glyph's box, and just that box is shown.
int spin_in_window(SDL_Window* window)
{
    GlyphFrame frame;
    if (!frame.open(window))
        return 1;
    std::printf("frame %d %d\n", frame_width, frame_height);
    std::fflush(stdout);
    constexpr int x = entry_x, y = entry_y, box = glyph_width + 4;
    Uint32 next = SDL_GetTicks();
    for (int step = 0;; ++step) {
        frame.clear(x, y, box, glyph_height);
        frame.draw_glyph(x + step % 5, y);
        frame.show(x, y, box, glyph_height);
        next += 150;
        for (SDL_Event e;;) {
            const Uint32 now = SDL_GetTicks();
            if (static_cast<Sint32>(next - now) <= 0)
                break;
            if (SDL_WaitEventTimeout(&e, static_cast<int>(next - now)) && e.type == SDL_QUIT)
                return 0;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool keys = argc > 1 && std::strcmp(argv[1], "--keys") == 0;
    const bool spinner = argc > 1 && std::strcmp(argv[1], "--spinner") == 0;
    const bool draw = argc > 1 && std::strcmp(argv[argc - 1], "--draw") == 0;
    const bool programs = argc > 1 && std::strcmp(argv[argc - 1], "--programs") == 0;
    if (draw || programs)
        --argc;
    const bool glyphs = keys || spinner;
    const int width = glyphs ? frame_width : argc > 2 ? std::max(std::atoi(argv[1]), 1) : 480;
    const int height = glyphs ? frame_height : argc > 2 ? std::max(std::atoi(argv[2]), 1) : 320;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    const char* title = keys ? "GL Entry" : spinner ? "GL Spinner" : "bare";
    SDL_Window* window = SDL_CreateWindow(title, glyphs ? 0 : 80, glyphs ? 0 : 60, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    if (glyphs) {
        const int status = keys ? type_into_window(window) : spin_in_window(window);
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return status;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (programs)
        draw_first_frame_programs();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (draw)
        draw_textured_quad();
    SDL_GL_SwapWindow(window);
    std::printf("frame %d %d\n", w, h);
    std::fflush(stdout);
    for (SDL_Event e; SDL_WaitEvent(&e);)
        if (e.type == SDL_QUIT)
            break;
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
