// The floor of a window: SDL2 with an OpenGL 3.3 core context that clears
// and swaps once, prints "frame W H" like the framework's examples, then
// waits for its window to close. The size is the program's it stands beside.
// With --draw it also draws one blended, textured quad through a shader
// program: the least a drawing window asks of the GL driver, which on a
// software driver compiles machine code at the first draw.
//
//   rizu-linux_bare_window [WIDTH HEIGHT] [--draw]

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

GLuint compile(GLenum stage, const char* source)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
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
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(program);
    GLuint vertex_array = 0;
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    unsigned char pixels[16 * 16 * 4];
    for (int i = 0; i < 16 * 16 * 4; ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace

int main(int argc, char** argv)
{
    const bool draw = argc > 1 && std::strcmp(argv[argc - 1], "--draw") == 0;
    if (draw)
        --argc;
    const int width = argc > 2 ? std::max(std::atoi(argv[1]), 1) : 480;
    const int height = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 320;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("bare", 80, 60, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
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
