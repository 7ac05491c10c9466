// The runtime binding, checked against a library every Debian machine has: zlib, whose
// version function must answer the version its header was built with.

#include "RuntimeLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

using testing::HasSubstr;
using ZarvelPlatform::RuntimeLibrary;

namespace {

// The library that can be loaded also supplies the name that messages must quote. The last test
// spells "libz.so.1" out, so both have to change together.
const char* const PresentLibrary = "libz.so.1";
const char* const AbsentLibrary = "libzarvel-no-such-runtime.so";

// Error is named by the caller and Action is deduced from the lambda. An exception of another type
// passes through and fails the test by itself. When nothing is thrown, ADD_FAILURE records that
// without leaving the function, and the empty text lets the caller's checks run on.
template <typename Error, typename Action> std::string messageOf(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error was thrown";
    return std::string();
}

TEST(RuntimeLibrary, BindsAnEntryPointByName) {
    RuntimeLibrary library(PresentLibrary);
    EXPECT_EQ(library.name(), PresentLibrary);
    auto version = library.bindByName<const char* (*)()>("zlibVersion");
    // ZLIB_VERSION is fixed when the test is compiled, the answer comes from the library loaded at
    // run time. The texts are compared, not the pointers.
    EXPECT_STREQ(version(), ZLIB_VERSION);
}

TEST(RuntimeLibrary, OrdinalsAreSymbolsNamedAfterTheNumber) {
    EXPECT_EQ(RuntimeLibrary::ordinalSymbol(72), "ordinal_72");
    EXPECT_EQ(RuntimeLibrary::ordinalSymbol(0), "ordinal_0");
    EXPECT_EQ(RuntimeLibrary::ordinalSymbol(130), "ordinal_130");
}

TEST(RuntimeLibrary, MissingLibraryNamesTheLibrary) {
    std::string message =
        messageOf<RuntimeLibrary::Load_NotFound>([] { RuntimeLibrary library(AbsentLibrary); });
    EXPECT_THAT(message, HasSubstr(std::string("\"") + AbsentLibrary + "\""));
}

TEST(RuntimeLibrary, MissingEntryPointsNameLibraryAndEntryPoint) {
    RuntimeLibrary library(PresentLibrary);
    std::string byName =
        messageOf<RuntimeLibrary::Bind_NotFound>([&] { library.entryByName("noSuchEntryPoint"); });
    EXPECT_THAT(byName, HasSubstr("\"libz.so.1\""));
    EXPECT_THAT(byName, HasSubstr("\"noSuchEntryPoint\""));

    std::string byOrdinal = messageOf<RuntimeLibrary::Bind_NotFound>([&] { library.entryByOrdinal(72); });
    EXPECT_THAT(byOrdinal, HasSubstr("\"libz.so.1\""));
    // A failed look-up by ordinal must show both the symbol tried and the plain number.
    EXPECT_THAT(byOrdinal, HasSubstr("\"ordinal_72\" (ordinal 72)"));
}

} // namespace
