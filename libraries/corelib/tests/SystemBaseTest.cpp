// The system base answers through the real bus; the facts come from a fake source and
// the local settings from a temporary store.

#include "SystemBase.h"
#include "ConfAgent.h"
#include "ConfTypes.h"
#include "HostInfo.h"
#include "WinRegistry.h"

#include "ChildProcess.h"
#include "FakeHostFactSource.h"
#include "FileContents.h"
#include "RegistryTestStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

using namespace ZarvelCorelib;

namespace {

// Gives each test its own store, facts, base and agent. No test calls `base` directly: it is there
// to answer the messages that `sender` puts on the bus, and the answer comes back through the
// parameter object.
class SystemBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake.groupList = {{"Administrators", {"admin", "alice"}}, {"users", {"alice"}}, {"empty", {}}};
        // The loopback address and the unsorted order are deliberate input for the "ip" key, whose
        // answer leaves out the first and sorts the rest.
        fake.addresses = {{127, 0, 0, 1}, {10, 0, 0, 7}, {10, 0, 0, 3}};
        HostInfo::setFactSource(&fake);
    }
    // HostInfo holds a pointer to a member of this fixture. It has to be taken back here, before
    // the members are destroyed, or it would dangle into the next test.
    void TearDown() override { HostInfo::setFactSource(nullptr); }

    // A query through the bus; the text starts as `initial`.
    std::string system(const std::string& key, int& result, const std::string& initial = "") {
        std::string text = initial;
        // The parameter carries the address of the local text, and both live on the stack. That
        // works because the message is answered before sendMessage returns, so the result can be
        // read right after it.
        SystemQueryParam parameter(key, ConfTypeSystemString, &text, false);
        ImsMessage message("system", "query", "", &parameter);
        EXPECT_TRUE(sender.sendMessage(message));
        result = parameter.result;
        return text;
    }
    // Returns the plain result code, where the agent's own getLocal turns a failure into an
    // exception.
    int getLocal(const std::string& key, int type, void* value) {
        SystemQueryParam parameter(key, type, value, false);
        ImsMessage message("system", "query", "", &parameter);
        EXPECT_TRUE(sender.sendMessage(message));
        return parameter.result;
    }
    int setLocal(const std::string& key, int type, void* value, bool perUser = false) {
        SystemQueryParam parameter(key, type, value, perUser);
        ImsMessage message("system", "set", "", &parameter);
        EXPECT_TRUE(sender.sendMessage(message));
        return parameter.result;
    }

    // Declared first, so the store is set up before the base and the agent and removed after them.
    ZarvelTest::RegistryTestStore registry;
    ZarvelTest::FakeHostFactSource fake;
    SystemBase base;
    ConfAgent sender;
};

TEST_F(SystemBaseTest, HostFactKeys) {
    struct Case {
        std::string key, text;
        int result;
    };
    // Lists are sorted and joined by newlines, with none at the end. An unknown group is an empty
    // list with result 0, while an unknown key gives 3; "hostnames" shows that a key must match as
    // a whole and not just begin like a known one.
    const Case cases[] = {
        {"hostname", "build7.lab.example", 0},
        {"machinename", "build7", 0},
        {"os", "linux_debian_12", 0},
        {"osversion", "601", 0},
        {"arch", "amd64", 0},
        {"domain", "lab.example", 0},
        {"currentuser", "alice", 0},
        {"keyboardtype", "0(0,0)", 0},
        {"oslang", "[unknown]", 0},
        {"groups", "Administrators\nempty\nusers", 0},
        {"groupusers.Administrators", "admin\nalice", 0},
        {"groupusers.nosuchgroup", "", 0},
        {"usergroups.alice", "Administrators\nusers", 0},
        {"ip", "10.0.0.3\n10.0.0.7", 0},
        {"hostnames", "", 3},
        {"", "", 3},
    };
    for (const Case& c : cases) {
        int result = -1;
        EXPECT_EQ(system(c.key, result), c.text) << c.key;
        EXPECT_EQ(result, c.result) << c.key;
    }
}

TEST_F(SystemBaseTest, EmptyListLeavesCallersTextWhole) {
    int result = -1;
    EXPECT_EQ(system("groupusers.empty", result, "keep"), "keep");
    // Answers are appended to the caller's text and do not replace it, hence "x:alice".
    EXPECT_EQ(system("groupusers.users", result, "x:"), "x:alice");
    // With the loopback address alone nothing is left to report, so the list is empty.
    fake.addresses = {{127, 0, 0, 1}};
    EXPECT_EQ(system("ip", result, "abc"), "abc");
    EXPECT_EQ(system("ip", result), "");
}

