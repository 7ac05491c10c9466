/*
 * Checks the FileTools functions that work on the disk: reading, copying, moving, comparing,
 * listing, deleting, permissions, times, lists and streams. The tests that need files build a
 * small tree in a TempDirectory, call the functions on it and look at the outcome largely through
 * the ZarvelTest helpers and POSIX calls. ZarvelTest::readFile gives the bytes with their carriage
 * returns while FileTools::readFile drops them, so the two cannot be swapped. Many tests guard one
 * rule: an operation acts on a symbolic link itself or refuses it, and leaves the target alone.
 * Working directory and environment belong to the whole process, so tests that change them put
 * them back near their end.
 */
#include "FileTools.h"

#include "ChildProcess.h"
#include "DateTimeDetails.h"
#include "FileContents.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileTools = ZarvelCorelib::FileTools;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

// Uses lstat, which describes the link itself, so a link whose target is gone still counts. A path
// that cannot be examined gives false.
bool isLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Uses stat, so a link gives the bits of its target. The mask 0777 drops the file type and the
// set-id and sticky bits; a path that cannot be examined gives 0, the same as a file with no
// permission bits.
mode_t permissions(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// A directory outside the tree under test, reached from it through a symbolic link.
struct LinkedOutside {
    // Held as a member so that the target exists as long as the struct does and a test can still
    // look at precious.txt after the link is gone.
    TempDirectory outside;
    // The name linkPath must be free, as symlink does not replace an existing entry, and its
    // parent directory must exist. EXPECT is used because the fatal ASSERT macros return from the
    // function, which a constructor does not allow.
    LinkedOutside(const std::string& linkPath) {
        writeFile(outside / "precious.txt", "keep me");
        EXPECT_EQ(0, symlink(outside.path().c_str(), linkPath.c_str()));
    }
};

// File times are counted straight from the Unix epoch where they can be; the calendar
// (gmtime_r and the date fields) gives the same milliseconds for every time.
TEST(FileToolsFiles, FileTimeMillisecondsAgreesWithTheCalendar) {
    // The slow reference: splits the seconds into UTC fields and lets DateTimeDetails count them.
    // The struct tm holds years since 1900 and months from 0, hence the two additions; nanoseconds
    // are cut to whole milliseconds, so 999999999 becomes 999 and is not rounded up.
    auto byCalendar = [](std::int64_t seconds, std::int64_t nanoseconds) {
        const std::time_t time = static_cast<std::time_t>(seconds);
        std::tm fields{};
        // gmtime_r fails when the year does not fit its field; the reference then expects 0.
        if (gmtime_r(&time, &fields) == nullptr)
            return std::uint64_t(0);
        return ZarvelCorelib::DateTimeDetails(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                              fields.tm_hour, fields.tm_min, fields.tm_sec,
                                              static_cast<int>(nanoseconds / 1000000), false)
            .toMilliseconds();
    };
    // Hand-picked edges: the epoch itself, a fraction just below a full second, 29 February 2000
    // (951782400), the last second of 2099 (4102444799), both sides of 2^35 seconds, and two times
    // before 1970, the second of them 366 days before the epoch.
    std::vector<std::pair<std::int64_t, std::int64_t>> times = {{0, 0},
                                                                {0, 999999999},
                                                                {951782400, 500000000},
                                                                {4102444799, 1000000},
                                                                {(std::int64_t(1) << 35) - 1, 999999999},
                                                                {std::int64_t(1) << 35, 0},
                                                                {-1, 999000000},
                                                                {-86400 * 366, 0}};
    // A fixed seed gives the same times on each run with the same C library, so a failure can be
    // repeated.
    std::srand(7);
    // Adds times from -2^33 seconds up to just below 2^36 - 2^33. The range reaches well before
    // 1970 and past 2^35, so it lies on both sides of the limits picked by hand above. The
    // widening cast comes before the shift, which could overflow an int.
    for (int n = 0; n < 2000; ++n)
        times.push_back({(static_cast<std::int64_t>(std::rand()) << 5) % (std::int64_t(1) << 36) -
                             (std::int64_t(1) << 33),
                         std::rand() % 1000000000});
    // The seconds and nanoseconds are printed on failure, since the two millisecond counts alone
    // would not tell which input went wrong.
    for (const auto& time : times)
        EXPECT_EQ(FileTools::fileTimeMilliseconds(time.first, time.second),
                  byCalendar(time.first, time.second))
            << time.first << "." << time.second;
}

// Reading as text turns the four bytes "a\r\nb" into three and replaces what the string held
// before. Copying works on the bytes, so a copied file stays identical to its source.
TEST(FileToolsFiles, ReadFileDropsCarriageReturnsAndCopyKeepsThem) {
    TempDirectory dir;
    writeFile(dir / "crlf.txt", "a\r\nb");
    std::string text = "old";
    ASSERT_TRUE(FileTools::readFile(dir / "crlf.txt", text));
    EXPECT_EQ("a\nb", text);
    // The dropping of carriage returns above depends on this setting, which is expected to be on
    // without the test having set it.
    EXPECT_TRUE(FileTools::skipCarriageReturn());

    ASSERT_TRUE(FileTools::copyFile(dir / "crlf.txt", dir / "copy.txt", false, 4096, true));
    EXPECT_EQ("a\r\nb", readFile(dir / "copy.txt"));
    EXPECT_FALSE(FileTools::readFile(dir / "missing", text));
    // A directory is refused like a missing file, although a read-only open of a directory can
    // succeed on POSIX systems.
    EXPECT_FALSE(FileTools::readFile(dir.path(), text));
}

// The comparison includes the carriage returns that readFile drops, so "a\nb" and "a\r\nb" differ.
// When one file is the beginning of the other, the shorter comes first: "a\nb" before "a\nbc"
// gives -1.
TEST(FileToolsFiles, CompareFilesCountsEveryByte) {
    TempDirectory dir;
    writeFile(dir / "unix", "a\nb");
    writeFile(dir / "dos", "a\r\nb");
    writeFile(dir / "same", "a\nb");
    writeFile(dir / "longer", "a\nbc");
    // As a signed character the byte 0xE9 is 233 - 256 = -23, which sorts below 'b' (98). An
    // unsigned comparison would give the opposite sign.
    writeFile(dir / "high", "a\n\xe9");
    EXPECT_EQ(0, FileTools::compareFiles(dir / "unix", dir / "same"));
    EXPECT_NE(0, FileTools::compareFiles(dir / "unix", dir / "dos"));
    EXPECT_EQ(-1, FileTools::compareFiles(dir / "unix", dir / "longer"));
    EXPECT_EQ(1, FileTools::compareFiles(dir / "longer", dir / "unix"));
    // Bytes compare as signed characters.
    EXPECT_EQ(-1, FileTools::compareFiles(dir / "high", dir / "unix"));
    // A missing file sorts before an existing one, and two missing files are equal, so a result of
    // 0 does not prove that either file exists.
    EXPECT_EQ(0, FileTools::compareFiles(dir / "none1", dir / "none2"));
    EXPECT_EQ(-1, FileTools::compareFiles(dir / "none1", dir / "unix"));
    EXPECT_EQ(1, FileTools::compareFiles(dir / "unix", dir / "none2"));
}

// Asks for a 100-byte buffer and follows the progress callback through the copy. It gets the
// destination path, code 0, the bytes copied so far and the full size.
TEST(FileToolsFiles, CopyBigFileInChunksWithProgress) {
    TempDirectory dir;
    std::string content;
    // Makes 53890 bytes: 5000 lines of 7 fixed characters plus 18890 digits. That is 52 full
    // buffers of 1024 bytes and a last one of 642, so 53 reports are expected.
    for (int i = 0; i < 5000; ++i)
        content += "line " + std::to_string(i) + "\r\n";
    writeFile(dir / "big file.txt", content);
    uint64_t lastCount = 0, reports = 0;
    ASSERT_TRUE(FileTools::copyFile(dir / "big file.txt", dir / "big copy.txt", false, 100, true,
                                    [&](const std::string& path, int code, uint64_t count, uint64_t total) {
                                        EXPECT_EQ(dir / "big copy.txt", path);
                                        EXPECT_EQ(0, code);
                                        EXPECT_EQ(content.size(), total);
                                        // Keeps the latest count only; after the last report it
                                        // must equal the file size, which shows that the count
                                        // runs to the end of the copy.
                                        lastCount = count;
                                        ++reports;
                                    }));
    EXPECT_EQ(content, readFile(dir / "big copy.txt"));
    EXPECT_EQ(content.size(), lastCount);
    EXPECT_EQ((content.size() + 1023) / 1024, reports); // buffers below 1024 bytes grow to 1024
}

// Walks through the cases in which a copy is allowed or refused. An existing destination needs the
// overwrite flag and keeps its text without it; an empty source is a valid copy, while a missing
// file, a directory and an empty path are not.
TEST(FileToolsFiles, CopyRules) {
    TempDirectory dir;
    writeFile(dir / "src", "source");
    writeFile(dir / "dst", "destination");
    writeFile(dir / "empty", "");
    EXPECT_FALSE(FileTools::copyFile(dir / "src", dir / "dst", false));
    EXPECT_EQ("destination", readFile(dir / "dst"));
    EXPECT_TRUE(FileTools::copyFile(dir / "src", dir / "dst", true));
    // "source" is shorter than "destination", so this also shows that no tail of the old text is
    // left after it.
    EXPECT_EQ("source", readFile(dir / "dst"));
    EXPECT_TRUE(FileTools::copyFile(dir / "empty", dir / "empty copy", false));
    EXPECT_EQ("", readFile(dir / "empty copy"));
    EXPECT_FALSE(FileTools::copyFile(dir / "missing", dir / "x", true));
    EXPECT_FALSE(FileTools::copyFile(dir.path(), dir / "x", true));
    EXPECT_FALSE(FileTools::copyFile("", dir / "x", true));
    // Overwriting replaces a regular file only: a link at the destination's name is never
    // written through.
    TempDirectory elsewhere;
    writeFile(elsewhere / "target", "kept");
    ASSERT_EQ(0, symlink((elsewhere / "target").c_str(), (dir / "link").c_str()));
    EXPECT_FALSE(FileTools::copyFile(dir / "src", dir / "link", true));
    EXPECT_EQ("kept", readFile(elsewhere / "target"));
}

// Opening the destination for writing would empty the source first if both are the same file, so
// the copy has to be refused even with overwriting on. Comparing path texts is not enough: a hard
// link, a symbolic link and "./self" all lead to the same file under another spelling.
TEST(FileToolsFiles, CopyOntoItselfLeavesTheFileIntact) {
    TempDirectory dir;
    writeFile(dir / "self", "content");
    ASSERT_EQ(0, link((dir / "self").c_str(), (dir / "hard").c_str()));
    ASSERT_EQ(0, symlink("self", (dir / "soft").c_str()));
    EXPECT_FALSE(FileTools::copyFile(dir / "self", dir / "self", true));
    EXPECT_FALSE(FileTools::copyFile(dir / "self", dir / "hard", true));
    EXPECT_FALSE(FileTools::copyFile(dir / "self", dir / "soft", true));
    EXPECT_FALSE(FileTools::copyFile(dir / "self", dir / "./self", true));
    EXPECT_EQ("content", readFile(dir / "self"));
}

// One combination of overwrite flag and destination state, with the outcome expected from
// moveFile.
struct MoveCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits,
    // without spaces.
    const char* name;
    bool overwrite;
    bool destinationExists;
    bool expected;
    // Text of the destination after the call: "new" when the source arrived, "old" when the move
    // was refused.
    const char* destinationAfter;
};

