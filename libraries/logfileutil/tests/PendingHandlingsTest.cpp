// The list of source files whose handling is pending: read back as written, a file that
// changed or went leaves it, and a list naming anything outside the run's source
// directory is refused whole.

#include "PendingHandlings.h"

#include "FileContents.h"
#include "OutputTestSupport.h"
#include "SourceFileHandling.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

using Zarvel::PendingHandlings;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

struct Directories {
    TempDirectory root;
    std::string target = root / "out";
    std::string sources = root / "src";
    Directories() {
        mkdir(target.c_str(), 0755);
        mkdir(sources.c_str(), 0755);
    }
};

TEST(PendingHandlings, KeepsConvertedFilesUntilTheyChangeOrGo) {
    Directories dirs;
    for (const char* name : {"a", "b", "c"})
        writeFile(dirs.sources + "/" + name, name);
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.sources + "/");
        list.add(dirs.sources + "/a", Zarvel::SourceFileHandling::Delete);
        list.add(dirs.sources + "/b", Zarvel::SourceFileHandling::Rename);
        list.add(dirs.sources + "/c", Zarvel::SourceFileHandling::Delete);
        list.save();
    }
    writeFile(dirs.sources + "/b", "another file");
    unlink((dirs.sources + "/c").c_str());
    PendingHandlings list(dirs.target, "prog");
    list.load(dirs.sources + "/");
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_EQ(list.entries()[1].handling, Zarvel::SourceFileHandling::Rename);
    EXPECT_TRUE(list.holds(dirs.sources + "/a"));
    EXPECT_FALSE(list.holds(dirs.sources + "/b"));
    EXPECT_FALSE(list.holds(dirs.sources + "/c"));
    EXPECT_FALSE(list.holds(dirs.sources + "/d"));

    list.replace({});
    list.save();
    EXPECT_EQ(ZarvelTest::listDirectory(dirs.target), std::vector<std::string>{});
}

// A path that names no file, or a link in the run's source directory, is refused whole.
TEST(PendingHandlings, RefusesWhatIsNoFileOfADirectory) {
    Directories dirs;
    writeFile(dirs.root / "victim", "v");
    symlink((dirs.root / "victim").c_str(), (dirs.sources + "/link").c_str());
    const std::vector<std::string> paths = {dirs.sources + "/link", dirs.sources + "/..", dirs.sources + "/",
                                            dirs.root / "other/."};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string text = "zarvel-pending-handling\t1\ndelete\t" + path + "\t1:2\n";
        writeFile(dirs.target + "/prog.pending", text);
        PendingHandlings list(dirs.target, "prog");
        EXPECT_THROW(list.load(dirs.sources + "/"), PendingHandlings::Pending_Refused);
        EXPECT_EQ(readFile(dirs.target + "/prog.pending"), text);
    }
    EXPECT_EQ(readFile(dirs.root / "victim"), "v");
}

// A list that is not whole was not written by a run: its entries cannot be told, so it
// is refused rather than read as empty.
TEST(PendingHandlings, RefusesAListThatIsNotWhole) {
    Directories dirs;
    writeFile(dirs.sources + "/a", "a");
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.sources + "/");
        list.add(dirs.sources + "/a", Zarvel::SourceFileHandling::Delete);
        list.save();
    }
    const std::string whole = readFile(dirs.target + "/prog.pending");
    for (const std::string& text : {std::string(), whole.substr(0, whole.size() - 1),
                                    whole.substr(0, whole.find('\n')), std::string("zarvel-pending")}) {
        SCOPED_TRACE(text);
        writeFile(dirs.target + "/prog.pending", text);
        PendingHandlings list(dirs.target, "prog");
        EXPECT_THROW(list.load(dirs.sources + "/"), PendingHandlings::Pending_Refused);
        EXPECT_EQ(readFile(dirs.target + "/prog.pending"), text);
    }
}