TEST_F(SystemBaseTest, LocalSettingsByType) {
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "StartupLogDir",
                           "/var/log/zarvel");
    // The same value name is stored at two levels, so a lookup at the wrong one would be noticed.
    // The part of the key before the backslash names a subkey of SOFTWARE\Zarvel; a key without
    // one is read from SOFTWARE\Zarvel itself.
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel", "StartupLogDir", "top level");
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Numbers", "Int", "-12abc");
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Numbers", "Float", "2.5e3");
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Numbers", "Huge", "1e999");
    WinRegistry::setMultiString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Numbers", "Set", {"a", "b"});

    EXPECT_EQ(sender.getLocalString("Resources\\StartupLogDir", false), "/var/log/zarvel");
    EXPECT_EQ(sender.getLocalString("StartupLogDir", false), "top level");
    int64_t signedValue = 0;
    sender.getLocal(new SystemQueryParam("Numbers\\Int", ConfTypeLocalInt, &signedValue, false));
    EXPECT_EQ(signedValue, -12);
    // Starts at 7 to prove that the 0 is written. The stored "-12abc" gives -12 as a signed
    // number, but the unsigned reading accepts no minus sign.
    uint64_t unsignedValue = 7;
    sender.getLocal(new SystemQueryParam("Numbers\\Int", ConfTypeLocalUInt, &unsignedValue, false));
    EXPECT_EQ(unsignedValue, 0u);
    double floatValue = 0;
    sender.getLocal(new SystemQueryParam("Numbers\\Float", ConfTypeLocalFloat, &floatValue, false));
    EXPECT_EQ(floatValue, 2500.0);
    // Read with atof: beyond the range of a double is infinity, not the largest double.
    sender.getLocal(new SystemQueryParam("Numbers\\Huge", ConfTypeLocalFloat, &floatValue, false));
    EXPECT_EQ(floatValue, HUGE_VAL);
    std::list<std::string> set;
    sender.getLocal(new SystemQueryParam("Numbers\\Set", ConfTypeLocalSet, &set, false));
    EXPECT_EQ(set, (std::list<std::string>{"a", "b"}));
}

TEST_F(SystemBaseTest, LocalSettingErrorsReachTheAgent) {
    WinRegistry::setMultiString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "Set", {"a"});
    try {
        sender.getLocalString("Resources\\Missing", false);
        // Reached just when nothing was thrown. An exception of another type is not caught below
        // and fails the test too.
        FAIL();
    } catch (const ConfAgent::GetLocal_NotFound& e) {
        // With true the message begins with the exception's name; with false, as in the later
        // checks, that place is empty and the text starts with a blank. The template keeps % where
        // the message has its values.
        EXPECT_EQ(e.getMessage(true),
                  "GetLocal_NotFound: Configuration key \"Resources\\Missing\" was not found");
        EXPECT_EQ(e.getTemplate(), "@conf-agent.get-local.not-found{Configuration key \"%\" was not found};");
    }
    try {
        // The value exists but is stored as a list, and asking for a string gives an error instead
        // of a joined text.
        sender.getLocalString("Resources\\Set", false);
        FAIL();
    } catch (const ConfAgent::GetLocal_WrongType& e) {
        EXPECT_EQ(e.getMessage(false),
                  " Configuration key \"Resources\\Set\" is not of requested type (local string)");
        EXPECT_EQ(e.getTemplate(),
                  "@conf-agent.get-local.wrong-type{Configuration key \"%\" is not of requested type (%)};");
    }
    // A query type the base does not know is an error, not a silent success.
    std::string text = "untouched";
    try {
        sender.getLocal(new SystemQueryParam("Resources\\Set", 22, &text, false));
        FAIL();
    } catch (const ConfAgent::GetLocal_UnknownType& e) {
        EXPECT_EQ(e.getMessage(false), " Got request for configuration key \"Resources\\Set\" of type "
                                       "undefined, but no such type is defined");
        EXPECT_EQ(e.getTemplate(),
                  "@conf-agent.get-local.unknown-type{Got request for configuration key \"%\" "
                  "of type %, but no such type is defined};");
    }
    EXPECT_EQ(text, "untouched");
    // A value file that cannot be read reads as missing.
    ZarvelTest::writeFile(registry.root() + "/HKEY_LOCAL_MACHINE/software/zarvel/resources/@broken",
                          "no type line");
    EXPECT_THROW(sender.getLocalString("Resources\\Broken", false), ConfAgent::GetLocal_NotFound);
    // A key the store cannot open for another reason than absence is "no access".
    try {
        // The store keeps keys as directories, and 300 characters exceed the usual limit of 255
        // bytes for a file name. Opening therefore fails with an error other than "does not
        // exist".
        sender.getLocalString(std::string(300, 'k') + "\\Value", false);
        FAIL();
    } catch (const ConfAgent::GetLocal_NoAccess& e) {
        EXPECT_NE(e.getMessage(false).find("of type local string, but failed to get access to it"),
                  std::string::npos);
        EXPECT_EQ(e.getTemplate(),
                  "@conf-agent.get-local.no-access{Got request for configuration key \"%\" of "
                  "type %, but failed to get access to it: %};");
    }
}

