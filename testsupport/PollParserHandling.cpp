/*
 * Runs a converter program over source files whose renaming or deletion is blocked, and checks
 * exit codes, messages, row counts and the files left behind. The table of cases feeds a three-run
 * check that takes the row count after the first run as the baseline for the later ones. Two
 * further checks stand alone: one kills a run at its last steps and blocks the renames before the
 * next runs, the other runs as an unprivileged user in a sticky directory. In each of them the
 * obstacle must be in place before the blocked run starts, and created directories are removed
 * before the final comparison.
 */
#include "PollParserHandling.h"

#include "ChildProcess.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <pwd.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZarvelTest {

namespace {

// Sets or clears the immutable flag of a file; false when the file system or the process
// cannot.
bool setImmutable(const std::string& path, bool immutable) {
    return setFileMark(path, FS_IMMUTABLE_FL, immutable);
}

bool endsWith(const std::string& text, const std::string& ending) {
    // The size test comes first because the subtraction would wrap for a shorter text, and compare
    // would then throw: "x" against ".csv" is simply false.
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace

ImmutableEntry::ImmutableEntry(const std::string& path) : path_(path), set_(setImmutable(path, true)) {}

ImmutableEntry::~ImmutableEntry() {
    // Clears only a flag that this object managed to set. As this is a destructor, the flag also
    // goes when a test returns early from a failed assertion.
    if (set_)
        setImmutable(path_, false);
}

std::ostream& operator<<(std::ostream& out, const BlockedHandlingCase& c) {
    return out << c.name;
}

std::vector<BlockedHandlingCase> blockedHandlingCases() {
    // With ".raw" the name has 254 bytes and fits the usual Linux limit of 255; with ".parsed" it
    // would have 257, so the source can be made but not renamed.
    const std::string longStem(250, 's');
    const std::vector<BlockedHandlingCase> cases = {
        {"x.raw beside the x.parsed of an earlier run",
         "",
         "rename",
         {"x.parsed", "x.raw"},
         Obstacle::None,
         {0, 2, 2},
         "",
         {{"x.parsed", "x.raw"}}},
        {"x and x.raw in one directory",
         "",
         "rename",
         {"x", "x.raw"},
         Obstacle::None,
         {2, 2, 2},
         "is also the new name of",
         {{"x", "x"}, {"x.raw", "x.raw"}}},
        {"a 250-byte stem",
         "",
         "rename",
         {longStem + ".raw"},
         Obstacle::None,
         {2, 2, 2},
         "longer than the file system allows",
         {{longStem + ".raw", longStem + ".raw"}}},
        {"a directory at the parsed name",
         "",
         "rename",
         {"a.data", "x.raw"},
         Obstacle::DirectoryAtParsedName,
         {2, 2, 2},
         "taken by a directory",
         {{"a.data", "a.data"}, {"x.raw", "x.raw"}}},
        {"an immutable source to delete",
         "",
         "delete",
         {"a.data", "x.raw"},
         Obstacle::ImmutableSource,
         {2, 2, 2},
         "immutable",
         {{"a.data", "a.data"}, {"x.raw", "x.raw"}}},
        {"an immutable source to rename",
         "",
         "rename",
         {"a.data", "x.raw"},
         Obstacle::ImmutableSource,
         {2, 2, 2},
         "immutable",
         {{"a.data", "a.data"}, {"x.raw", "x.raw"}}},
    };
    // The six cases leave the format empty; each is copied once per format, which gives twelve,
    // with the format added to the name to tell them apart.
    std::vector<BlockedHandlingCase> both;
    for (const char* format : {"csv", "zarvel"})
        for (BlockedHandlingCase c : cases) {
            c.format = format;
            c.name += std::string(", ") + format;
            both.push_back(c);
        }
    return both;
}

// A CSV file counts its newlines less one for the header, so three newlines are two rows; it must
// therefore hold at least the header line. Files with other endings than ".csv" and ".data" add
// nothing.
std::size_t rowCount(const PollParserSandbox& sandbox) {
    std::size_t rows = 0;
    for (const std::string& name : sandbox.names(sandbox.targetDir())) {
        const std::string text = readFile(sandbox.targetDir() + "/" + name);
        if (endsWith(name, ".csv"))
            rows += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
        else if (endsWith(name, ".data"))
            rows += recordLines(text).size();
    }
    return rows;
}

void runBlockedHandlingCase(PollParserSandbox& sandbox, const BlockedHandlingCase& c,
                            const std::string& dumpText) {
    // Keeps each source's bytes under its first name, so that the end of the test can tell which
    // file now stands under which name, even where one replaced another.
    std::map<std::string, std::string> contents;
    for (const std::string& name : c.sources)
        contents[name] = readFile(sandbox.addDump(dumpText, DumpMeta(), name));
    // The obstacle goes on the last source, so the case needs at least one, and with a directory
    // as obstacle its name needs a dot: "x.raw" gives the directory "x.parsed".
    const std::string last = sandbox.sourceDir() + "/" + c.sources.back();
    std::unique_ptr<ImmutableEntry> immutable;
    if (c.obstacle == Obstacle::DirectoryAtParsedName) {
        ASSERT_EQ(mkdir((last.substr(0, last.rfind('.')) + ".parsed").c_str(), 0755), 0);
    }
    if (c.obstacle == Obstacle::ImmutableSource) {
        immutable = std::make_unique<ImmutableEntry>(last);
        if (!immutable->isSet())
            GTEST_SKIP() << "the file system here cannot make a file immutable";
    }

    // Set by the first run and compared after each one. When the first run is refused it is 0, so
    // the later runs must publish nothing either.
    std::size_t firstRows = 0;
    for (std::size_t run = 0; run < c.exitCodes.size(); ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const ProcessResult result = sandbox.convert(c.format, {"--srcfilehandling", c.handling});
        EXPECT_EQ(result.exitCode, c.exitCodes[run]) << result.out << result.err;
        if (run == 0) {
            firstRows = rowCount(sandbox);
            if (c.exitCodes[0] == 0) {
                EXPECT_GT(firstRows, 0u);
            } else {
                // Refused before anything was converted: the message names the file and why.
                EXPECT_EQ(firstRows, 0u);
                const std::string message = result.out + result.err;
                EXPECT_NE(message.find(c.reason), std::string::npos) << message;
                EXPECT_NE(message.find(c.sources.back()), std::string::npos) << message;
            }
        }
        EXPECT_EQ(rowCount(sandbox), firstRows) << "rows converted again";
    }
    immutable.reset();
    std::map<std::string, std::string> afterwards;
    // Turns the case's pairs into expected contents: {"x.parsed", "x.raw"} means that "x.parsed"
    // must now hold what "x.raw" held at the start.
    for (const auto& file : c.after)
        afterwards[file.first] = contents[file.second];
    // The blocking directory is not among the expected files, so it goes before the comparison.
    // rmdir fails on a directory that is not empty, which also shows that no run moved anything
    // into it.
    if (c.obstacle == Obstacle::DirectoryAtParsedName) {
        const std::string blocker = c.sources.back().substr(0, c.sources.back().rfind('.')) + ".parsed";
        EXPECT_EQ(rmdir((sandbox.sourceDir() + "/" + blocker).c_str()), 0);
    }
    sandbox.expectFiles(sandbox.sourceDir(), afterwards);
}

void expectBlockedRenameAfterCommitNotConvertedAgain(const PollParserStage& stage, const Outcome& clean) {
    const long long steps = stage.countSteps();
    bool keptPending = false;
    // Tries the last thirteen steps, or all of them when there are fewer: 40 steps give 28 to 40,
    // 5 steps give 1 to 5. The loop ends at the first failure, so later kills do not bury its
    // messages.
    for (long long step = std::max(1LL, steps - 12); step <= steps && !testing::Test::HasFailure(); ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        stage.restore();
        ASSERT_EQ(stage.run(step).signal, SIGKILL);
        std::vector<std::string> blockers;
        // Sources already renamed no longer end in ".data" and need no obstacle. For the others
        // the five characters of ".data" are cut off, so "a.data" is blocked by a directory
        // "a.parsed".
        for (const auto& source : stage.outcome().sources) {
            if (!endsWith(source.first, ".data"))
                continue;
            const std::string blocker =
                stage.sourceDir() + "/" + source.first.substr(0, source.first.size() - 5) + ".parsed";
            ASSERT_EQ(mkdir(blocker.c_str(), 0755), 0) << blocker;
            blockers.push_back(blocker);
        }
        // The second run starts from what the first blocked one left, so it shows that repeating
        // the failure changes nothing. With no source left to block, both are skipped, since the
        // exit code 2 would not be due.
        for (int run = 0; run < 2 && !blockers.empty(); ++run) {
            const ProcessResult blocked = stage.run();
            EXPECT_EQ(blocked.exitCode, 2) << blocked.out << blocked.err;
            // One message in any of the runs is enough, because a kill before the commit leaves no
            // pending handlings to report.
            keptPending = keptPending || blocked.err.find("list of pending handlings") != std::string::npos;
        }
        for (const std::string& blocker : blockers)
            EXPECT_EQ(rmdir(blocker.c_str()), 0) << blocker;
        stage.runToTheEnd();
        expectSameOutcome(stage.outcome(), clean);
    }
    // Some of the kills came after the commit: the renames failed only then.
    EXPECT_TRUE(keptPending);
}

void expectAnotherUsersSourceInAStickyDirectoryRefused(PollParserSandbox& sandbox,
                                                       const std::string& dumpText,
                                                       const std::string& handling) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root to be made";
    sandbox.addDump(dumpText, dumpAt(1705312800), "a.data");
    const std::string others = sandbox.addDump(dumpText, dumpAt(1705313100, "hostB"), "b.data");
    // The sandbox is the unprivileged user's; the source directory is root's and sticky,
    // like /tmp, and so is one of the sources in it.
    const struct passwd* nobody = getpwnam("nobody");
    const uid_t user = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t group = nobody != nullptr ? nobody->pw_gid : 65534;
    // Everything is given to the unprivileged user first, and the source directory and "b.data"
    // are taken back afterwards; the other order would undo that. lchown changes a link itself,
    // not its target.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.root()))
        EXPECT_EQ(lchown(entry.path().c_str(), user, group), 0) << entry.path();
    ASSERT_EQ(chown(sandbox.sourceDir().c_str(), 0, 0), 0);
    // Mode 01777 lets everyone create files, but only a file's owner, the directory's owner or
    // root may remove or rename one. So "a.data" could be handled and "b.data" alone is the reason
    // for the refusal.
    ASSERT_EQ(chmod(sandbox.sourceDir().c_str(), 01777), 0);
    ASSERT_EQ(chown(others.c_str(), 0, 0), 0);
    const std::map<std::string, std::string> sources = {{"a.data", readFile(sandbox.sourceDir() + "/a.data")},
                                                        {"b.data", readFile(others)}};

    // Both formats use the same sandbox, so the second run relies on the first having left the
    // sources and the empty target untouched.
    for (const char* format : {"csv", "zarvel"}) {
        SCOPED_TRACE(format);
        // The exit code, then standard error.
        const std::string report = inUnprivilegedChild(sandbox.root(), [&] {
            const ProcessResult result = sandbox.convert(format, {"--srcfilehandling", handling});
            return std::to_string(result.exitCode) + "\n" + result.err;
        });
        std::istringstream in(report);
        // The report's first line is the exit code. If it is empty or does not start with a
        // number, the value ends up as -1 or 0, and the check for 2 fails.
        int exitCode = -1;
        in >> exitCode;
        // Decided before anything is converted: the file is named with the reason, and
        // nothing is converted, published or handled.
        EXPECT_EQ(exitCode, 2) << report;
        EXPECT_NE(report.find("\"" + others + "\" cannot be handled (" + handling +
                              "): it is another user's file in the sticky directory"),
                  std::string::npos)
            << report;
        sandbox.expectFiles(sandbox.sourceDir(), sources);
        EXPECT_EQ(sandbox.names(sandbox.targetDir()), std::vector<std::string>{});
    }
}

} // namespace ZarvelTest