class MoveFile : public testing::TestWithParam<MoveCase> {};

// Runs once for each MoveCase. Both paths contain spaces, so a path that is split or quoted on the
// way would show up here.
TEST_P(MoveFile, MovesOrLeavesBothFiles) {
    TempDirectory dir;
    const std::string source = dir / "source file.txt";
    const std::string destination = dir / "target dir/moved file.txt";
    writeFile(source, "new");
    // The last part has no separator after it and is taken as a file name, so only "target dir" is
    // created and the destination itself stays free.
    ASSERT_TRUE(FileTools::createPath(destination));
    if (GetParam().destinationExists)
        writeFile(destination, "old");
    EXPECT_EQ(GetParam().expected, FileTools::moveFile(source, destination, GetParam().overwrite));
    EXPECT_EQ(GetParam().destinationAfter, readFile(destination));
    // The source must be gone exactly when the move succeeded; a refused move leaves both files in
    // place.
    EXPECT_EQ(!GetParam().expected, FileTools::fileExists(source));
}

// The four combinations of the two flags. Just one of them, a taken destination without overwrite,
// is refused.
INSTANTIATE_TEST_SUITE_P(Cases, MoveFile,
                         testing::Values(MoveCase{"FreeWithoutOverwrite", false, false, true, "new"},
                                         MoveCase{"FreeWithOverwrite", true, false, true, "new"},
                                         MoveCase{"TakenWithoutOverwrite", false, true, false, "old"},
                                         MoveCase{"TakenWithOverwrite", true, true, true, "new"}),
                         [](const testing::TestParamInfo<MoveCase>& info) {
                             return std::string(info.param.name);
                         });

