// Runs the built zarvel-reg in a temporary store.

#include "ChildProcess.h"
#include "FileContents.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ZarvelTest::ProcessResult;

// The mixed case is deliberate input: below the root key the store's directories are lower-case,
// so this key is expected on disk as HKEY_LOCAL_MACHINE/software/zarvel/resources.
const std::string resources = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\Resources";

// GoogleTest builds a new fixture for each test, so a test starts with its own temporary
// directory. Within a test, every reg() call is a separate process, and a value set by one call
// reaches the next through the files under storeRoot().
class ZarvelRegTest : public ::testing::Test {
protected:
    // Takes the arguments by value because the program's path is inserted in front of them.
    ProcessResult reg(std::vector<std::string> args) {
        args.insert(args.begin(), ZarvelTest::programPath("zarvel-reg"));
        return ZarvelTest::runProcess(args, env, temp.path(), "", 30);
    }
    std::string storeRoot() const { return temp / "registry"; }

    // Must stay declared before env: members are initialised in declaration order, and env's
    // initialiser calls temp.path().
    ZarvelTest::TempDirectory temp;
    ZarvelTest::Environment env = ZarvelTest::isolatedEnvironment(temp.path());
};

TEST_F(ZarvelRegTest, SetGetRoundTripsEveryType) {
    struct Case {
        std::string type, given, printed, stored;
    };
    // The stored form is a type number, a newline and the raw data. A dword is four bytes, lowest
    // first: 258 is 0x0102, so 02 01 00 00. In a multi_sz each string ends with a NUL and one more
    // NUL ends the list, so an empty list is a single NUL and prints nothing, not even a newline.
    // Data holding NULs needs the explicit length, since std::string would otherwise stop at the
    // first one.
    const Case cases[] = {
        {"", "/var/log/zarvel", "/var/log/zarvel\n", "1\n/var/log/zarvel"},
        {"sz", "with blanks and \\ backslash", "with blanks and \\ backslash\n",
         "1\nwith blanks and \\ backslash"},
        {"expand_sz", "%HOME%/x", "%HOME%/x\n", "2\n%HOME%/x"},
        {"dword", "4294967295", "4294967295\n", std::string("4\n\xff\xff\xff\xff", 6)},
        {"dword", "258", "258\n", std::string("4\n\x02\x01\0\0", 6)},
        {"multi_sz", "a\nb c", "a\nb c\n", std::string("7\na\0b c\0\0", 9)},
        {"multi_sz", "", "", std::string("7\n\0", 3)},
        {"binary", "00FFa0", "00ffa0\n", std::string("3\n\0\xff\xa0", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + ": " + c.given);
        std::vector<std::string> args = {"set", resources, "Value", c.given};
        // An empty type leaves the option out, which checks that the default is stored as type 1,
        // the same as sz.
        if (!c.type.empty())
            args.insert(args.end(), {"--type", c.type});
        ProcessResult set = reg(args);
        ASSERT_EQ(set.exitCode, 0) << set.err;
        // All cases write the same value, so each set must also replace the type and data left by
        // the case before it.
        EXPECT_EQ(ZarvelTest::readFile(storeRoot() + "/HKEY_LOCAL_MACHINE/software/zarvel/resources/@value"),
                  c.stored);
        // Asks for VALUE although Value was set: value names match without regard to case.
        ProcessResult get = reg({"get", resources, "VALUE"});
        ASSERT_EQ(get.exitCode, 0) << get.err;
        EXPECT_EQ(get.out, c.printed);
    }
}

TEST_F(ZarvelRegTest, DeleteValueThenKey) {
    ASSERT_EQ(reg({"set", resources, "A", "1"}).exitCode, 0);
    ASSERT_EQ(reg({"set", resources + "\\Sub", "B", "2"}).exitCode, 0);
    EXPECT_EQ(reg({"delete", resources, "a"}).exitCode, 0);
    EXPECT_EQ(reg({"get", resources, "A"}).exitCode, 1);
    // Deleting a value leaves the subkey alone; deleting the key, as the next step does, takes the
    // subkey with it.
    EXPECT_EQ(reg({"get", resources + "\\Sub", "B"}).out, "2\n");
    EXPECT_EQ(reg({"delete", resources}).exitCode, 0);
    ProcessResult gone = reg({"get", resources + "\\Sub", "B"});
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.err.find("not found"), std::string::npos);
    EXPECT_EQ(reg({"delete", resources}).exitCode, 1);
    // A root key is refused with 3, which differs from 1 for something not found and 2 for a bad
    // command line.
    EXPECT_EQ(reg({"delete", "HKEY_LOCAL_MACHINE"}).exitCode, 3);
}

