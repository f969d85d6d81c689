#pragma once

#include <expected>
#include <string_view>
#include <utility>

#include "xstd/error.hpp"

// Returns the error of a Result<void> from the enclosing function.
#define GL_TRY(expr)                                                       \
    do {                                                                   \
        if (auto gl_try_result_ = (expr); !gl_try_result_)                 \
            return std::unexpected(std::move(gl_try_result_.error()));     \
    } while (0)

namespace rizu_linux {

inline constexpr std::string_view renderer_log_target = "rizu_linux::renderer";

// Drops the GL errors raised so far, so that the next check sees only its own.
void clear_gl_errors();
// An error naming `what` when GL raised one since the errors were last read.
xstd::Result<void> check_gl(std::string_view what);

} // namespace rizu_linux
