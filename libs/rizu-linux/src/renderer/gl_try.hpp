#pragma once

#include <expected>
#include <utility>

// Returns the error of a Result<void> from the enclosing function.
#define GL_TRY(expr)                                                       \
    do {                                                                   \
        if (auto gl_try_result_ = (expr); !gl_try_result_)                 \
            return std::unexpected(std::move(gl_try_result_.error()));     \
    } while (0)
