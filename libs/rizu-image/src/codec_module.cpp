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

const xstd::Result<const Table*>& module()
{
    static const xstd::Result<const Table*> table = []() -> xstd::Result<const Table*> {
        return table_of(XSTD_TRY(xstd::SharedLibrary::open_module(RIZU_IMAGE_CODECS_NAME, RIZU_IMAGE_CODECS_BUILT)));
    }();
    return table;
}

} // namespace rizu_image::codecs
