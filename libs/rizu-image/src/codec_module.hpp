#pragma once

// Opening the decoder module of codec_table.hpp on first use.

#include <initializer_list>
#include <string>

#include <fmt/format.h>
#include <xstd/error.hpp>

#include "codec_table.hpp"

namespace rizu_image::codecs {

// Opens the first module of `paths` that loads and has the table.
xstd::Result<const Table*> load_module(std::initializer_list<std::string> paths);

enum class Module { Raster, Svg };

// The module beside the program, else the one of this build; opened once.
const xstd::Result<const Table*>& module(Module which);

// `what`'s frames, or its error; a missing module is an error naming `what`.
template <typename Call>
xstd::Result<std::vector<Frame>> run(Module which, const char* what, Call call)
{
    const auto& table = module(which);
    if (!table)
        return xstd::err(xstd::Error(table.error()).context(fmt::format("{}: the decoder is not available", what)));
    Decoded out;
    call(**table, out);
    if (!out.error.empty())
        return xstd::err(std::move(out.error));
    return std::move(out.frames);
}

} // namespace rizu_image::codecs
