// The built tessel where files cannot be queued, read, removed or set aside: every such
// failure is said on standard error with the file (or directory) and the reason and ends
// the run non-zero, and no file is accepted by the server more than once across runs.

#include "CollectorStandin.h"
#include "TesselTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace TesselTest {
namespace {

using namespace ZarvelStandin;

const char* const kNetwork = "Error Code:5\nSomething's wrong with the networking.\n";

using ZarvelTest::FileMark;

// Puts the mode back when it goes.
class ModeBack {
public:
    ModeBack(std::string path, mode_t mode) : path_(std::move(path)), mode_(mode) {}
    ~ModeBack() { chmod(path_.c_str(), mode_); }
    ModeBack(const ModeBack&) = delete;
    ModeBack& operator=(const ModeBack&) = delete;

private:
    std::string path_;
    mode_t mode_;
};

std::vector<std::string> arguments(int port, const std::vector<std::string>& directories) {
    std::vector<std::string> result{"-s", "127.0.0.1", "-p", std::to_string(port)};
    for (const std::string& directory : directories) {
        result.push_back("-l");
        result.push_back(directory);
    }
    return result;
}

// A log directory whose files cannot be renamed or removed: none of its files is queued
// or offered, in any run; the other directory is sent; each run says so and ends with 7.
struct DirectoryCase {
    const char* name;
    // Makes the directory unchangeable; false when the facility is missing here.
    std::function<std::unique_ptr<FileMark>(const std::string& directory)> make;
    bool unprivileged; // run as a user without root's privileges
    const char* reason;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) {
    *os << c.name;
}

class UnchangeableLogDirectory : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(UnchangeableLogDirectory, NoneOfItsFilesIsSentInAnyRun) {
    const DirectoryCase& c = GetParam();
    Scratch scratch;
    const std::string locked = scratch.root() + "/locked/";
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    ZarvelTest::writeFile(locked + "a-01.send", "queued earlier\n");
    ZarvelTest::writeFile(locked + "b-01.data", "new\n");
    scratch.put({{"c-01.data", "elsewhere\n"}});
    ModeBack back(locked, 0755);
    const std::unique_ptr<FileMark> mark = c.make(locked);
    if (mark && !mark->isSet())
        GTEST_SKIP() << "this process or file system cannot mark a directory against change";

