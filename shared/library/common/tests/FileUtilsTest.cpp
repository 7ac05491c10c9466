/*
 * Pins down how paths are rewritten as text and how file operations behave on a real directory.
 * The path tests need no disk; the others build a temporary directory with files, links, pipes and
 * subdirectories, run one operation and check the result, the error and what is left on disk.
 * Failures are reported through return values, with the reason read separately afterwards. Links
 * and pipes count as absent throughout, and paths may use either slash.
 */
#include "FileUtils.h"
#include "FileOps.h"

#include "FileContents.h"
#include "FileError.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel {
namespace {

using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

TEST(PathFunctions, NormalisePathTable) {
    // A ".." removes the part before it, as in "a/b/../../c" giving "c", but stays where nothing
    // is left to remove, as in "a/../../b" giving "../b". A "." goes only when a separator
    // follows, so "a/./b/." keeps its last one. Repeated separators shrink to one except for the
    // pair that opens a server path.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"a/b/../c", "a/c"},
        {"a\\b\\..\\c", "a/c"},
        {"..\\x\\..\\y", "../y"},
        {"/x/../y/", "/y/"},
        {"a/./b/.", "a/b/."},
        {"./a", "a"},
        {"a//b///c", "a/b/c"},
        {"//server/share/x", "//server/share/x"},
        {"a/b/../../c", "c"},
        {"a/../../b", "../b"},
        {"a/..", ""},
        {"/", "/"},
        {"/../a", "/../a"},
        {"D:\\Logs\\", "D:/Logs/"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(FileUtils::normalisePath(input), expected) << input;
}

TEST(PathFunctions, SeparatorsExtensionsAndNames) {
    std::string path = "\\a\\\\b//c/";
    // The return value is the new length: nine characters shrink to the seven of "/a/b/c/".
    EXPECT_EQ(FileUtils::collapseSeparators(path), 7u);
    EXPECT_EQ(path, "/a/b/c/");
    path = "logs";
    FileUtils::addTrailingSeparator(path);
    EXPECT_EQ(path, "logs/");
    FileUtils::addTrailingSeparator(path);
    EXPECT_EQ(path, "logs/");
    // An empty path stays empty, since adding a separator would turn it into the root directory.
    path = "";
    FileUtils::addTrailingSeparator(path);
    EXPECT_EQ(path, "");

    // The last dot of the whole string counts, even one in a directory name. Callers who want the
    // extension of the file alone must take the base name first.
    EXPECT_EQ(FileUtils::extension("dir.v2/file"), "v2/file");
    EXPECT_EQ(FileUtils::extension("noext"), "");
    path = "/q/a.b.data";
    // Cuts the path in place at the last dot and returns what followed it. Without a dot the path
    // is unchanged and the result is empty.
    EXPECT_EQ(FileUtils::stripExtension(path), "data");
    EXPECT_EQ(path, "/q/a.b");
    path = "plain";
    EXPECT_EQ(FileUtils::stripExtension(path), "");
    EXPECT_EQ(path, "plain");
    EXPECT_EQ(FileUtils::baseName("a/b\\c.txt"), "c.txt");
    EXPECT_EQ(FileUtils::baseName("c.txt"), "c.txt");
    // The second argument lists the control characters that are allowed; one outside the list
    // makes the check fail.
    EXPECT_TRUE(FileUtils::checkControlChars("a\tb\r\n", "\t\r\n"));
    EXPECT_FALSE(FileUtils::checkControlChars("a\x01", "\t\r\n"));
}

TEST(FileOps, ListingIsSortedAndTakesRegularFilesAndDirectoriesOnly) {
    TempDirectory dir;
    writeFile(dir / "b.data", "b");
    writeFile(dir / "a.data", "a");
    writeFile(dir / "C.DATA", "c");
    writeFile(dir / "x.send", "x");
    // The kind tells the entries apart: 0 is a directory, 1 a regular file. The link and the pipe
    // match the pattern too but are left out, and "C.DATA" fails on its case.
    mkdir((dir / "sub.data").c_str(), 0755);
    ASSERT_EQ(symlink((dir / "a.data").c_str(), (dir / "link.data").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.data").c_str(), 0600), 0);
    auto entries = FileOps::list(dir.path(), "*.data");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a.data");
    EXPECT_EQ(entries[0].kind, 1);
    EXPECT_EQ(entries[1].name, "b.data");
    EXPECT_EQ(entries[2].name, "sub.data");
    EXPECT_EQ(entries[2].kind, 0);
    // This form returns the entries themselves, so a missing directory looks the same as one
    // without matches. The form with an output argument tells them apart.
    EXPECT_TRUE(FileOps::list(dir / "missing", "*").empty());
    EXPECT_EQ(FileOps::list(dir.path() + "/", "x.?end").size(), 1u);
}

// A directory that cannot be listed is told apart from an empty one, with the reason.
TEST(FileOps, ListingThatFailsSaysWhy) {
    TempDirectory dir;
    writeFile(dir / "plain", "p");
    mkdir((dir / "empty").c_str(), 0755);
    // The stale entry shows that the list is emptied first, on success as well as on failure.
    std::vector<FileOps::DirectoryEntry> entries{{"stale", 1}};
    EXPECT_TRUE(FileOps::list(dir / "empty", "*.data", entries));
    EXPECT_TRUE(entries.empty());
    const std::pair<const char*, const char*> cases[] = {{"missing/", "No such file or directory"},
                                                         {"plain/", "Not a directory"}};
    for (const auto& [name, reason] : cases) {
        entries = {{"stale", 1}};
        EXPECT_FALSE(FileOps::list(dir / name, "*", entries)) << name;
        EXPECT_TRUE(entries.empty()) << name;
        EXPECT_EQ(ZarvelPlatform::lastFileErrorText(), reason) << name;
    }
}

// "*" takes any run of characters, "?" any one; everything else stands for itself, case
// and all. A directory's own "." and ".." are directories of every listing they match.
TEST(FileOps, ListingMatchesWildcards) {
    TempDirectory dir;
    for (const char* name : {"a.data", "ab.data", "a.data.send", ".data", "x*y", "x?y", "A.DATA", "a.datb"})
        writeFile(dir / name, "");
    // Some patterns show that "*" may stand for nothing: "*.*.*" takes "..", and "*a*a*a*" takes
    // "a.data" with its three a's but not "a.datb" with two. Names that hold "*" or "?" are
    // ordinary text; only the pattern gives these signs a meaning. The expected lists are in
    // sorted order, and the order is compared too.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"*.data", {".data", "a.data", "ab.data"}},
        {"?.data", {"a.data"}},
        {"*.*.*", {"..", "a.data.send"}},
        {"a*a*", {"a.data", "a.data.send", "a.datb", "ab.data"}},
        {"*a*a*a*", {"a.data", "a.data.send", "ab.data"}},
        {"*a*a*a*a*", {}},
        {"x?y", {"x*y", "x?y"}},
        {"x*", {"x*y", "x?y"}},
        {"a.dat?", {"a.data", "a.datb"}},
        {"A.*", {"A.DATA"}},
        {".*", {".", "..", ".data"}},
        {"", {}},
        {"?", {"."}},
    };
    for (const auto& [pattern, expected] : cases) {
        std::vector<std::string> names;
        for (const FileOps::DirectoryEntry& entry : FileOps::list(dir.path(), pattern))
            names.push_back(entry.name);
        EXPECT_EQ(names, expected) << pattern;
    }
}

TEST(FileOps, InformationExistenceAndSize) {
    TempDirectory dir;
    writeFile(dir / "f", "12345");
    ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    FileOps::FileInfo info;
    ASSERT_TRUE(FileOps::getInfo(dir / "f", info));
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(info.fullPath, dir / "f");
    EXPECT_EQ(info.flags, FileOps::ATTR_NORMAL);
    EXPECT_TRUE(FileUtils::exists(dir / "f"));
    EXPECT_TRUE(FileUtils::exists(dir.path() + "/"));
    EXPECT_FALSE(FileUtils::exists(dir / "missing"));
    EXPECT_FALSE(FileUtils::exists(""));
    // The link leads to a regular file and still does not exist here, so links are not followed.
    EXPECT_FALSE(FileUtils::exists(dir / "link"));
    EXPECT_FALSE(FileUtils::exists(dir / "fifo"));
    // The name is taken literally; as a pattern it would match both "f" and "fifo".
    EXPECT_FALSE(FileUtils::exists(dir / "f*"));
    EXPECT_EQ(FileUtils::size(dir / "f"), 5);
    // A missing file has size 0, just like an empty one, so exists must be asked to tell them
    // apart.
    EXPECT_EQ(FileUtils::size(dir / "missing"), 0);
    // The same info still holds the values of the file, so this also shows that the old size of 5
    // is overwritten.
    ASSERT_TRUE(FileOps::getInfo(dir.path(), info));
    EXPECT_EQ(info.flags, FileOps::ATTR_DIRECTORY);
    EXPECT_EQ(info.size, 0);
    std::string text;
    EXPECT_TRUE(FileUtils::readFile(dir / "f", text));
    EXPECT_EQ(text, "12345");
    EXPECT_FALSE(FileUtils::readFile(dir / "link", text));
    EXPECT_EQ(FileUtils::currentDirectory().back(), '/');
}

TEST(FileOps, MoveNeverReplacesWithoutOverwriteAndFailsAtOnce) {
    TempDirectory dir;
    writeFile(dir / "a.data", "new");
    writeFile(dir / "a.send", "unsent");
    EXPECT_FALSE(FileUtils::rename(dir / "a.data", dir / "a.send", false));
    // A refused move leaves both files as they were and keeps EEXIST as the reason.
    EXPECT_EQ(FileOps::lastError(), EEXIST);
    EXPECT_EQ(readFile(dir / "a.send"), "unsent");
    EXPECT_EQ(readFile(dir / "a.data"), "new");
    EXPECT_TRUE(FileUtils::rename(dir / "a.data", dir / "b.send", false));
    // Success resets the stored error, so an old code cannot be mistaken for a new failure.
    EXPECT_EQ(FileOps::lastError(), 0);
    EXPECT_TRUE(FileUtils::rename(dir / "b.send", dir / "a.send", true));
    EXPECT_EQ(readFile(dir / "a.send"), "new");
    EXPECT_FALSE(FileUtils::rename(dir / "gone", dir / "x", true));
    EXPECT_EQ(FileOps::lastError(), ENOENT);
}

TEST(FileOps, CopyAndRemove) {
    TempDirectory dir;
    writeFile(dir / "src", "content");
    writeFile(dir / "dst", "old");
    EXPECT_FALSE(FileUtils::copy(dir / "src", dir / "dst", false));
    EXPECT_EQ(readFile(dir / "dst"), "old");
    EXPECT_TRUE(FileUtils::copy(dir / "src", dir / "dst", true));
    EXPECT_EQ(readFile(dir / "dst"), "content");

    ASSERT_TRUE(FileOps::setAttributes(dir / "dst", FileOps::ATTR_READONLY));
    FileOps::FileInfo info;
    ASSERT_TRUE(FileOps::getInfo(dir / "dst", info));
    EXPECT_EQ(info.flags, FileOps::ATTR_READONLY);
    // On POSIX, deleting a file needs write permission on its directory, not on the file. The
    // refusal therefore has to come from a look at the file's own attribute, which passing true
    // overrides.
    EXPECT_FALSE(FileUtils::remove(dir / "dst", false));
    EXPECT_TRUE(FileUtils::exists(dir / "dst"));
    EXPECT_TRUE(FileUtils::remove(dir / "dst", true));
    EXPECT_FALSE(FileUtils::exists(dir / "dst"));
    // The override does not turn a missing file into a success.
    EXPECT_FALSE(FileUtils::remove(dir / "dst", true));
    EXPECT_TRUE(FileUtils::remove(dir / "src", false));
}

// "\" is a separator for every file operation, as it is for the path functions; a name
// that holds one is left out of listings, since every operation would take it for another.
TEST(FileOps, BackslashIsASeparatorForEveryOperation) {
    TempDirectory dir;
    // A path that were taken as a name would land in the working directory.
    const std::string before = FileOps::currentDirectory();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string sub = dir / "sub";
    // Every separator is turned, the leading one included, so the path counts as absolute only if
    // "\" is understood.
    for (char& c : sub)
        if (c == '/')
            c = '\\';
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    writeFile(dir / "sub/a.data", "abc");
    writeFile(dir / "sub/odd\\name.data", "odd");
    EXPECT_TRUE(FileOps::exists(sub + "\\a.data"));
    EXPECT_TRUE(FileOps::exists(sub + "\\"));
    FileOps::FileInfo info;
    EXPECT_TRUE(FileOps::getInfo(sub + "\\a.data", info));
    EXPECT_EQ(info.size, 3);
    EXPECT_EQ(info.fullPath, dir / "sub/a.data");
    std::string text;
    EXPECT_TRUE(FileUtils::readFile(sub + "\\a.data", text));
    EXPECT_EQ(text, "abc");
    EXPECT_TRUE(FileOps::copy(sub + "\\a.data", sub + "\\b.data", false));
    EXPECT_TRUE(FileOps::move(sub + "\\b.data", sub + "\\c.data", false));
    EXPECT_TRUE(FileOps::setAttributes(sub + "\\c.data", FileOps::ATTR_READONLY));
    EXPECT_TRUE(FileUtils::remove(sub + "\\c.data", true));
    // Of the names that match, "odd\name.data" is on disk but not listed, and "c.data" was removed
    // above.
    auto entries = FileOps::list(sub, "*.data");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.data");
    EXPECT_TRUE(FileOps::remove(sub + "\\a.data"));
    // The working directory belongs to the whole process, so it is put back before the temporary
    // directory goes away and later tests run.
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(ZarvelTest::listDirectory(dir / "sub"), std::vector<std::string>{"odd\\name.data"});
    // No stray file with backslashes in its name was made in the directory that was current during
    // the calls.
    EXPECT_EQ(ZarvelTest::listDirectory(dir.path()), std::vector<std::string>{"sub"});
}

} // namespace
} // namespace Zarvel
