/*
 * Loads a shared library at run time with dlopen, taking the first candidate name that opens, and
 * resolves symbols in it; failures come back as error results that carry the loader's own text.
 */
#include "xstd/shared_library.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace xstd {

Result<SharedLibrary> SharedLibrary::open(std::initializer_list<std::string> names)
{
    std::string reasons;
    for (const std::string& name : names) {
        // RTLD_LOCAL: the library's symbols stay out of the global namespace,
        // so nothing linked later binds to it by accident.
        if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            SharedLibrary library;
            library.m_handle = handle;
            library.m_name = name;
            return library;
        }
        const char* why = dlerror();
        reasons += reasons.empty() ? "" : "; ";
        reasons += why ? why : name + ": cannot be opened";
    }
    if (reasons.empty())
        return err("no library named");
    return errf("the library is not available ({})", reasons);
}

Result<SharedLibrary> SharedLibrary::open_module(const std::string& file_name, const std::string& built_path)
{
    std::error_code ec;
    // The file beside the running executable comes before the built path; if the link can't be
    // read, the built path is the one candidate.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return open({built_path});
    return open({(program.parent_path() / file_name).string(), built_path});
}

Result<void*> SharedLibrary::lookup(const char* name) const
{
    // Drops any stale error, so that dlerror() after dlsym speaks of this lookup alone.
    dlerror();
    void* address = dlsym(m_handle, name);
    if (const char* why = dlerror())
        return errf("{} has no symbol {}: {}", m_name, name, why);
    if (!address)
        return errf("{} has no symbol {}", m_name, name);
    return address;
}

} // namespace xstd
