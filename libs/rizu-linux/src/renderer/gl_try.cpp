/*
 * Turns GL's recorded error flags into Result errors, one per check.
 */
#include "renderer/gl_try.hpp"

#include <epoxy/gl.h>

namespace rizu_linux {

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
    // Other flags may still be set, and the next check would blame them on its own call.
    clear_gl_errors();
    return xstd::errf("{} failed with GL error 0x{:x}", what, e);
}

} // namespace rizu_linux
