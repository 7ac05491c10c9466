// The list of source files whose handling is pending: read back as written, a file that
// changed or went leaves it, and a list naming anything outside the run's source
// directory is refused whole.

#include "PendingHandlings.h"

#include "FileContents.h"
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

TEST(PendingHandlings, RefusesPathsOutsideTheSourceDirectory) {
    Directories dirs;
    writeFile(dirs.root / "victim", "v");
    symlink((dirs.root / "victim").c_str(), (dirs.sources + "/link").c_str());
    const std::vector<std::string> paths = {dirs.root / "victim", "victim", dirs.sources + "/../victim",
                                            dirs.sources + "/link", dirs.sources + "/sub/x"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string text = "zarvel-pending-handling\t1\ndelete\t" + path + "\t1:2\n";
        writeFile(dirs.target + "/prog.pending", text);
        PendingHandlings list(dirs.target, "prog");
        EXPECT_THROW(list.load(dirs.sources + "/"), PendingHandlings::Pending_Refused);
        EXPECT_EQ(readFile(dirs.target + "/prog.pending"), text);
    }
    // Without a source directory every source line is refused.
    PendingHandlings list(dirs.target, "prog");
    writeFile(dirs.target + "/prog.pending",
              "zarvel-pending-handling\t1\ndelete\t" + dirs.sources + "/a\t1:2\n");
    EXPECT_THROW(list.load(""), PendingHandlings::Pending_Refused);
    EXPECT_EQ(readFile(dirs.root / "victim"), "v");
}

} // namespace
