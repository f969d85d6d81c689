#pragma once

#include <initializer_list>
#include <string>

#include "xstd/error.hpp"

// A shared library opened at run time, for optional dependencies that only
// some paths need (image decoders, the keyring): a program that never takes
// those paths never maps them. Libraries stay loaded for the life of the
// process: several of them (GLib's type system among them) cannot be unloaded.
namespace xstd {

class SharedLibrary {
public:
    // The first of `names` (sonames or paths) that opens; the error lists why
    // each failed.
    static Result<SharedLibrary> open(std::initializer_list<std::string> names);

    // A module of this program: `file_name` beside the executable, else the
    // one at `built_path` (where the build left it).
    static Result<SharedLibrary> open_module(const std::string& file_name, const std::string& built_path);

    // A function or object of the library; `T` is its pointer type.
    template <typename T>
    Result<T> symbol(const char* name) const
    {
        auto address = XSTD_TRY(lookup(name));
        return reinterpret_cast<T>(address);
    }

    const std::string& name() const { return m_name; }

private:
    Result<void*> lookup(const char* name) const;

    void* m_handle = nullptr;
    std::string m_name;
};

} // namespace xstd

// The function `name` of `library`, typed by its declaration in the library's
// own header: `XSTD_TRY(XSTD_LIBRARY_FUNCTION(lib, TIFFClose))`.
#define XSTD_LIBRARY_FUNCTION(library, name) (library).symbol<decltype(&::name)>(#name)