// A plain rename is dangerous here. For two hard links to one file, POSIX rename reports success
// and does nothing; for "soft" onto "self" it would put the link in place of the file, leaving a
// link that points to itself and losing the content. Such moves are therefore refused with and
// without overwriting.
TEST(FileToolsFiles, MoveOntoItselfKeepsTheFile) {
    TempDirectory dir;
    writeFile(dir / "self", "content");
    ASSERT_EQ(0, link((dir / "self").c_str(), (dir / "hard").c_str()));
    ASSERT_EQ(0, symlink("self", (dir / "soft").c_str()));
    for (bool overwrite : {false, true}) {
        EXPECT_FALSE(FileTools::moveFile(dir / "self", dir / "self", overwrite));
        EXPECT_FALSE(FileTools::moveFile(dir / "self", dir / "hard", overwrite));
        EXPECT_FALSE(FileTools::moveFile(dir / "soft", dir / "self", overwrite));
    }
    EXPECT_EQ("content", readFile(dir / "self"));
    EXPECT_EQ("content", readFile(dir / "hard"));
    EXPECT_EQ("content", readFile(dir / "soft"));
}

// Overwriting applies to files and not to directories: a directory at the destination stays with
// its content, and the source file keeps its data. A directory as the source is refused as well,
// even when the destination name is free.
TEST(FileToolsFiles, MoveOntoADirectoryLeavesTheDirectory) {
    TempDirectory dir;
    writeFile(dir / "file", "data");
    ASSERT_TRUE(FileTools::createDirectory(dir / "directory", false));
    writeFile(dir / "directory/inside", "inside");
    EXPECT_FALSE(FileTools::moveFile(dir / "file", dir / "directory", true));
    EXPECT_FALSE(FileTools::moveFile(dir / "file", dir / "directory", false));
    EXPECT_EQ("inside", readFile(dir / "directory/inside"));
    EXPECT_EQ("data", readFile(dir / "file"));
    EXPECT_FALSE(FileTools::moveFile(dir / "directory", dir / "elsewhere", true));
}

// The move puts the file in place of the link, as rename does. This differs from copyFile, which
// refuses a destination that is a link.
TEST(FileToolsFiles, MoveOverwriteReplacesALinkNotItsTarget) {
    TempDirectory dir;
    LinkedOutside linked(dir / "link");
    writeFile(dir / "file", "data");
    EXPECT_TRUE(FileTools::moveFile(dir / "file", dir / "link", true));
    EXPECT_EQ("keep me", readFile(linked.outside / "precious.txt"));
    // This read alone would also pass if the data had been written through the link; together with
    // the unchanged precious.txt it shows that the link was replaced.
    EXPECT_EQ("data", readFile(dir / "link"));
}

