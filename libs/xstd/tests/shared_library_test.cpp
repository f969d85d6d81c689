/*
 * Opens system libraries by a list of candidate names and looks up functions in them by name, with
 * failures returned as errors.
 */
#include <gtest/gtest.h>

#include "xstd/shared_library.hpp"

namespace {

TEST(SharedLibrary, OpensTheFirstNameThatLoadsAndFindsItsFunctions)
{
    // The first name can't be loaded, so the second is tried, and name() tells which one was
    // opened.
    auto library = xstd::SharedLibrary::open({"libnot-installed-anywhere.so.9", "libm.so.6"});
    ASSERT_TRUE(library) << library.error().to_string();
    EXPECT_EQ(library->name(), "libm.so.6");
    // The caller supplies the function type; the name alone carries no signature to check it
    // against.
    auto cosine = library->symbol<double (*)(double)>("cos");
    ASSERT_TRUE(cosine) << cosine.error().to_string();
    EXPECT_DOUBLE_EQ((*cosine)(0.0), 1.0);
}

TEST(SharedLibrary, MissingLibraryOrSymbolIsAnErrorNamingIt)
{
    auto missing = xstd::SharedLibrary::open({"libnot-installed-anywhere.so.9", "libnor-this.so.1"});
    ASSERT_FALSE(missing);
    std::string message = missing.error().to_string();
    // The error names each candidate tried, not just the last.
    EXPECT_NE(message.find("libnot-installed-anywhere.so.9"), std::string::npos) << message;
    EXPECT_NE(message.find("libnor-this.so.1"), std::string::npos) << message;

    auto library = xstd::SharedLibrary::open({"libm.so.6"});
    ASSERT_TRUE(library);
    auto absent = library->symbol<void (*)()>("no_such_function_here");
    ASSERT_FALSE(absent);
    EXPECT_NE(absent.error().to_string().find("no_such_function_here"), std::string::npos);
}

} // namespace
