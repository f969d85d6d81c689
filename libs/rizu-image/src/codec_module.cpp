#include "codec_module.hpp"

#include <filesystem>
#include <system_error>

#include <xstd/shared_library.hpp>

#include "rizu_image_codecs_path.hpp"

namespace rizu_image::codecs {

xstd::Result<const Table*> load_module(std::initializer_list<std::string> paths)
{
    auto library = XSTD_TRY(xstd::SharedLibrary::open(paths));
    auto entry = XSTD_TRY(library.symbol<const Table* (*)()>(RIZU_IMAGE_CODECS_ENTRY));
    return entry();
}

const xstd::Result<const Table*>& module()
{
    static const xstd::Result<const Table*> table = [] {
        std::error_code ec;
        std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        std::string beside = (program.parent_path() / RIZU_IMAGE_CODECS_NAME).string();
        return load_module({beside, RIZU_IMAGE_CODECS_BUILT});
    }();
    return table;
}

} // namespace rizu_image::codecs