// A rename cannot cross file systems, so the move has to carry the data over and delete the
// source. The carriage return in the text shows that the bytes arrive unchanged.
TEST(FileToolsFiles, MoveAcrossFileSystems) {
    TempDirectory dir;
    const std::string other = "/dev/shm";
    struct stat here, there;
    // The test makes sense only if the two directories lie on different devices. It is skipped
    // when they share one, or when /dev/shm is missing or not writable.
    if (stat(dir.path().c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || access(other.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // The process id keeps test processes that run at the same time from using the same name in
    // this shared directory.
    const std::string destination = other + "/zarvel-move-test-" + std::to_string(getpid());
    writeFile(dir / "cross", "a\r\ncross-device");
    writeFile(destination, "old");
    // The refusal must come before the destination is touched: both files are checked to be as
    // they were.
    EXPECT_FALSE(FileTools::moveFile(dir / "cross", destination, false));
    EXPECT_EQ("old", readFile(destination));
    EXPECT_TRUE(FileTools::fileExists(dir / "cross"));

    EXPECT_TRUE(FileTools::moveFile(dir / "cross", destination, true));
    EXPECT_EQ("a\r\ncross-device", readFile(destination));
    EXPECT_FALSE(FileTools::fileExists(dir / "cross"));

    // Moves in the other direction and also clears up: the destination lies outside the
    // TempDirectory, and this move is what removes it.
    EXPECT_TRUE(FileTools::moveFile(destination, dir / "back", false, 4096, true));
    EXPECT_EQ("a\r\ncross-device", readFile(dir / "back"));
    EXPECT_FALSE(FileTools::fileExists(destination));
    // No temporary file is left behind.
    EXPECT_EQ(std::vector<std::string>{"back"}, ZarvelTest::listDirectory(dir.path()));
}

// Files and directories go to separate sets, and the pattern applies to both: "*.log" finds the
// directory x.log through listDirectories but not through listFiles. Links are left out whatever
// they point to, here link.log to a file and linkdir to a directory.
TEST(FileToolsFiles, ListDirectorySortsFilesAndDirectoriesAndSkipsLinks) {
    TempDirectory dir;
    writeFile(dir / "b file.log", "");
    writeFile(dir / "a.log", "");
    writeFile(dir / "c.txt", "");
    ASSERT_TRUE(FileTools::createDirectory(dir / "sub dir", false));
    ASSERT_TRUE(FileTools::createDirectory(dir / "x.log", false));
    ASSERT_EQ(0, symlink("a.log", (dir / "link.log").c_str()));
    LinkedOutside linked(dir / "linkdir");

    std::set<std::string> files, directories;
    // The path is given with a trailing separator here and without one below; both forms must
    // work.
    ASSERT_TRUE(FileTools::listDirectory(dir.path() + "/", "*", &files, &directories));
    EXPECT_EQ((std::set<std::string>{"a.log", "b file.log", "c.txt"}), files);
    EXPECT_EQ((std::set<std::string>{"sub dir", "x.log"}), directories);
    EXPECT_EQ((std::set<std::string>{"a.log", "b file.log"}), FileTools::listFiles(dir.path(), "*.log"));
    EXPECT_EQ((std::set<std::string>{"x.log"}), FileTools::listDirectories(dir.path(), "*.log"));
    // Either set may be null when the caller does not want it; the return value then just tells
    // whether the directory could be listed.
    EXPECT_TRUE(FileTools::listDirectory(dir.path(), "*", nullptr, nullptr));
}

// An empty directory is listed successfully with nothing in it, while a missing one gives false.
// listFiles returns the set directly, so through it the two cases look alike.
TEST(FileToolsFiles, ListDirectoryOfMissingAndEmptyDirectories) {
    TempDirectory dir;
    std::set<std::string> files{"stale"}, directories;
    EXPECT_FALSE(FileTools::listDirectory(dir / "missing", "*", &files, &directories));
    EXPECT_TRUE(FileTools::listFiles(dir / "missing", "*").empty());
    // Cleared by the test, so that the empty set expected below does not depend on the listing
    // removing old entries.
    files.clear();
    EXPECT_TRUE(FileTools::listDirectory(dir.path(), "*", &files, &directories));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(directories.empty());
}

TEST(FileToolsFiles, RelativeDirectoryIsListedAgainstTheWorkingDirectory) {
    TempDirectory dir;
    writeFile(dir / "rel.txt", "");
    const std::string before = FileTools::getCurrentDirectory();
    // Changes the directory of the whole process. The listing is kept in a variable and compared
    // after the way back, and no fatal check stands between the two chdir calls, so a failed
    // expectation cannot leave the process in the temporary directory.
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    const std::set<std::string> files = FileTools::listFiles(".", "*");
    EXPECT_EQ(dir.path(), FileTools::getCurrentDirectory());
    ASSERT_EQ(0, chdir(before.c_str()));
    EXPECT_EQ(std::set<std::string>{"rel.txt"}, files);
}

// The tree holds what a recursive walk can trip over: a link to a directory, a link to a file and
// a pipe. Without the recursive flag a directory that has entries is refused.
TEST(FileToolsFiles, RecursiveRemovalRemovesLinksButNotTheirTargets) {
    TempDirectory dir;
    const std::string tree = dir / "tree";
    ASSERT_TRUE(FileTools::createPath(tree + "/a/b/"));
    writeFile(tree + "/a/b/file", "x");
    writeFile(tree + "/top", "y");
    LinkedOutside linked(tree + "/a/outside");
    ASSERT_EQ(0, symlink((linked.outside / "precious.txt").c_str(), (tree + "/a/b/filelink").c_str()));
    // A pipe is neither a regular file nor a directory, but it must go too, or its directory would
    // not be empty and could not be removed.
    ASSERT_EQ(0, mkfifo((tree + "/a/pipe").c_str(), 0600));

    EXPECT_FALSE(FileTools::removeDirectory(tree, false, false));
    EXPECT_TRUE(FileTools::removeDirectory(tree, true, false));
    EXPECT_FALSE(FileTools::fileExists(tree));
    EXPECT_EQ("keep me", readFile(linked.outside / "precious.txt"));
}

// Names found on disk may look like variable references or contain two dots. They must be used
// literally: if a joined name were expanded as expandPath does it, the walk could leave the tree
// and reach the trap directory.
TEST(FileToolsFiles, NamesFromAListingAreJoinedAsTheyStand) {
    TempDirectory dir, trap;
    writeFile(trap / "sentinel", "must stay");
    // Points the variable at a real directory with a file in it, so that a wrong expansion does
    // visible damage instead of failing quietly.
    setenv("ZARVEL_TEST_TRAP", trap.path().c_str(), 1);
    const std::string tree = dir / "tree";
    ASSERT_TRUE(FileTools::createPath(tree + "/%ZARVEL_TEST_TRAP%/"));
    ASSERT_TRUE(FileTools::createPath(tree + "/$ZARVEL_TEST_TRAP/"));
    ASSERT_TRUE(FileTools::createPath(tree + "/a..b/"));
    writeFile(tree + "/%ZARVEL_TEST_TRAP%/sentinel", "");
    writeFile(tree + "/$ZARVEL_TEST_TRAP/sentinel", "");
    writeFile(tree + "/a..b/sentinel", "");
    uint64_t directories = 0, files = 0;
    EXPECT_TRUE(FileTools::countRecursive(tree, "*", "*", directories, files));
    // The three oddly named directories and one sentinel in each; the starting directory itself is
    // not counted.
    EXPECT_EQ(3u, directories);
    EXPECT_EQ(3u, files);
    EXPECT_TRUE(FileTools::removeDirectory(tree, true, false));
    unsetenv("ZARVEL_TEST_TRAP");
    EXPECT_FALSE(FileTools::fileExists(tree));
    EXPECT_EQ("must stay", readFile(trap / "sentinel"));
}

// removeDirectory and deleteContents refuse a link to a directory even with both flags set.
// deleteFile is the way to remove it, and takes away the link alone.
TEST(FileToolsFiles, RemovingALinkedDirectoryNeverTouchesItsTarget) {
    TempDirectory dir;
    LinkedOutside linked(dir / "link");
    EXPECT_FALSE(FileTools::removeDirectory(dir / "link", true, true));
    EXPECT_FALSE(FileTools::deleteContents(dir / "link", true, true));
    EXPECT_EQ("keep me", readFile(linked.outside / "precious.txt"));
    EXPECT_TRUE(FileTools::deleteFile(dir / "link", false));
    // isLink examines the name without following it, so this also notices a link that remained.
    EXPECT_FALSE(isLink(dir / "link"));
    EXPECT_EQ("keep me", readFile(linked.outside / "precious.txt"));
}

TEST(FileToolsFiles, DeleteContentsReportsEachEntry) {
    TempDirectory dir;
    writeFile(dir / "f1", "");
    writeFile(dir / "f2", "");
    ASSERT_TRUE(FileTools::createPath(dir / "empty/"));
    ASSERT_TRUE(FileTools::createPath(dir / "full/inner/"));
    std::map<std::string, int> codes;
    // Without recursion, files and empty directories are deleted and directories with entries are
    // kept. The call still returns true, so a caller learns from the reported codes what was left.
    EXPECT_TRUE(FileTools::deleteContents(dir.path(), false, false,
                                          [&](const std::string& path, int code, uint64_t, uint64_t) {
                                              // Cuts off the directory and the separator after it,
                                              // so the keys are bare names.
                                              codes[path.substr(dir.path().size() + 1)] = code;
                                          }));
    // Code 3 stands for a deleted file, 2 for a removed directory and 0 for an entry that was
    // kept. "full/inner" is absent because the contents of a kept directory are not visited.
    EXPECT_EQ((std::map<std::string, int>{{"f1", 3}, {"f2", 3}, {"empty", 2}, {"full", 0}}), codes);
    EXPECT_EQ(std::vector<std::string>{"full"}, ZarvelTest::listDirectory(dir.path()));
}

// The link "loop" leads back to the top of the tree, so a walk that followed it would count the
// same entries again and again.
TEST(FileToolsFiles, CountRecursiveDoesNotFollowLinks) {
    TempDirectory dir;
    ASSERT_TRUE(FileTools::createPath(dir / "a/b/c/"));
    writeFile(dir / "a/1.log", "");
    writeFile(dir / "a/b/2.log", "");
    writeFile(dir / "a/b/3.txt", "");
    ASSERT_EQ(0, symlink(dir.path().c_str(), (dir / "a/b/loop").c_str()));
    // Starts away from zero to show that the counters are set and not added to.
    uint64_t directories = 99, files = 99;
    ASSERT_TRUE(FileTools::countRecursive(dir.path(), "*", "*.log", directories, files));
    // Counts a, a/b and a/b/c, without the start and without the link. The first pattern applies
    // to directories and the second to files, so 3.txt is not among the two files.
    EXPECT_EQ(3u, directories);
    EXPECT_EQ(2u, files);
    EXPECT_FALSE(FileTools::countRecursive(dir / "missing", "*", "*", directories, files));
}

TEST(FileToolsFiles, SetPermissionsRecursivelyLeavesLinkTargetsAlone) {
    TempDirectory dir;
    ASSERT_TRUE(FileTools::createPath(dir / "tree/sub/"));
    writeFile(dir / "tree/sub/file", "x");
    LinkedOutside linked(dir / "tree/sub/outside");
    // Sets a known mode whatever the umask was. chmod follows links, so a recursion that did not
    // skip them would change this file.
    ASSERT_EQ(0, chmod((linked.outside / "precious.txt").c_str(), 0644));

    // Mode 1 takes write permission away. The file has to end at exactly 0444, but for the
    // directory only the missing write bits are checked.
    EXPECT_TRUE(FileTools::setPermissions(dir / "tree", 1, true));
    EXPECT_EQ(0444u, permissions(dir / "tree/sub/file"));
    EXPECT_EQ(0u, permissions(dir / "tree/sub") & 0222);
    EXPECT_EQ(0644u, permissions(linked.outside / "precious.txt"));

    // Mode 3 gives the owner write permission back. This also matters for clearing up: entries can
    // be removed from a directory only while it is writable, unless the process has special
    // rights.
    EXPECT_TRUE(FileTools::setPermissions(dir / "tree", 3, true));
    EXPECT_EQ(0644u, permissions(dir / "tree/sub/file"));
    EXPECT_NE(0u, permissions(dir / "tree/sub") & 0200);
    EXPECT_FALSE(FileTools::setPermissions(dir / "missing", 3, false));
}

// A missing file and a directory are refused even with the second argument true. The read-only
// file is deleted without it, because POSIX asks for write permission on the directory and not on
// the file.
TEST(FileToolsFiles, DeleteFile) {
    TempDirectory dir;
    writeFile(dir / "gone", "");
    EXPECT_TRUE(FileTools::deleteFile(dir / "gone", false));
    EXPECT_FALSE(FileTools::fileExists(dir / "gone"));
    EXPECT_FALSE(FileTools::deleteFile(dir / "gone", true));
    EXPECT_FALSE(FileTools::deleteFile(dir.path(), true));
    writeFile(dir / "readonly", "");
    ASSERT_EQ(0, chmod((dir / "readonly").c_str(), 0444));
    EXPECT_TRUE(FileTools::deleteFile(dir / "readonly", false));
}

// A file is cut back to a length; a link at the name is refused, its target untouched.
TEST(FileToolsFiles, TruncateFile) {
    TempDirectory dir;
    writeFile(dir / "file", "kept,cut off");
    EXPECT_TRUE(FileTools::truncateFile(dir / "file", 4));
    EXPECT_EQ(readFile(dir / "file"), "kept");
    ASSERT_EQ(0, symlink((dir / "file").c_str(), (dir / "link").c_str()));
    // Length 0 would empty the file if the link were followed, so the unchanged text shows that it
    // was not.
    EXPECT_FALSE(FileTools::truncateFile(dir / "link", 0));
    EXPECT_EQ(readFile(dir / "file"), "kept");
    EXPECT_FALSE(FileTools::truncateFile(dir / "missing", 0));
    EXPECT_FALSE(FileTools::truncateFile(dir.path(), 0));
}

// Creates one level only, so a missing parent makes it fail. With the second argument false an
// existing name is refused; with true a directory is left empty and a file is replaced by a
// directory.
TEST(FileToolsFiles, CreateDirectory) {
    TempDirectory dir;
    EXPECT_TRUE(FileTools::createDirectory(dir / "new dir", false));
    EXPECT_FALSE(FileTools::createDirectory(dir / "new dir", false));
    writeFile(dir / "new dir/inside", "");
    EXPECT_TRUE(FileTools::createDirectory(dir / "new dir", true));
    EXPECT_TRUE(ZarvelTest::listDirectory(dir / "new dir").empty());
    writeFile(dir / "was file", "");
    EXPECT_TRUE(FileTools::createDirectory(dir / "was file", true));
    EXPECT_TRUE(FileTools::isDirectory(dir / "was file"));
    EXPECT_FALSE(FileTools::createDirectory(dir / "no/parent", false));
}

// Creates the directories up to the last separator and takes what follows as a file name, which is
// not created.
TEST(FileToolsFiles, CreatePathMakesEveryLevel) {
    TempDirectory dir;
    EXPECT_TRUE(FileTools::createPath(dir / "t/a/b/file.log"));
    EXPECT_TRUE(FileTools::isDirectory(dir / "t/a/b"));
    EXPECT_FALSE(FileTools::fileExists(dir / "t/a/b/file.log"));
    EXPECT_TRUE(FileTools::createPath(dir.path() + "\\u\\v w\\"));
    EXPECT_TRUE(FileTools::isDirectory(dir / "u/v w"));
    // The path is collapsed before anything is made: "t/x/../y/" becomes "t/y/", so t/x does not
    // appear.
    EXPECT_TRUE(FileTools::createPath(dir / "t/x/../y/"));
    EXPECT_TRUE(FileTools::isDirectory(dir / "t/y"));
    EXPECT_FALSE(FileTools::isDirectory(dir / "t/x"));
    // A regular file in the middle of the path cannot hold a directory, so the call fails.
    writeFile(dir / "blocker", "");
    EXPECT_FALSE(FileTools::createPath(dir / "blocker/sub/"));
    EXPECT_FALSE(FileTools::createPath(""));
    // There is no directory part, so nothing has to be created and that counts as success. An
    // empty path is an error instead.
    EXPECT_TRUE(FileTools::createPath("relative-file-without-directory"));
}

TEST(FileToolsFiles, TestsAndSizes) {
    TempDirectory dir;
    writeFile(dir / "five", "12345");
    ASSERT_EQ(0, symlink("nowhere", (dir / "dangling").c_str()));
    EXPECT_TRUE(FileTools::fileExists(dir / "five"));
    EXPECT_TRUE(FileTools::fileExists(dir.path()));
    // The link's target does not exist, yet the name is taken, and fileExists answers for the
    // name. It is also true for a directory, unlike isFile.
    EXPECT_TRUE(FileTools::fileExists(dir / "dangling"));
    EXPECT_FALSE(FileTools::fileExists(dir / "none"));
    EXPECT_TRUE(FileTools::isFile(dir / "five"));
    EXPECT_FALSE(FileTools::isFile(dir.path()));
    EXPECT_FALSE(FileTools::isFile(""));
    EXPECT_TRUE(FileTools::isDirectory(dir.path() + "/"));
    EXPECT_TRUE(FileTools::isDirectory("/"));
    EXPECT_FALSE(FileTools::isDirectory(dir / "five"));
    EXPECT_EQ(5u, FileTools::fileSize(dir / "five"));
    // A size of 0 can mean an empty file, a missing one or a directory, so it cannot serve as a
    // test for existence.
    EXPECT_EQ(0u, FileTools::fileSize(dir / "none"));
    EXPECT_EQ(0u, FileTools::fileSize(dir.path()));
}

// A pipe is never opened for reading: no test of its size or content waits for a writer
// that never comes. The queries run in a child that an alarm ends, so that a wait fails
// the test instead of hanging it.
TEST(FileToolsFiles, PipesAreNeverWaitedOn) {
    TempDirectory dir;
    writeFile(dir / "file", "abc");
    ASSERT_EQ(0, mkfifo((dir / "pipe").c_str(), 0600));
    const std::string report = ZarvelTest::inChildProcess([&] {
        // The default action of the alarm signal ends the child after ten seconds, and the report
        // then cannot be the expected one.
        alarm(10);
        std::string text;
        return std::to_string(FileTools::fileSize(dir / "pipe")) + " " +
               std::to_string(FileTools::compareFiles(dir / "pipe", dir / "file")) + " " +
               std::to_string(FileTools::compareFiles(dir / "file", dir / "pipe")) + " " +
               std::to_string(FileTools::readFile(dir / "pipe", text)) + " " +
               std::to_string(FileTools::copyFile(dir / "pipe", dir / "copy", false));
    });
    // In order: size 0, pipe before file (-1), file after pipe (1), reading refused, copying
    // refused. In comparisons the pipe thus takes the place of a missing file.
    EXPECT_EQ("0 -1 1 0 0", report);
    EXPECT_FALSE(FileTools::fileExists(dir / "copy"));
}

// '\' is a separator for every path function, as it is for the path text.
TEST(FileToolsFiles, BackslashIsASeparatorForEveryPathFunction) {
    TempDirectory dir;
    // Takes its argument by value, so the caller's path stays as it is and a changed copy is
    // returned.
    auto backslashed = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    };
    // A path that were taken as a name would land in the working directory.
    const std::string before = FileTools::getCurrentDirectory();
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    const std::string sub = backslashed(dir / "sub");
    const std::string a = sub + "\\a.txt";
    EXPECT_TRUE(FileTools::createDirectory(sub, false));
    EXPECT_TRUE(FileTools::isDirectory(sub));
    writeFile(dir / "sub/a.txt", "a\r\nb");
    EXPECT_TRUE(FileTools::fileExists(a));
    EXPECT_TRUE(FileTools::isFile(a));
    // Counts the bytes on disk including the carriage return, whereas the text read below has
    // three characters.
    EXPECT_EQ(4u, FileTools::fileSize(a));
    std::string text;
    EXPECT_TRUE(FileTools::readFile(a, text));
    EXPECT_EQ("a\nb", text);
    EXPECT_EQ(0, FileTools::compareFiles(a, dir / "sub/a.txt"));
    EXPECT_NE(0u, FileTools::getLastWriteTime(a));
    std::FILE* stream = FileTools::openRead(a);
    EXPECT_NE(nullptr, stream);
    // EXPECT does not stop the test, so the pointer is tested again before fclose, which must not
    // get null.
    if (stream != nullptr)
        std::fclose(stream);
    EXPECT_TRUE(FileTools::copyFile(a, sub + "\\b.txt", false));
    EXPECT_TRUE(FileTools::moveFile(sub + "\\b.txt", sub + "\\c.txt", false));
    EXPECT_TRUE(FileTools::writeList({"x"}, sub + "\\list", ','));
    // b.txt is absent because it was moved to c.txt, and the list was written inside the directory
    // and not under a name with a backslash in it.
    EXPECT_EQ((std::set<std::string>{"a.txt", "c.txt", "list"}), FileTools::listFiles(sub, "*"));
    EXPECT_TRUE(FileTools::setPermissions(sub + "\\c.txt", 1, false));
    EXPECT_EQ(0u, permissions(dir / "sub/c.txt") & 0222);
    EXPECT_TRUE(FileTools::deleteFile(sub + "\\c.txt", true));
    EXPECT_FALSE(FileTools::fileExists(dir / "sub/c.txt"));
    EXPECT_TRUE(FileTools::deleteContents(sub, true, false));
    EXPECT_TRUE(FileTools::removeDirectory(sub, true, false));
    EXPECT_FALSE(FileTools::fileExists(dir / "sub"));
    // The way back comes before the last check, which looks at the temporary directory by its full
    // path.
    ASSERT_EQ(0, chdir(before.c_str()));
    EXPECT_EQ(std::vector<std::string>{}, ZarvelTest::listDirectory(dir.path()))
        << "nothing made under a name";
}

// A name holding a backslash cannot be named through the path functions, which read it as
// a separator: listings leave it out, so that nothing acts on another file in its place.
TEST(FileToolsFiles, ListingsLeaveOutNamesHoldingABackslash) {
    TempDirectory dir;
    const std::string tree = dir / "tree";
    ASSERT_TRUE(FileTools::createPath(tree + "/x/"));
    writeFile(tree + "/x/y", "inner");
    // The helper takes the path as it stands, so this creates one file whose name contains a
    // backslash, next to the directory x that holds y. Read as a separator, both would be the same
    // path.
    writeFile(tree + "/x\\y", "odd name");
    writeFile(tree + "/plain", "");
    EXPECT_EQ((std::set<std::string>{"plain"}), FileTools::listFiles(tree, "*"));
    uint64_t directories = 0, files = 0;
    EXPECT_TRUE(FileTools::countRecursive(tree, "*", "*", directories, files));
    // The directory x, and the files x/y and plain; the odd name is not counted.
    EXPECT_EQ(1u, directories);
    EXPECT_EQ(2u, files);
    // Emptying the tree removes x/y once, as itself; the odd name stays.
    EXPECT_TRUE(FileTools::deleteContents(tree, true, false));
    EXPECT_EQ(std::vector<std::string>{"x\\y"}, ZarvelTest::listDirectory(tree));
    EXPECT_EQ("odd name", readFile(tree + "/x\\y"));
}

TEST(FileToolsFiles, LastWriteTimeIsTheModificationTimeInDateTimeMilliseconds) {
    TempDirectory dir;
    writeFile(dir / "timed", "");
    // The first entry is the access time and the second the modification time.
    struct timespec times[2] = {{1273129680, 89000000}, {1273129680, 89000000}}; // 2010-05-06T07:08:00.089Z
    ASSERT_EQ(0, utimensat(AT_FDCWD, (dir / "timed").c_str(), times, 0));
    // 3482204880089 - 1273129680089 = 2209075200000 milliseconds, so this count starts 25568 days
    // before the Unix epoch. It must not be mixed with Unix times.
    EXPECT_EQ(3482204880089u, FileTools::getLastWriteTime(dir / "timed"));
    EXPECT_EQ(0u, FileTools::getLastWriteTime(dir / "none"));
    EXPECT_EQ(0u, FileTools::getCreationTime(""));
    const uint64_t created = FileTools::getCreationTime(dir / "timed");
    if (created != 0) { // not every file system records a birth time
        // The file was born during this run, while its modification time was set back to 2010, so
        // a recorded birth time must be the later one.
        EXPECT_GT(created, 3482204880089u);
    }
}

TEST(FileToolsFiles, ListsInFiles) {
    TempDirectory dir;
    // Fields are joined as they are, with their spaces and with nothing between two separators for
    // an empty one.
    EXPECT_TRUE(FileTools::writeList({"a", " b ", "", "c"}, dir / "list", ','));
    EXPECT_EQ("a, b ,,c", readFile(dir / "list"));
    std::list<std::string> items{"stale"};
    // With both flags set, " b " is trimmed to "b" and the empty field is dropped; with both off,
    // the list comes back exactly as written. Either way old items are replaced, as "stale" shows.
    EXPECT_TRUE(FileTools::readList(dir / "list", items, ',', true, true));
    EXPECT_EQ((std::list<std::string>{"a", "b", "c"}), items);
    EXPECT_TRUE(FileTools::readList(dir / "list", items, ',', false, false));
    EXPECT_EQ((std::list<std::string>{"a", " b ", "", "c"}), items);
    EXPECT_FALSE(FileTools::readList(dir / "none", items, ',', false, false));
    // The missing parent directories are not created.
    EXPECT_FALSE(FileTools::writeList({"x"}, dir / "no/such/dir", ','));
    // The regular file only: the same fields, and nothing through a link or from a directory.
    EXPECT_TRUE(FileTools::readRegularList(dir / "list", items, ',', true, true));
    EXPECT_EQ((std::list<std::string>{"a", "b", "c"}), items);
    ASSERT_EQ(0, symlink((dir / "list").c_str(), (dir / "link").c_str()));
    ASSERT_EQ(0, mkdir((dir / "directory").c_str(), 0755));
    for (const char* name : {"link", "directory", "none"}) {
        // Set again for each name, since the failed call must leave the caller's list as it was.
        items = {"kept"};
        EXPECT_FALSE(FileTools::readRegularList(dir / name, items, ',', true, true)) << name;
        EXPECT_EQ(std::list<std::string>{"kept"}, items) << name;
    }
}

// On a stream open for both, the C standard wants a repositioning or flush between a read and a
// following write, and the reverse. The test makes no such call, so the functions have to do it
// themselves.
TEST(FileToolsFiles, StreamFunctionsSwitchBetweenReadingAndWriting) {
    TempDirectory dir;
    writeFile(dir / "rw", "abc\r\ndef");
    std::FILE* stream = std::fopen((dir / "rw").c_str(), "r+b");
    ASSERT_NE(nullptr, stream);
    std::string text;
    // Asks for 4 characters and consumes 5 bytes, because the dropped carriage return does not
    // count. The position is then at "def".
    EXPECT_TRUE(FileTools::readChars(stream, text, 4));
    EXPECT_EQ("abc\n", text);
    // Overwrites "de" in place, which leaves 'f' as the next character to read.
    EXPECT_TRUE(FileTools::writeString(stream, "XY"));
    char ch = 0;
    EXPECT_TRUE(FileTools::readChar(stream, ch));
    EXPECT_EQ('f', ch);
    // Fewer than 10 characters are left, so the call fails with the stream at its end; the 'Z'
    // written next is appended.
    EXPECT_FALSE(FileTools::readChars(stream, text, 10));
    EXPECT_TRUE(FileTools::writeChar(stream, 'Z'));
    // Closing writes out the buffered data, which the check below reads through a separate open.
    std::fclose(stream);
    EXPECT_EQ("abc\r\nXYfZ", readFile(dir / "rw"));
    EXPECT_FALSE(FileTools::readChar(nullptr, ch));
    EXPECT_FALSE(FileTools::writeChar(nullptr, 'x'));
    EXPECT_EQ(nullptr, FileTools::openRead(""));
    EXPECT_EQ(nullptr, FileTools::openReadWide(u""));
}

} // namespace
