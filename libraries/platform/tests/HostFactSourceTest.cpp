/*
 * Checks what is learned about the host in two ways: the text parsers get fixed input with known
 * results, while the Linux source is asked about the real machine. Since that machine differs from
 * run to run, its answers are compared with system tools run as child processes, or only tested
 * for what holds on any Linux system. Tests that set environment variables change the whole
 * process and unset them again before they end.
 */
#include "HostFactSource.h"

#include "ProcessRunner.h"

#include <gtest/gtest.h>

using namespace ZarvelPlatform;

namespace {

// The input mixes the forms a parser meets: double and single quotes, an escaped quote, a carriage
// return before the line feed, a comment, an empty line and a line without an equals sign. The
// last three give no field, so four remain.
TEST(OsRelease, ParsesQuotedAndPlainValues) {
    auto fields = parseOsRelease("# comment\n"
                                 "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                                 "\n"
                                 "ID=debian\r\n"
                                 "VERSION_ID='12'\n"
                                 "NAME=\"say \\\"hi\\\"\"\n"
                                 "no equals sign\n");
    EXPECT_EQ(fields["PRETTY_NAME"], "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(fields["ID"], "debian");
    EXPECT_EQ(fields["VERSION_ID"], "12");
    EXPECT_EQ(fields["NAME"], "say \"hi\"");
    EXPECT_EQ(fields.size(), 4u);
}

std::string firstLine(const std::vector<std::string>& argv) {
    auto result = ZarvelTest::runProcess(argv);
    // With no line feed in the output, find gives npos and substr returns all of it.
    return result.out.substr(0, result.out.find('\n'));
}

// The real machine: only what must hold anywhere, checked against the system's own tools.
TEST(LinuxHostFacts, AgreeWithTheSystemTools) {
    LinuxHostFactSource source;
    std::string name;
    ASSERT_TRUE(source.hostName(name));
    EXPECT_EQ(name, firstLine({"/bin/hostname"}));
    ASSERT_TRUE(source.currentUser(name));
    EXPECT_EQ(name, firstLine({"/usr/bin/id", "-un"}));
    SystemIdentity identity;
    ASSERT_TRUE(source.systemIdentity(identity));
    EXPECT_EQ(identity.systemName, "Linux");
    EXPECT_EQ(identity.machine, firstLine({"/bin/uname", "-m"}));
    EXPECT_EQ(identity.release, firstLine({"/bin/uname", "-r"}));
}

TEST(LinuxHostFacts, GroupsAddressesAndVolumes) {
    LinuxHostFactSource source;
    std::vector<GroupEntry> groups;
    ASSERT_TRUE(source.groups(groups));
    bool rootGroup = false;
    for (const GroupEntry& group : groups)
        rootGroup = rootGroup || group.name == "root";
    EXPECT_TRUE(rootGroup);

    std::vector<Ipv4Address> addresses;
    // Only success is checked, because the addresses themselves depend on the machine.
    EXPECT_TRUE(source.ipv4Addresses(addresses));

    unsigned long long id = 0;
    EXPECT_TRUE(source.volumeId("/", id));
    EXPECT_FALSE(source.volumeId("/no/such/path/here", id));

    std::string value;
    setenv("ZARVEL_TEST_FACT", "v", 1);
    EXPECT_TRUE(source.environmentVariable("ZARVEL_TEST_FACT", value));
    EXPECT_EQ(value, "v");
    unsetenv("ZARVEL_TEST_FACT");
    // An unset variable is reported by the return value, not as an empty string.
    EXPECT_FALSE(source.environmentVariable("ZARVEL_TEST_FACT", value));
}

TEST(SimulatedAddresses, ListsParseIntoAddressesInOrder) {
    struct Case {
        std::string text;
        bool parsed;
        std::vector<Ipv4Address> addresses;
    };
    const std::vector<Case> cases = {
        {"", true, {}},
        {" , ", true, {}},
        {"192.0.2.10", true, {{192, 0, 2, 10}}},
        {"10.0.0.2, 127.0.0.1\t10.0.0.1", true, {{10, 0, 0, 2}, {127, 0, 0, 1}, {10, 0, 0, 1}}},
        {"10.0.0.1 10.0.0", false, {}},
        {"10.0.0.256", false, {}},
        {"host.example", false, {}},
    };
    for (const Case& c : cases) {
        // An entry is put in beforehand so that a parser which only appended would be caught: for
        // the empty text the list must end up empty.
        std::vector<Ipv4Address> addresses = {{1, 1, 1, 1}};
        EXPECT_EQ(parseIpv4List(c.text, addresses), c.parsed) << c.text;
        // After a failure the content of the list is left open, so callers must go by the return
        // value.
        if (c.parsed) {
            EXPECT_EQ(addresses, c.addresses) << c.text;
        }
    }
}

// A set variable replaces the real interfaces altogether: the result is exactly the one address
// given, without even the loopback address. A malformed list makes the call fail instead of
// falling back to the interfaces.
TEST(SimulatedAddresses, TakeThePlaceOfTheInterfaces) {
    LinuxHostFactSource source;
    std::vector<Ipv4Address> addresses;
    setenv(Ipv4AddressesVariable, "198.51.100.7", 1);
    EXPECT_TRUE(source.ipv4Addresses(addresses));
    EXPECT_EQ(addresses, std::vector<Ipv4Address>({{198, 51, 100, 7}}));
    setenv(Ipv4AddressesVariable, "not an address", 1);
    EXPECT_FALSE(source.ipv4Addresses(addresses));
    unsetenv(Ipv4AddressesVariable);
}

} // namespace