TEST_F(ZarvelRegTest, BadCommandLinesPrintUsageAndExit2) {
    // Root names must be spelled in full and in upper case, unlike the rest of a key. 4294967296
    // is one more than a dword holds, "abc" has an odd number of hex digits, and the empty string
    // inside "a\n\nb" would look like the end of the list once stored. The refused sets all use
    // the name v, so one get at the end covers them.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"list"},
        {"get", resources},
        {"set", resources, "v"},
        {"delete"},
        {"get", "HKLM\\SOFTWARE", "v"},
        {"get", "hkey_local_machine\\SOFTWARE", "v"},
        {"set", resources, "v", "x", "--type", "qword"},
        {"set", resources, "v", "x", "--type"},
        {"set", resources, "v", "12x", "--type", "dword"},
        {"set", resources, "v", "4294967296", "--type", "dword"},
        {"set", resources, "v", "abc", "--type", "binary"},
        {"set", resources, "v", "a\n\nb", "--type", "multi_sz"},
        {"get", resources, "v", "--type", "sz"},
        {"get", resources, "v", "--verbose"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ProcessResult result = reg(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("Usage:"), std::string::npos);
        // Usage after a mistake goes to standard error, whereas --help prints it to standard
        // output and exits with 0.
        EXPECT_EQ(result.out, "");
    }
    // Nothing was written by the refused sets.
    EXPECT_EQ(reg({"get", resources, "v"}).exitCode, 1);
}

TEST_F(ZarvelRegTest, HelpPrintsUsage) {
    ProcessResult result = reg({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("zarvel-reg set KEY NAME VALUE [--type sz|expand_sz|dword|multi_sz|binary]"),
              std::string::npos);
}

TEST_F(ZarvelRegTest, NamesWithDotsAndSlashesStayInTheStore) {
    // Only the backslash separates keys, so this is three keys named ".." with "escape" below
    // them.
    const std::string key = "HKEY_LOCAL_MACHINE\\..\\..\\..\\escape";
    ASSERT_EQ(reg({"set", key, "../../../outside", "x"}).exitCode, 0);
    ASSERT_EQ(reg({"set", "HKEY_LOCAL_MACHINE\\a/../../b", "/etc/passwd", "y"}).exitCode, 0);
    EXPECT_EQ(reg({"get", key, "../../../outside"}).out, "x\n");
    EXPECT_EQ(reg({"get", "HKEY_LOCAL_MACHINE\\A/../../B", "/ETC/passwd"}).out, "y\n");
    // A name that got out of the store into this directory would show up here as an extra entry.
    EXPECT_EQ(ZarvelTest::listDirectory(temp.path()),
              (std::vector<std::string>{"common", "locks", "registry"}));
    EXPECT_EQ(ZarvelTest::listDirectory(storeRoot()), std::vector<std::string>{"HKEY_LOCAL_MACHINE"});
    // A slash is stored as %2f, and the first dot of ".." as %2e, so neither name can act as a
    // path.
    EXPECT_EQ(ZarvelTest::listDirectory(storeRoot() + "/HKEY_LOCAL_MACHINE"),
              (std::vector<std::string>{"%2e.", "a%2f..%2f..%2fb"}));
}

// A link planted in the middle of a key path leads nowhere: get finds nothing behind it
// and delete removes nothing behind it.
TEST_F(ZarvelRegTest, LinkInTheMiddleOfAKeyPathIsNotFollowed) {
    const std::string outside = temp / "outside";
    ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((outside + "/inner").c_str(), 0755), 0);
    // This is a well-formed value file, so a get that followed the link would succeed and print
    // "secret".
    ZarvelTest::writeFile(outside + "/inner/@secret", "1\nsecret");
    ASSERT_EQ(reg({"set", resources, "A", "1"}).exitCode, 0);
    // The set above has created the parent directory. The link's name is lower-case, as the
    // store's own directories are, so the key path really does meet it.
    ASSERT_EQ(symlink(outside.c_str(), (storeRoot() + "/HKEY_LOCAL_MACHINE/software/zarvel/link").c_str()),
              0);
    const std::string throughLink = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\link\\inner";
    ProcessResult get = reg({"get", throughLink, "secret"});
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_EQ(get.out, "");
    EXPECT_EQ(reg({"delete", throughLink, "secret"}).exitCode, 1);
    EXPECT_EQ(reg({"delete", throughLink}).exitCode, 1);
    EXPECT_EQ(ZarvelTest::readFile(outside + "/inner/@secret"), "1\nsecret");
}

