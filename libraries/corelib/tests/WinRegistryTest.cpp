/*
 * Checks WinRegistry, its path redirection, its string and list values and its exceptions, against
 * a registry kept in files by RegistryStore. The fixture supplies the store, and its helper writes
 * raw bytes under the same root, so a test can read forms that the setters would not write. Error
 * tests compare the full message and the template, so a changed wording shows up here. Redirection
 * hangs on the ZARVEL_ENV variable of the process, which a test has to remove before it looks at
 * the real keys.
 */
#include "WinRegistry.h"

#include "FileContents.h"
#include "RegistryStore.h"
#include "RegistryTestStore.h"

#include <gtest/gtest.h>

using namespace ZarvelCorelib;

namespace {

const std::string hklm = "HKEY_LOCAL_MACHINE";
const std::string resources = "SOFTWARE\\Zarvel\\Resources";

class WinRegistryTest : public ::testing::Test {
protected:
    // Writes a value straight into the store, bypassing WinRegistry.
    void store(const std::string& key, const std::string& name, std::uint32_t type,
               const std::string& bytes) {
        // The key has to exist before its value is written. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ZarvelPlatform::RegistryStore direct(registry.root());
        ASSERT_EQ(direct.createKey(hklm, key), ZarvelPlatform::RegistryStatus::Ok);
        ASSERT_EQ(direct.writeValue(hklm, key, name, {type, bytes}), ZarvelPlatform::RegistryStatus::Ok);
    }

