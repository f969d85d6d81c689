/*
 * Opens a decoder library, looks up its entry function by name and calls it to get the table of
 * decoders; a failure to open or to find the symbol is returned as an error.
 */
#include "codec_module.hpp"

#include <xstd/shared_library.hpp>

#include "rizu_image_codecs_path.hpp"

namespace rizu_image::codecs {

namespace {

xstd::Result<const Table*> table_of(const xstd::SharedLibrary& library)
{
    auto entry = XSTD_TRY(library.symbol<const Table* (*)()>(RIZU_IMAGE_CODECS_ENTRY));
    return entry();
}

} // namespace

xstd::Result<const Table*> load_module(std::initializer_list<std::string> paths)
{
    return table_of(XSTD_TRY(xstd::SharedLibrary::open(paths)));
}

const xstd::Result<const Table*>& module(Module which)
{
    auto open = [](const char* name, const char* built) -> xstd::Result<const Table*> {
        return table_of(XSTD_TRY(xstd::SharedLibrary::open_module(name, built)));
    };
    // Each static is initialised on first request, so asking for one module never opens the other;
    // a failure is kept and not retried.
    if (which == Module::Svg) {
        static const xstd::Result<const Table*> svg = open(RIZU_IMAGE_SVG_NAME, RIZU_IMAGE_SVG_BUILT);
        return svg;
    }
    static const xstd::Result<const Table*> raster = open(RIZU_IMAGE_CODECS_NAME, RIZU_IMAGE_CODECS_BUILT);
    return raster;
}

} // namespace rizu_image::codecs