// Entries of other source directories are kept as they are and never count for this
// run's files; the run's own directory named another way is its own.
TEST(PendingHandlings, KeepsTheEntriesOfOtherSourceDirectories) {
    Directories dirs;
    mkdir((dirs.root / "other").c_str(), 0755);
    writeFile(dirs.sources + "/a", "a");
    writeFile(dirs.root / "other/a", "a");
    writeFile(dirs.root / "victim", "v");
    symlink(dirs.sources.c_str(), (dirs.root / "srclink").c_str());
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.root / "other/");
        list.add(dirs.root / "other/a", Zarvel::SourceFileHandling::Delete);
        list.keep(dirs.root / "victim", "1:2", Zarvel::SourceFileHandling::Rename);
        list.save();
    }
    for (const std::string& spelling :
         {dirs.sources + "/", dirs.sources + "//", dirs.root / "srclink/", dirs.root / "out/../src/"}) {
        SCOPED_TRACE(spelling);
        PendingHandlings list(dirs.target, "prog");
        list.load(spelling);
        ASSERT_EQ(list.entries().size(), 2u);
        EXPECT_FALSE(list.entries()[0].ownDirectory);
        EXPECT_FALSE(list.entries()[1].ownDirectory);
        EXPECT_FALSE(list.holds(spelling + "a"));
        EXPECT_FALSE(list.holds(dirs.root / "other/a"));
    }
    // Put on the list by a run over this directory named one way, found by a run that
    // names it another way.
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.root / "srclink//");
        list.add(dirs.root / "srclink//a", Zarvel::SourceFileHandling::Delete);
        list.save();
    }
    PendingHandlings list(dirs.target, "prog");
    list.load(dirs.sources + "/");
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_TRUE(list.entries()[2].ownDirectory);
    EXPECT_EQ(list.entries()[2].path, dirs.sources + "/a");
    EXPECT_TRUE(list.holds(dirs.sources + "/a"));
    list.save();
    PendingHandlings other(dirs.target, "prog");
    other.load(dirs.root / "other/");
    EXPECT_TRUE(other.holds(dirs.root / "other/a"));
    EXPECT_EQ(readFile(dirs.root / "victim"), "v");
}

// A run started with a relative source directory names its files absolute: a run started
// in another working directory, naming the directory another way, finds them as its own.
// A relative path in a list of an earlier version is read from the working directory, and
// written absolute from then on.
TEST(PendingHandlings, NamesItsFilesFromAnyWorkingDirectory) {
    Directories dirs;
    mkdir((dirs.root / "b").c_str(), 0755);
    writeFile(dirs.sources + "/a", "a");
    std::string identity;
    {
        ZarvelTest::ScopedWorkingDirectory inRoot(dirs.root.path());
        PendingHandlings list("out", "prog");
        list.load("src/");
        list.add("src/a", Zarvel::SourceFileHandling::Delete);
        list.keep("other/b", "1:2", Zarvel::SourceFileHandling::Rename);
        identity = list.entries()[0].identity;
        list.save();
    }
    const std::string written = "zarvel-pending-handling\t1\ndelete\t" + dirs.sources + "/a\t" + identity +
                                "\nrename\t" + (dirs.root / "other/b") + "\t1:2\n";
    EXPECT_EQ(readFile(dirs.target + "/prog.pending"), written);
    for (const std::string& spelling : {dirs.sources + "/", std::string("../src/")}) {
        SCOPED_TRACE(spelling);
        ZarvelTest::ScopedWorkingDirectory inB(dirs.root / "b");
        PendingHandlings list(dirs.target, "prog");
        list.load(spelling);
        ASSERT_EQ(list.entries().size(), 2u);
        EXPECT_TRUE(list.entries()[0].ownDirectory);
        EXPECT_TRUE(list.holds(spelling + "a"));
        EXPECT_FALSE(list.entries()[1].ownDirectory);
        EXPECT_EQ(list.entries()[1].path, dirs.root / "other/b");
    }

    writeFile(dirs.target + "/prog.pending",
              "zarvel-pending-handling\t1\ndelete\tsrc/a\t" + identity + "\nrename\tother/b\t1:2\n");
    {
        ZarvelTest::ScopedWorkingDirectory inRoot(dirs.root.path());
        PendingHandlings list("out", "prog");
        list.load("src/");
        EXPECT_TRUE(list.holds("src/a"));
        EXPECT_EQ(list.entries()[1].path, dirs.root / "other/b");
        list.save();
    }
    EXPECT_EQ(readFile(dirs.target + "/prog.pending"), written);
}

} // namespace