// A store that cannot be read is said with the store's file or directory at which it
// failed and why, not only as "access denied" or "the store failed".
TEST_F(ZarvelRegTest, AStoreThatCannotBeReadIsNamedWithTheReason) {
    ASSERT_EQ(reg({"set", resources, "A", "1"}).exitCode, 0);
    const std::string key = storeRoot() + "/HKEY_LOCAL_MACHINE/software/zarvel/resources";
    // The file's first line is not a type number, so the value exists but cannot be parsed: exit
    // 3, not the 1 of a missing value.
    ZarvelTest::writeFile(key + "/@broken", "no type line");
    ProcessResult broken = reg({"get", resources, "broken"});
    EXPECT_EQ(broken.exitCode, 3);
    EXPECT_NE(
        broken.err.find("the store failed (" + key + "/@broken: it is not a value file of the store)\n"),
        std::string::npos)
        << broken.err;
    ASSERT_EQ(mkdir((key + "/@folder").c_str(), 0755), 0);
    EXPECT_NE(reg({"get", resources, "folder"}).err.find(key + "/@folder: it is not a regular file"),
              std::string::npos);
    // GTEST_SKIP returns from the test here, but the checks above have already run.
    if (geteuid() != 0)
        GTEST_SKIP() << "the refused directory needs root to be made";
    // Root is never refused: the reads run as an unprivileged user.
    const std::string software = storeRoot() + "/HKEY_LOCAL_MACHINE/software";
    // Without search permission on "software", the failure comes at the entry below it, which is
    // why the expected message names software/zarvel. The set at the top has to come first, while
    // the directory is still open.
    ASSERT_EQ(chmod(software.c_str(), 0700), 0);
    // The results come back as one string, exit code then error text for get and then for set, and
    // are checked after the call.
    const std::string report = ZarvelTest::inUnprivilegedChild(temp.path(), [&] {
        const ProcessResult get = reg({"get", resources, "A"});
        const ProcessResult set = reg({"set", resources, "B", "2"});
        return std::to_string(get.exitCode) + " " + get.err + std::to_string(set.exitCode) + " " + set.err;
    });
    const std::string refused = ": access denied (" + software + "/zarvel: Permission denied)\n";
    EXPECT_EQ(report.substr(0, 2), "3 ") << report;
    // The trailing "3 " is the exit code of the set, which follows straight after the get's
    // message.
    EXPECT_NE(report.find("\"A\" of key \"" + resources + "\"" + refused + "3 "), std::string::npos)
        << report;
    EXPECT_NE(report.find("\"B\" of key \"" + resources + "\"" + refused), std::string::npos) << report;
}

TEST_F(ZarvelRegTest, ValueStartingWithDashesAfterDoubleDash) {
    // The bare "--" ends the options, so the next argument is taken as the value although it
    // starts with dashes.
    ASSERT_EQ(reg({"set", resources, "v", "--", "--not-an-option"}).exitCode, 0);
    EXPECT_EQ(reg({"get", resources, "v"}).out, "--not-an-option\n");
}

} // namespace
