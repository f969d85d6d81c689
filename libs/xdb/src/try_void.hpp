#pragma once

#include "xstd/error.hpp"

// Returns the error of a Result<void> from the enclosing function.
#define XDB_TRY_VOID(expr)                                                    \
    do {                                                                      \
        if (auto xdb_try_result_ = (expr); !xdb_try_result_)                  \
            return std::unexpected<::xstd::Error>(                            \
                std::move(xdb_try_result_).error());                          \
    } while (0)
