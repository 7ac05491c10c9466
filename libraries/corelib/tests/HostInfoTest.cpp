/*
 * Checks host facts at two levels: the text functions of HostFactText get literal inputs, while
 * HostInfo is asked for facts through a fake source that the fixture installs before a test and
 * takes out afterwards. The source is static state of HostInfo, so a test must change the fake
 * before the first getter runs, because the main facts are kept once collected. Groups and
 * addresses are read again on each call, so there the fake may change midway. The last test takes
 * the fake away and checks the machine it runs on.
 */
#include "HostInfo.h"
#include "HostFactText.h"

#include "FakeHostFactSource.h"
#include "RegistryTestStore.h"
#include "WinRegistry.h"

#include <gtest/gtest.h>

#include <regex>

using namespace ZarvelCorelib;

namespace {

// A host that ends in its domain loses the domain and one more character: "pc1.corp" with "corp"
// is 8 - 4 - 1 = 3 characters, "pc1". By the same sum "xcorp" keeps 5 - 4 - 1 = 0 characters. A
// host equal to its domain has no character before it and stays whole, as does one with an empty
// or different domain.
TEST(HostFactText, MachineName) {
    struct Case {
        std::string host, domain, machine;
    };
    const Case cases[] = {
        {"pc1.corp", "corp", "pc1"},
        {"pc1", "", "pc1"},
        {"corp", "corp", "corp"},
        {"xcorp", "corp", ""}, // the character before the domain goes, whatever it is
        {"pc1.corp", "lab", "pc1.corp"},
        {"pc1.corp", "[undef]", "pc1.corp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostFactText::machineName(c.host, c.domain), c.machine) << c.host << " " << c.domain;
}

// The second number shows in the text for code 0, where 586 gives "i586". The codes fail in two
// ways: 0xFFFF is "unknown", while a code without a text, such as 12, is "error".
TEST(HostFactText, ArchitectureTexts) {
    EXPECT_EQ(HostFactText::architecture(0, 586), "i586");
    EXPECT_EQ(HostFactText::architecture(1, 0), "mips");
    EXPECT_EQ(HostFactText::architecture(2, 0), "alpha");
    EXPECT_EQ(HostFactText::architecture(3, 0), "powerpc");
    EXPECT_EQ(HostFactText::architecture(6, 0), "ia64");
    EXPECT_EQ(HostFactText::architecture(9, 0), "amd64");
    EXPECT_EQ(HostFactText::architecture(10, 0), "ia32_on_win64");
    EXPECT_EQ(HostFactText::architecture(0xFFFF, 0), "unknown");
    EXPECT_EQ(HostFactText::architecture(12, 0), "error");
    struct Case {
        std::string machine, text;
    };
    // Takes a machine name to its code and type and back to a text, which need not be the same
    // name: "i686" comes back as "i586". "aarch64" gets a code that has no text and so ends as
    // "error", unlike a name that is not recognised.
    const Case machines[] = {{"x86_64", "amd64"},    {"i386", "i386"},     {"i686", "i586"},
                             {"ia64", "ia64"},       {"aarch64", "error"}, {"ppc64le", "powerpc"},
                             {"riscv64", "unknown"}, {"", "unknown"}};
    for (const Case& c : machines) {
        unsigned code = 0, type = 0;
        HostFactText::architectureOf(c.machine, code, type);
        EXPECT_EQ(HostFactText::architecture(code, type), c.text) << c.machine;
    }
}

TEST(HostFactText, SystemAndVersionTexts) {
    EXPECT_EQ(HostFactText::platform("linux", 64), "linux-64");
    EXPECT_EQ(HostFactText::platform("linux", 0), "linux");
    EXPECT_EQ(HostFactText::keyboardType(4, 0, 12), "4(0,12)");
    unsigned major = 9, minor = 9;
    // Reads the two leading numbers and ignores the rest, and 6 and 1 then make 601. The call with
    // "garbage" must overwrite the 6 and 1 left here with zeros, not keep them.
    HostFactText::releaseNumbers("6.1.0-18-amd64", major, minor);
    EXPECT_EQ(HostFactText::osVersion(major, minor), "601");
    HostFactText::releaseNumbers("garbage", major, minor);
    EXPECT_EQ(major, 0u);
    EXPECT_EQ(minor, 0u);
    EXPECT_EQ(HostFactText::operatingSystem({{"ID", "debian"}, {"VERSION_ID", "12"}}), "linux_debian_12");
    EXPECT_EQ(HostFactText::operatingSystem({{"ID", "arch"}}), "linux_arch");
    EXPECT_EQ(HostFactText::operatingSystem({}), "linux_unknown");
    // Short codes are filled with zeros on the left to eight characters; a longer one is passed
    // through and not cut.
    EXPECT_EQ(HostFactText::paddedLanguageCode("409"), "00000409");
    EXPECT_EQ(HostFactText::paddedLanguageCode("123456789"), "123456789");
}

TEST(HostFactText, IpAddressesSortedWithoutLoopback) {
    EXPECT_EQ(HostFactText::ipAddresses(
                  {{10, 0, 0, 2}, {127, 0, 0, 1}, {9, 255, 0, 1}, {127, 0, 0, 2}, {10, 0, 0, 2}}),
              (std::list<std::string>{"9.255.0.1", "10.0.0.2", "10.0.0.2", "127.0.0.2"}));
    EXPECT_EQ(HostFactText::ipAddresses({{127, 0, 0, 1}}), std::list<std::string>{});
}

class HostInfoTest : public ::testing::Test {
protected:
    void SetUp() override { HostInfo::setFactSource(&fake); }
    // Must run before the fake dies with the fixture, or HostInfo would keep a pointer to a
    // destroyed object.
    void TearDown() override { HostInfo::setFactSource(nullptr); }

    ZarvelTest::RegistryTestStore registry;
    ZarvelTest::FakeHostFactSource fake;
};

TEST_F(HostInfoTest, FactsFromTheSource) {
    // Set before the first getter, since facts are collected once and later changes to the fake
    // are not seen.
    fake.environment["DISPLAY"] = ":0";
    EXPECT_EQ(HostInfo::getHostName(), "build7.lab.example");
    EXPECT_EQ(HostInfo::getDomain(), "lab.example");
    EXPECT_EQ(HostInfo::getMachineName(), "build7");
    EXPECT_EQ(HostInfo::getOs(), "linux_debian_12");
    EXPECT_EQ(HostInfo::getOsVersion(), 601u);
    EXPECT_EQ(HostInfo::get(HostInfo::KeyMajorVersion), "6");
    EXPECT_EQ(HostInfo::get(HostInfo::KeyMinorVersion), "1");
    EXPECT_EQ(HostInfo::getArch(), "amd64");
    EXPECT_EQ(HostInfo::getCurrentUser(), "alice");
    // Derived from the pointer size of the build, so the test holds for 32-bit and 64-bit builds
    // alike.
    EXPECT_EQ(HostInfo::getOsBits(), static_cast<unsigned>(sizeof(void*) * 8));
    EXPECT_EQ(HostInfo::getPlatform(), "linux-" + std::to_string(sizeof(void*) * 8));
    EXPECT_EQ(HostInfo::get(HostInfo::KeyDisplay), ":0");
    EXPECT_EQ(HostInfo::get(HostInfo::KeySession), "");
    EXPECT_EQ(HostInfo::getKeyboardType(), "0(0,0)");
    EXPECT_EQ(HostInfo::get(HostInfo::KeyByteOrder), "little");
    // Kept once collected.
    fake.host = "changed";
    EXPECT_EQ(HostInfo::getHostName(), "build7.lab.example");
}

TEST_F(HostInfoTest, FailedFactsGetTheirUnknownTexts) {
    // Each fact has its own fallback, so callers can't test for one common text: the domain gives
    // "[undef]", the architecture "unknown" without brackets and the version 0.
    fake.hasHostName = fake.hasIdentity = fake.hasOsRelease = fake.hasUser = false;
    EXPECT_EQ(HostInfo::getHostName(), "[unknown]");
    EXPECT_EQ(HostInfo::getMachineName(), "[unknown]");
    EXPECT_EQ(HostInfo::getDomain(), "[undef]");
    EXPECT_EQ(HostInfo::getOs(), "linux_unknown");
    EXPECT_EQ(HostInfo::getOsVersion(), 0u);
    EXPECT_EQ(HostInfo::getArch(), "unknown");
    EXPECT_EQ(HostInfo::getCurrentUser(), "[unknown]");
    EXPECT_EQ(HostInfo::getOsLang(), "[unknown]");
    EXPECT_EQ(HostInfo::get(HostInfo::KeyDisplay), "[unknown]");
    EXPECT_EQ(HostInfo::getDiskSerial("/"), "[unknown]");
}

TEST_F(HostInfoTest, UnsetDomainIsUndef) {
    // The text "(none)" counts as no domain. The machine name then keeps its dots, because the
    // host does not end in "[undef]".
    fake.identity.domainName = "(none)";
    EXPECT_EQ(HostInfo::getDomain(), "[undef]");
    EXPECT_EQ(HostInfo::getMachineName(), "build7.lab.example");
    EXPECT_EQ(HostInfo::get(HostInfo::KeyDisplay), "build7.lab.example");
}

TEST_F(HostInfoTest, LanguagesFromTheLocalSettings) {
    const std::string layouts = "SYSTEM\\ControlSet001\\Control\\Keyboard Layouts\\00000409";
    const std::string codes = "SYSTEM\\ControlSet001\\Control\\Keyboard Layout\\DosKeybCodes";
    // The stored "409" is padded to "00000409", which is both the subkey holding the layout text
    // and the value name of the short code. The two results are joined with a colon.
    WinRegistry::setString("HKEY_CURRENT_USER", "Keyboard Layout\\Preload", "1", "409");
    WinRegistry::setString("HKEY_LOCAL_MACHINE", layouts, "Layout Text", "US");
    WinRegistry::setString("HKEY_LOCAL_MACHINE", codes, "00000409", "us");
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language",
                           "Default", "0407");
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SYSTEM\\ControlSet001\\Control\\Keyboard Layouts\\00000407",
                           "Layout Text", "German");
    EXPECT_EQ(HostInfo::getKeyboardLang(), "US:us");
    // "0407" leads to the German layout text, but no short code was stored for it, so only the
    // second half is unknown.
    EXPECT_EQ(HostInfo::getOsLang(), "German:[unknown]");
}

TEST_F(HostInfoTest, UncachedFacts) {
    fake.groupList = {
        {"staff", {"alice", "bob"}}, {"admins", {"carol"}}, {"empty", {}}, {"wheel", {"alice"}}};
    fake.addresses = {{192, 168, 1, 5}, {127, 0, 0, 1}, {10, 1, 2, 3}};
    // This is 2 to the power of 32, one more than a 32-bit number can hold, so a narrowed serial
    // would show up as 0.
    fake.volumes["/data"] = 4294967296ull;
    EXPECT_EQ(HostInfo::getGroups(), (std::set<std::string>{"admins", "empty", "staff", "wheel"}));
    EXPECT_EQ(HostInfo::getGroupUsers("staff"), (std::set<std::string>{"alice", "bob"}));
    EXPECT_EQ(HostInfo::getGroupUsers("nobody"), std::set<std::string>{});
    EXPECT_EQ(HostInfo::getUserGroups("alice"), (std::set<std::string>{"staff", "wheel"}));
    EXPECT_EQ(HostInfo::getIpAddresses(), (std::list<std::string>{"10.1.2.3", "192.168.1.5"}));
    EXPECT_EQ(HostInfo::getDiskSerial("/data"), "4294967296");
    // Both facts were already read with success above; empty results now show that they are not
    // cached.
    fake.hasGroups = fake.hasAddresses = false;
    EXPECT_TRUE(HostInfo::getGroups().empty());
    EXPECT_TRUE(HostInfo::getIpAddresses().empty());
}

// The real machine: only what holds anywhere.
TEST(HostInfoMachine, Invariants) {
    HostInfo::setFactSource(nullptr);
    // Each octet is 250 to 255, 200 to 249, or 0 to 199, so 256 does not match.
    const std::regex dotted("(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])(\\.(25[0-5]|2[0-4][0-9]|1?[0-9]?[0-9])){3}");
    for (const std::string& address : HostInfo::getIpAddresses()) {
        EXPECT_TRUE(std::regex_match(address, dotted)) << address;
        EXPECT_NE(address, "127.0.0.1");
    }
    EXPECT_FALSE(HostInfo::getHostName().empty());
    EXPECT_EQ(HostInfo::getOs().compare(0, 6, "linux_"), 0) << HostInfo::getOs();
    EXPECT_NE(HostInfo::getDiskSerial("/"), "[unknown]");
    EXPECT_EQ(HostInfo::getDiskSerial("/no/such/place"), "[unknown]");
    HostInfo::setFactSource(nullptr);
}

} // namespace
