// The list of source files whose handling is pending: read back as written, a file that
// changed or went leaves it, and a list naming anything outside the run's source
// directory is refused whole.

#include "PendingHandlings.h"

#include "FileContents.h"
#include "FileTools.h"
#include "OutputTestSupport.h"
#include "SourceFileHandling.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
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

// Puts a file on the list as a run does that converted it as it is now.
void addConverted(PendingHandlings& list, const std::string& path, Zarvel::SourceFileHandling handling) {
    std::string directory, name;
    Zarvel::splitSourcePath(path, directory, name);
    const ZarvelPlatform::DirectoryAnchor anchor(directory);
    list.add(path, Zarvel::sourceFileIdentity(anchor, name), Zarvel::directoryIdentity(anchor), handling);
}

TEST(PendingHandlings, KeepsConvertedFilesUntilTheyChangeOrGo) {
    Directories dirs;
    for (const char* name : {"a", "b", "c"})
        writeFile(dirs.sources + "/" + name, name);
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.sources + "/");
        addConverted(list, dirs.sources + "/a", Zarvel::SourceFileHandling::Delete);
        addConverted(list, dirs.sources + "/b", Zarvel::SourceFileHandling::Rename);
        addConverted(list, dirs.sources + "/c", Zarvel::SourceFileHandling::Delete);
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

// The identity of a directory as the list records it.
std::string identityOfDirectory(const std::string& path) {
    return Zarvel::directoryIdentity(ZarvelPlatform::DirectoryAnchor(path));
}

// A path that names no file of a directory is refused whole, in either version.
TEST(PendingHandlings, RefusesWhatIsNoFileOfADirectory) {
    Directories dirs;
    const std::vector<std::string> paths = {dirs.sources + "/..", dirs.sources + "/", dirs.root / "other/."};
    for (const std::string& path : paths)
        for (const std::string& text : {"zarvel-pending-handling\t1\ndelete\t" + path + "\t1:2\n",
                                        "zarvel-pending-handling\t2\ndelete\t" + path + "\t1:2:3:4.5\t" +
                                            identityOfDirectory(dirs.sources) + "\n"}) {
            SCOPED_TRACE(text);
            writeFile(dirs.target + "/prog.pending", text);
            PendingHandlings list(dirs.target, "prog");
            EXPECT_THROW(list.load(dirs.sources + "/"), PendingHandlings::Pending_Refused);
            EXPECT_EQ(readFile(dirs.target + "/prog.pending"), text);
        }
}

// An entry of the run's directory with a link (or another entry) at its name now leaves the
// list; the entries of a directory that cannot be seen (nothing at its recorded name, or
// another directory there now) stay, with the reason; the rest is read.
TEST(PendingHandlings, LeavesOutLinksAndKeepsDirectoriesThatCannotBeSeen) {
    Directories dirs;
    writeFile(dirs.root / "victim", "v");
    writeFile(dirs.sources + "/a", "a");
    symlink((dirs.root / "victim").c_str(), (dirs.sources + "/link").c_str());
    mkdir((dirs.root / "gone").c_str(), 0755);
    const std::string goneIdentity = identityOfDirectory(dirs.root / "gone");
    rmdir((dirs.root / "gone").c_str());
    // A directory made anew at the old name is not the one recorded.
    mkdir((dirs.root / "remade").c_str(), 0755);
    const std::string remadeIdentity = identityOfDirectory(dirs.root / "remade");
    rename((dirs.root / "remade").c_str(), (dirs.root / "kept").c_str());
    mkdir((dirs.root / "remade").c_str(), 0755);
    const std::string sources = identityOfDirectory(dirs.sources);
    writeFile(dirs.target + "/prog.pending", "zarvel-pending-handling\t2\n"
                                             "delete\t" +
                                                 dirs.sources + "/link\t1:2:3:4.5\t" + sources +
                                                 "\n"
                                                 "delete\t" +
                                                 (dirs.root / "gone/x") + "\t1:2:3:4.5\t" + goneIdentity +
                                                 "\n"
                                                 "delete\t" +
                                                 (dirs.root / "remade/x") + "\t1:2:3:4.5\t" + remadeIdentity +
                                                 "\n"
                                                 "rename\t" +
                                                 dirs.sources + "/a\t1:2:3:4.5\t" + sources + "\n");
    PendingHandlings list(dirs.target, "prog");
    list.load(dirs.sources + "/");
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_EQ(list.entries()[0].path, dirs.root / "gone/x");
    EXPECT_EQ(list.entries()[0].awayReason, "No such file or directory");
    EXPECT_EQ(list.entries()[1].path, dirs.root / "remade/x");
    EXPECT_EQ(list.entries()[1].awayReason, "another directory is at that path now");
    EXPECT_EQ(list.entries()[2].path, dirs.sources + "/a");
    EXPECT_TRUE(list.entries()[2].ownDirectory);
    EXPECT_EQ(list.entries()[2].awayReason, "");
    ASSERT_EQ(list.notRegular().size(), 1u);
    EXPECT_EQ(list.notRegular()[0].path, dirs.sources + "/link");
    EXPECT_EQ(readFile(dirs.root / "victim"), "v");
    // Kept as they were written.
    list.save();
    const std::string saved = readFile(dirs.target + "/prog.pending");
    EXPECT_NE(saved.find("delete\t" + (dirs.root / "gone/x") + "\t1:2:3:4.5\t" + goneIdentity + "\n"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("delete\t" + (dirs.root / "remade/x") + "\t1:2:3:4.5\t" + remadeIdentity + "\n"),
              std::string::npos)
        << saved;
}

// A renamed source directory is still the directory: its entries are the run's over the
// new name, found there by their names.
TEST(PendingHandlings, FollowsARenamedSourceDirectory) {
    Directories dirs;
    writeFile(dirs.sources + "/a", "a");
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.sources + "/");
        addConverted(list, dirs.sources + "/a", Zarvel::SourceFileHandling::Delete);
        list.save();
    }
    rename(dirs.sources.c_str(), (dirs.root / "moved").c_str());
    PendingHandlings list(dirs.target, "prog");
    list.load(dirs.root / "moved/");
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_TRUE(list.entries()[0].ownDirectory);
    EXPECT_TRUE(list.holds(dirs.root / "moved/a"));
    EXPECT_EQ(list.entries()[0].awayReason, "");
}