    CollectorStandin first;
    CollectorStandin second;
    const std::string said = "tessel: cannot rename or remove files in log directory \"" + locked +
                             "\": " + c.reason + "; none of its files is sent\n";
    for (CollectorStandin* server : {&first, &second}) {
        const auto args = arguments(server->port(), {locked, scratch.logs()});
        const auto result =
            c.unprivileged ? scratch.runUnprivileged(args, {scratch.logs()}) : scratch.run(args);
        EXPECT_EQ(result.exitCode, 7) << result.out;
        EXPECT_EQ(result.err, said);
        EXPECT_EQ(ZarvelTest::listDirectory(locked), (std::vector<std::string>{"a-01.send", "b-01.data"}));
        EXPECT_EQ(scratch.left(), FileMap{});
    }
    EXPECT_TRUE(first.waitForSessions(1, 10000));
    // The second run has nothing to send: no connection.
    EXPECT_EQ(second.connections(), 0u);
    EXPECT_EQ(acceptances({&first, &second}), (std::map<std::string, int>{{"elsewhere\n", 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnchangeableLogDirectory,
    ::testing::Values(DirectoryCase{"ReadOnlyForTheUser",
                                    [](const std::string& directory) {
                                        chmod(directory.c_str(), 0555);
                                        return std::unique_ptr<FileMark>();
                                    },
                                    true, "Permission denied"},
                      // Marks that hold for root as well.
                      DirectoryCase{"Immutable",
                                    [](const std::string& directory) {
                                        return std::make_unique<FileMark>(directory, FS_IMMUTABLE_FL);
                                    },
                                    false, "Operation not permitted"},
                      DirectoryCase{"AppendOnly",
                                    [](const std::string& directory) {
                                        return std::make_unique<FileMark>(directory, FS_APPEND_FL);
                                    },
                                    false, "Operation not permitted"}),
    [](const ::testing::TestParamInfo<DirectoryCase>& info) { return std::string(info.param.name); });

// Files that cannot be renamed or removed although their directory can be changed: a data
// file that cannot be queued, and a queued file that could not be removed once sent, which
// is therefore not offered.
TEST(UnchangeableFile, ImmutableFilesAreSaidAndNotSent) {
    Scratch scratch;
    scratch.put({{"a-01.send", "queued earlier\n"}, {"b-01.data", "beta\n"}, {"c-01.data", "gamma\n"}});
    const FileMark queued(scratch.logs() + "a-01.send", FS_IMMUTABLE_FL);
    const FileMark data(scratch.logs() + "c-01.data", FS_IMMUTABLE_FL);
    if (!queued.isSet() || !data.isSet())
        GTEST_SKIP() << "this process or file system cannot mark a file against change";
    CollectorStandin first;
    CollectorStandin second;
    for (CollectorStandin* server : {&first, &second}) {
        const auto result = scratch.runAgainst(server->port());
        EXPECT_EQ(result.exitCode, 7);
        EXPECT_EQ(result.err,
                  "tessel: cannot queue \"" + scratch.logs() + "c-01.data\" as \"" + scratch.logs() +
                      "c-01.send\": Operation not permitted\ntessel: cannot remove \"" + scratch.logs() +
                      "a-01.send\" once it is sent: Operation not permitted (it is marked "
                      "immutable or append-only); it is not sent\n");
        EXPECT_EQ(scratch.left(), (FileMap{{"a-01.send", "queued earlier\n"}, {"c-01.data", "gamma\n"}}));
    }
    EXPECT_TRUE(first.waitForSessions(1, 10000));
    EXPECT_EQ(acceptances({&first, &second}), (std::map<std::string, int>{{"beta\n", 1}}));
}

// A data file of another user in a directory with the sticky bit (as /tmp has): the
// directory can be changed, but this file cannot be renamed by the user.
TEST(UnchangeableFile, DataFileOfAnotherUserInAStickyDirectory) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs root";
    Scratch scratch;
    scratch.put({{"x-01.data", "foreign\n"}, {"b-01.data", "own\n"}});
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown((scratch.logs() + "b-01.data").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(scratch.logs().c_str(), 01777), 0);
    CollectorStandin server;
    const auto result = scratch.runUnprivileged(arguments(server.port(), {scratch.logs()}));
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.err, "tessel: cannot queue \"" + scratch.logs() + "x-01.data\" as \"" + scratch.logs() +
                              "x-01.send\": Operation not permitted\n");
    EXPECT_EQ(scratch.left(), (FileMap{{"x-01.data", "foreign\n"}}));
    EXPECT_TRUE(server.waitForSessions(1, 10000));
    EXPECT_EQ(acceptances({&server}), (std::map<std::string, int>{{"own\n", 1}}));
}

// A file that becomes unremovable while it is being sent (the server's hash hook makes
// it so): the accepted file that cannot be removed, or the file that cannot be set aside,
// is named with the reason and the run fails.
struct MidwayCase {
    const char* name;
    bool directoryReadOnly; // else the file is marked immutable
    Behaviour behaviour;
    std::string out;
    std::string consequence; // what the line on standard error says follows
    int exitCode;
};

void PrintTo(const MidwayCase& c, std::ostream* os) {
    *os << c.name;
}

Behaviour failing(std::vector<Fault> faults, int resends = 0) {
    Behaviour behaviour;
    behaviour.faults = std::move(faults);
    behaviour.resends = resends;
    return behaviour;
}

class UnremovableWhileSent : public ::testing::TestWithParam<MidwayCase> {};

TEST_P(UnremovableWhileSent, SaysTheFileAndFails) {
    const MidwayCase& c = GetParam();
    Scratch scratch;
    scratch.put({{"a-01.data", "alpha\n"}});
    const std::string path = scratch.logs() + "a-01.send";
    ModeBack back(scratch.logs(), 0755);
    std::unique_ptr<FileMark> mark;
    bool marked = true;
    Behaviour behaviour = c.behaviour;
    behaviour.onHashReceived = [&](int) {
        if (c.directoryReadOnly)
            chmod(scratch.logs().c_str(), 0555);
        else
            marked = (mark = std::make_unique<FileMark>(path, FS_IMMUTABLE_FL))->isSet();
    };
    CollectorStandin server(behaviour);
    const auto args = arguments(server.port(), {scratch.logs()});
    const auto result =
        c.directoryReadOnly ? scratch.runUnprivileged(args, {scratch.logs()}) : scratch.run(args);
    if (!marked)
        GTEST_SKIP() << "this process or file system cannot mark a file against change";
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    const std::string reason = c.directoryReadOnly ? "Permission denied" : "Operation not permitted";
    EXPECT_EQ(result.err, "tessel: " + std::regex_replace(c.consequence, std::regex("\\{file\\}"), path) +
                              reason + "; " +
                              (c.consequence.rfind("cannot remove", 0) == 0 ? "the next run sends it again\n"
                                                                            : "it stays queued\n"));
    mark.reset();
    chmod(scratch.logs().c_str(), 0755);
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.send", "alpha\n"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnremovableWhileSent,
    ::testing::Values(
        MidwayCase{"AcceptedFileImmutable", false, Behaviour(), "", "cannot remove \"{file}\": ", 7},
        MidwayCase{"AcceptedFileInDirectoryMadeReadOnly", true, Behaviour(), "",
                   "cannot remove \"{file}\": ", 7},
        MidwayCase{"ProblemFileImmutable", false, failing({{Step::HashAnswer, Misbehaviour::Close, 0}}),
                   kNetwork, "cannot set \"{file}\" aside as \"{file}.problem\": ", 5},
        MidwayCase{"ProblemFileInDirectoryMadeReadOnly", true,
                   failing({{Step::HashAnswer, Misbehaviour::Close, 0}}), kNetwork,
                   "cannot set \"{file}\" aside as \"{file}.problem\": ", 5},
        MidwayCase{"FailsendFileImmutable", false, failing({}, 999), "",
                   "cannot set \"{file}\" aside as \"{file}.failsend\": ", 7}),
    [](const ::testing::TestParamInfo<MidwayCase>& info) { return std::string(info.param.name); });

// Files that the user may not read: each is named with the reason, the others are sent,
// and the run fails. The first queued file is checked before the connection is made, a
// later one when it comes to be sent; a data file is not queued.
TEST(UnreadableFile, EachIsSaidAndTheOthersAreSent) {
    Scratch scratch;
    scratch.put({{"a-01.send", "a\n"}, {"b-01.send", "b\n"}, {"c-01.send", "c\n"}, {"d-01.data", "d\n"}});
    for (const char* name : {"a-01.send", "c-01.send", "d-01.data"})
        ASSERT_EQ(chmod((scratch.logs() + name).c_str(), 0), 0);
    CollectorStandin server;
    const auto result = scratch.runUnprivileged(arguments(server.port(), {scratch.logs()}), {scratch.logs()});
    for (const char* name : {"a-01.send", "c-01.send", "d-01.data"})
        chmod((scratch.logs() + name).c_str(), 0644);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.out, "");
    const std::string logs = scratch.logs();
    EXPECT_EQ(result.err,
              "tessel: cannot read \"" + logs + "d-01.data\": Permission denied; it is not queued\n" +
                  "tessel: cannot read \"" + logs + "a-01.send\": Permission denied; it stays queued\n" +
                  "tessel: cannot read \"" + logs + "c-01.send\": Permission denied; it stays queued\n");
    EXPECT_EQ(scratch.left(), (FileMap{{"a-01.send", "a\n"}, {"c-01.send", "c\n"}, {"d-01.data", "d\n"}}));
    EXPECT_TRUE(server.waitForSessions(1, 10000));
    EXPECT_EQ(acceptances({&server}), (std::map<std::string, int>{{"b\n", 1}}));
}

} // namespace
} // namespace TesselTest