    ZarvelTest::RegistryTestStore registry;
};

TEST_F(WinRegistryTest, RedirectionByZarvelEnv) {
    EXPECT_EQ(WinRegistry::redirectPath("SOFTWARE/Zarvel/Resources"), resources);
    EXPECT_EQ(WinRegistry::redirectPath("SOFTWARE\\Zarvel\\Resources\\Sub"),
              "SOFTWARE\\Zarvel\\Resources\\Sub");
    setenv("ZARVEL_ENV", "SOFTWARE\\Zarvel\\Test", 1);
    EXPECT_EQ(WinRegistry::redirectPath("SOFTWARE/Zarvel/Resources"), "SOFTWARE\\Zarvel\\Test");
    EXPECT_EQ(WinRegistry::redirectPath("SOFTWARE\\Zarvel\\Resources\\Sub"), "SOFTWARE\\Zarvel\\Test\\Sub");
    // The replacement works on the text, not on whole path parts, so a key that merely begins with
    // the same letters moves too. It is also case-sensitive, as the next check shows.
    EXPECT_EQ(WinRegistry::redirectPath("SOFTWARE\\Zarvel\\ResourcesX"), "SOFTWARE\\Zarvel\\TestX");
    EXPECT_EQ(WinRegistry::redirectPath("Software\\Zarvel\\Resources"), "Software\\Zarvel\\Resources");
    // An empty variable still counts as set: the prefix is replaced by nothing and "\Sub" remains.
    setenv("ZARVEL_ENV", "", 1);
    EXPECT_EQ(WinRegistry::redirectPath("SOFTWARE\\Zarvel\\Resources\\Sub"), "\\Sub");

    // A redirected write lands under the other key of the store.
    setenv("ZARVEL_ENV", "SOFTWARE\\Zarvel\\Test", 1);
    WinRegistry::setString(hklm, resources, "StartupLogDir", "/logs");
    // Without this the read below would be redirected as well and would not show where the write
    // landed. Value names are found regardless of case.
    unsetenv("ZARVEL_ENV");
    EXPECT_EQ(WinRegistry::getString(hklm, "SOFTWARE\\Zarvel\\Test", "startuplogdir"), "/logs");
    EXPECT_THROW(WinRegistry::getString(hklm, resources, "StartupLogDir"), WinRegistry::Get_NotFound);
}

TEST_F(WinRegistryTest, RootNamesAreExact) {
    try {
        WinRegistry::getString("hkey_local_machine", resources, "x");
        // Reached only when nothing was thrown. An exception of another type passes the catch and
        // fails the test as well.
        FAIL();
    } catch (const WinRegistry::Get_BadArguments& e) {
        EXPECT_EQ(e.getMessage(true), "Get_BadArguments: Invalid argument \"hkey_local_machine\"");
        EXPECT_EQ(e.getTemplate(), "@winregistry.get.bad-arguments{Invalid argument \"%\"};");
    }
    try {
        WinRegistry::setString("HKLM", resources, "x", "v");
        FAIL();
    } catch (const WinRegistry::Set_BadArguments& e) {
        EXPECT_EQ(e.getMessage(true), "Set_BadArguments: Invalid argument \"HKLM\"");
        EXPECT_EQ(e.getTemplate(), "@winregistry.set.bad-arguments{Invalid argument \"%\"};");
    }
    // The refused setString must not have created anything, not even the store itself.
    EXPECT_EQ(ZarvelTest::listDirectory(registry.temp().path()), std::vector<std::string>{});
}

TEST_F(WinRegistryTest, StringRoundTripsAndStoredForms) {
    WinRegistry::setString(hklm, resources, "Plain", "C:/data");
    EXPECT_EQ(WinRegistry::getString(hklm, resources, "plain"), "C:/data");
    // The explicit length keeps the closing zero byte in the stored data; reading takes it off
    // again.
    store(resources, "Terminated", 1, std::string("text\0", 5));
    EXPECT_EQ(WinRegistry::getString(hklm, resources, "Terminated"), "text");
    store(resources, "Empty", 1, std::string("\0", 1));
    EXPECT_EQ(WinRegistry::getString(hklm, resources, "Empty"), "");
    std::string longText(1000, 'x');
    // A distinct ending makes a value that was cut short show up in the comparison.
    longText += "end";
    WinRegistry::setString(hklm, resources, "Long", longText);
    EXPECT_EQ(WinRegistry::getString(hklm, resources, "Long"), longText);
}

TEST_F(WinRegistryTest, WrongTypeNamesBothTypes) {
    // Type 2 stands in the store while getString asks for type 1, and the message names both
    // numbers.
    store(resources, "Expand", 2, "%PATH%");
    try {
        WinRegistry::getString(hklm, resources, "Expand");
        FAIL();
    } catch (const WinRegistry::Get_WrongType& e) {
        EXPECT_EQ(e.getMessage(false),
                  " Cannot get \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\Resources\"->\"Expand\" "
                  "of type 1 because the actual type is 2");
        EXPECT_EQ(
            e.getTemplate(),
            "@winregistry.get.wrong-type{Cannot get \"%\"->\"%\" of type % because the actual type is %};");
    }
}

TEST_F(WinRegistryTest, MissingKeyAndMissingValue) {
    try {
        WinRegistry::getString(hklm, "SOFTWARE\\None", "x");
        FAIL();
    } catch (const WinRegistry::Get_NotFound& e) {
        // With the key missing, the message pairs root and key; with only the value missing, it
        // pairs the full key path and the value name.
        EXPECT_EQ(e.getMessage(false),
                  " Could not find registry key \"HKEY_LOCAL_MACHINE\"->\"SOFTWARE\\None\"");
        EXPECT_EQ(e.getTemplate(), "@winregistry.get.not-found{Could not find registry key \"%\"->\"%\"};");
    }
    // Writing another value creates the key, so that only the value is missing.
    WinRegistry::setString(hklm, resources, "Other", "v");
    try {
        WinRegistry::getString(hklm, resources, "Missing");
        FAIL();
    } catch (const WinRegistry::Get_NotFound& e) {
        EXPECT_EQ(e.getMessage(false), " Could not find registry key "
                                       "\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\Resources\"->\"Missing\"");
        EXPECT_NE(e.getSources().find("WinRegistry.cpp"), std::string::npos);
    }
}

TEST_F(WinRegistryTest, MultiStrings) {
    WinRegistry::setMultiString(hklm, resources, "Set", {"a", "b"});
    EXPECT_EQ(WinRegistry::getMultiString(hklm, resources, "Set"), (std::list<std::string>{"a", "b"}));
    WinRegistry::setMultiString(hklm, resources, "None", {});
    EXPECT_EQ(WinRegistry::getMultiString(hklm, resources, "None"), std::list<std::string>{});
    // A list with an empty element would read back cut after it: it is refused.
    EXPECT_THROW(WinRegistry::setMultiString(hklm, resources, "Holes", {"a", "", "b"}),
                 WinRegistry::Set_BadArguments);
    // The refusal comes before any write, so no part of the list is stored.
    EXPECT_THROW(WinRegistry::getMultiString(hklm, resources, "Holes"), WinRegistry::Get_NotFound);
    // Stored lists written elsewhere follow the reading rules.
    store(resources, "Cut", 7, std::string("a\0\0b\0\0", 6));
    // The bytes are a, 0, 0, b, 0, 0: the empty element after "a" ends the list and "b" is never
    // reached.
    EXPECT_EQ(WinRegistry::getMultiString(hklm, resources, "Cut"), std::list<std::string>{"a"});
    store(resources, "Lead", 7, std::string("\0a\0\0", 4));
    // An empty element in first place does not end the list; it is kept as "".
    EXPECT_EQ(WinRegistry::getMultiString(hklm, resources, "Lead"), (std::list<std::string>{"", "a"}));
    EXPECT_THROW(WinRegistry::getString(hklm, resources, "Set"), WinRegistry::Get_WrongType);
}

TEST_F(WinRegistryTest, StoreThatCannotBeMadeIsAnUnknownError) {
    // A plain file at the root path keeps the store from making its directories, which gives the
    // "Not a directory" in the message.
    ZarvelTest::writeFile(registry.root(), "a file where the store should be");
    try {
        WinRegistry::setString(hklm, resources, "x", "v");
        FAIL();
    } catch (const WinRegistry::Set_UnknownError& e) {
        // Where the store failed, and why.
        EXPECT_EQ(e.getMessage(false), " Unknown error when trying to set \"HKEY_LOCAL_MACHINE\"->"
                                       "\"SOFTWARE\\Zarvel\\Resources\": " +
                                           registry.root() + ": Not a directory");
        EXPECT_EQ(e.getTemplate(),
                  "@winregistry.set.unknown-error{Unknown error when trying to set \"%\"->\"%\"%};");
    }
    // Reading from the same unusable store reports a missing value, not an unknown error.
    EXPECT_THROW(WinRegistry::getString(hklm, resources, "x"), WinRegistry::Get_NotFound);
}

} // namespace