// A list that is not whole was not written by a run: its entries cannot be told, so it
// is refused rather than read as empty.
TEST(PendingHandlings, RefusesAListThatIsNotWhole) {
    Directories dirs;
    writeFile(dirs.sources + "/a", "a");
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.sources + "/");
        addConverted(list, dirs.sources + "/a", Zarvel::SourceFileHandling::Delete);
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
        addConverted(list, dirs.root / "other/a", Zarvel::SourceFileHandling::Delete);
        list.keep(dirs.root / "victim", "1:2", identityOfDirectory(dirs.root.path()),
                  Zarvel::SourceFileHandling::Rename);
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
        addConverted(list, dirs.root / "srclink//a", Zarvel::SourceFileHandling::Delete);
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
    mkdir((dirs.root / "other").c_str(), 0755);
    const std::string other = identityOfDirectory(dirs.root / "other");
    writeFile(dirs.sources + "/a", "a");
    std::string identity;
    {
        ZarvelTest::ScopedWorkingDirectory inRoot(dirs.root.path());
        PendingHandlings list("out", "prog");
        list.load("src/");
        addConverted(list, "src/a", Zarvel::SourceFileHandling::Delete);
        list.keep("other/b", "1:2", other, Zarvel::SourceFileHandling::Rename);
        identity = list.entries()[0].identity;
        list.save();
    }
    const std::string written = "zarvel-pending-handling\t2\ndelete\t" + dirs.sources + "/a\t" + identity +
                                "\t" + identityOfDirectory(dirs.sources) + "\nrename\t" +
                                (dirs.root / "other/b") + "\t1:2\t" + other + "\n";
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

    // Version 1: the file's identity of size and time, no directory identity.
    struct stat info;
    ASSERT_EQ(stat((dirs.sources + "/a").c_str(), &info), 0);
    writeFile(dirs.target + "/prog.pending",
              "zarvel-pending-handling\t1\ndelete\tsrc/a\t" + std::to_string(info.st_size) + ":" +
                  std::to_string(ZarvelCorelib::FileTools::fileTimeMilliseconds(info.st_mtim.tv_sec,
                                                                                info.st_mtim.tv_nsec)) +
                  "\nrename\tother/b\t1:2\n");
    {
        ZarvelTest::ScopedWorkingDirectory inRoot(dirs.root.path());
        PendingHandlings list("out", "prog");
        list.load("src/");
        EXPECT_TRUE(list.holds("src/a"));
        EXPECT_EQ(list.entries()[1].path, dirs.root / "other/b");
        list.save();
    }
    const std::string resaved = readFile(dirs.target + "/prog.pending");
    EXPECT_EQ(resaved.substr(0, resaved.find('\n') + 1), "zarvel-pending-handling\t2\n");
    EXPECT_NE(resaved.find("\nrename\t" + (dirs.root / "other/b") + "\t1:2\t\n"), std::string::npos);
}

} // namespace

namespace {

// An entry records the identity that was converted, not the file as it is when its handling
// failed: a file changed in between is not the converted one, and is never handled for it.
TEST(PendingHandlings, RecordsTheIdentityThatWasConverted) {
    Directories dirs;
    writeFile(dirs.sources + "/a", "a");
    const std::string convertedIdentity = Zarvel::sourceFileIdentityAt(dirs.sources + "/a");
    writeFile(dirs.sources + "/a", "appended after the conversion");
    {
        PendingHandlings list(dirs.target, "prog");
        list.load(dirs.sources + "/");
        list.add(dirs.sources + "/a", convertedIdentity, identityOfDirectory(dirs.sources),
                 Zarvel::SourceFileHandling::Delete);
        list.save();
    }
    EXPECT_NE(readFile(dirs.target + "/prog.pending").find("\t" + convertedIdentity + "\t"),
              std::string::npos);
    PendingHandlings list(dirs.target, "prog");
    list.load(dirs.sources + "/");
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_FALSE(list.holds(dirs.sources + "/a"));
}

// A list read after the file system was mounted again (other device numbers in every
// identity): its entries are still the run's and their files the converted ones.
TEST(PendingHandlings, HoldsItsFilesAfterARemount) {
    Directories dirs;
    writeFile(dirs.sources + "/a", "a");
    const std::string file = Zarvel::sourceFileIdentityAt(dirs.sources + "/a");
    const std::string directory = identityOfDirectory(dirs.sources);
    writeFile(dirs.target + "/prog.pending", "zarvel-pending-handling\t2\ndelete\t" + dirs.sources +
                                                 "/a\t4242" + file.substr(file.find(':')) + "\t4243" +
                                                 directory.substr(directory.find(':')) + "\n");
    PendingHandlings list(dirs.target, "prog");
    list.load(dirs.sources + "/");
    ASSERT_EQ(list.entries().size(), 1u);
    EXPECT_TRUE(list.entries()[0].ownDirectory);
    EXPECT_TRUE(list.holds(dirs.sources + "/a"));
}

} // namespace