TEST_F(SystemBaseTest, PerUserSettingsChooseTheHive) {
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "Dir", "machine");
    WinRegistry::setString("HKEY_CURRENT_USER", "SOFTWARE\\Zarvel\\Resources", "Dir", "user");
    EXPECT_EQ(sender.getLocalString("Resources\\Dir", true), "user");
    EXPECT_EQ(sender.getLocalString("Resources\\Dir", false), "machine");
    // For the user SYSTEM the per-user flag has no effect: the same call that gave "user" now
    // reads the machine hive.
    fake.user = "SYSTEM";
    HostInfo::setFactSource(&fake);
    EXPECT_EQ(sender.getLocalString("Resources\\Dir", true), "machine");
}

TEST_F(SystemBaseTest, SettingLocalValues) {
    // Numbers are stored as text, so the int64 -5 is read back as the string "-5".
    int64_t number = -5;
    EXPECT_EQ(setLocal("Resources\\Count", ConfTypeLocalInt, &number), 0);
    EXPECT_EQ(WinRegistry::getString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "Count"), "-5");
    double floatValue = 0.25;
    EXPECT_EQ(setLocal("Ratio", ConfTypeLocalFloat, &floatValue), 0);
    EXPECT_EQ(WinRegistry::getString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel", "Ratio"), "0.25");
    std::list<std::string> list{"x", "y"};
    EXPECT_EQ(setLocal("Resources\\List", ConfTypeLocalSet, &list), 0);
    EXPECT_EQ(WinRegistry::getMultiString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "List"), list);
    // An empty element is refused with 11, since in a Windows multi-string an empty string marks
    // the end of the list and "y" would be lost.
    std::list<std::string> holes{"x", "", "y"};
    EXPECT_EQ(setLocal("Resources\\Holes", ConfTypeLocalSet, &holes), 11);
    std::string text = "v";
    // System facts can be queried but not set.
    EXPECT_EQ(setLocal("hostname", ConfTypeSystemString, &text), 11);
}

// A store the process may not enter gives "no access" (6) on reading and "access denied"
// (10) on writing. Root is never denied: the queries run in a child that has given up root.
TEST_F(SystemBaseTest, RefusedAccessToTheStoreGivesTheAccessResults) {
    WinRegistry::setString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "Dir", "/x");
    // Mode 0700 shuts out everyone but the owner, so the child, running as another user, cannot
    // enter the directory.
    ASSERT_EQ(chmod((registry.root() + "/HKEY_LOCAL_MACHINE/software/zarvel").c_str(), 0700), 0);
    // The child has its own memory, and changes to variables there do not reach this process.
    // Everything to be checked is therefore returned as text: the result codes and the untouched
    // value on the first line, the exception's message after it.
    const std::string report = ZarvelTest::inUnprivilegedChild(registry.temp().path(), [&] {
        std::string text = "untouched";
        int64_t number = 5;
        std::string failure;
        try {
            sender.getLocalString("Resources\\Dir", false);
        } catch (const ConfAgent::GetLocal_NoAccess& error) {
            failure = error.getMessage(false);
        }
        return std::to_string(getLocal("Resources\\Dir", ConfTypeLocalString, &text)) + " " + text + " " +
               std::to_string(setLocal("Resources\\Count", ConfTypeLocalInt, &number)) + " " +
               std::to_string(setLocal("Top", ConfTypeLocalInt, &number)) + "\n" + failure;
    });
    // The failure names the store's directory that could not be entered and the reason.
    EXPECT_EQ(report.substr(0, report.find('\n')), "6 untouched 10 10");
    EXPECT_NE(report.find("failed to get access to it: Access denied when trying to get "
                          "\"HKEY_LOCAL_MACHINE\"->\"SOFTWARE\\Zarvel\\Resources\": " +
                          registry.root() +
                          "/HKEY_LOCAL_MACHINE/software/zarvel/resources: Permission denied"),
              std::string::npos)
        << report;
    // Back in the parent, which may still enter the directory, the stored value is unchanged.
    EXPECT_EQ(WinRegistry::getString("HKEY_LOCAL_MACHINE", "SOFTWARE\\Zarvel\\Resources", "Dir"), "/x");
}

} // namespace
