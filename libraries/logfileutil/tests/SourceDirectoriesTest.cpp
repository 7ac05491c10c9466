// Where a recorded source directory lies for a run, and how recorded identities compare: a
// remount changes the device number and nothing else, a directory that cannot be seen is
// not one that is gone.

#include "SourceDirectories.h"

#include "SourceFileHandling.h"
#include "ChildProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Zarvel::SourceDirectories;
using ZarvelTest::TempDirectory;

namespace {

std::string identityOf(const std::string& path) {
    return Zarvel::directoryIdentity(ZarvelPlatform::DirectoryAnchor(path));
}

// The identity with another device number, as after a remount.
std::string remounted(const std::string& identity) {
    return "4242" + identity.substr(identity.find(':'));
}

TEST(SourceDirectories, IdentitiesCompareWithoutTheDevice) {
    struct Case {
        const char* recorded;
        const char* present;
        bool file;
        bool same;
    };
    for (const Case& c :
         {Case{"1:2:3:4.000000005", "9:2:3:4.000000005", true, true},
          Case{"1:2:3:4.000000005", "1:7:3:4.000000005", true, false},
          Case{"1:2:3:4.000000005", "1:2:8:4.000000005", true, false},
          Case{"1:2:3:4.000000005", "1:2:3:4.000000006", true, false},
          // An identity of size and time (an earlier version) compares whole.
          Case{"3:40", "3:40", true, true}, Case{"3:40", "3:41", true, false}, Case{"", "", true, false},
          Case{"1:2:3:4.5", "", true, false}, Case{"1:2", "9:2", false, true},
          Case{"1:2", "1:3", false, false}, Case{"", "", false, false}, Case{"1:2", "", false, false}}) {
        SCOPED_TRACE(std::string(c.recorded) + " against " + c.present);
        EXPECT_EQ(c.file ? Zarvel::sameFileIdentity(c.recorded, c.present)
                         : Zarvel::sameDirectoryIdentity(c.recorded, c.present),
                  c.same);
    }
}

// The run's directory by its identity, also renamed and remounted; another directory at its
// recorded name; and a directory that cannot be seen, with the system's reason or because
// another directory is at its name now.
TEST(SourceDirectories, PlacesRecordedDirectoriesByIdentity) {
    TempDirectory root;
    for (const char* name : {"run", "other", "moved", "rotated"})
        mkdir((root / name).c_str(), 0755);
    const std::string run = identityOf(root / "run");
    const std::string other = identityOf(root / "other");
    const std::string moved = identityOf(root / "moved");
    const std::string rotated = identityOf(root / "rotated");
    ASSERT_EQ(rename((root / "moved").c_str(), (root / "moved-aside").c_str()), 0);
    ASSERT_EQ(rename((root / "rotated").c_str(), (root / "rotated.old").c_str()), 0);
    mkdir((root / "rotated").c_str(), 0755);

    using Place = SourceDirectories::Place;
    struct Case {
        std::string directory;
        std::string identity;
        Place place;
        std::string reason;
    };
    SourceDirectories directories(root / "run/");
    EXPECT_TRUE(directories.run()->isOpen());
    for (const Case& c :
         {Case{root / "run", run, Place::Run, ""}, Case{root / "old-name", run, Place::Run, ""},
          Case{root / "run", remounted(run), Place::Run, ""}, Case{root / "other", other, Place::Other, ""},
          Case{root / "other", remounted(other), Place::Other, ""},
          Case{root / "moved", moved, Place::Away, "No such file or directory"},
          Case{root / "rotated", rotated, Place::Away, "another directory is at that path now"},
          // Records without identities: the directory at the name is the one.
          Case{root / "run", "", Place::Run, ""}, Case{root / "other", "", Place::Other, ""},
          Case{root / "moved", "", Place::Away, "No such file or directory"}}) {
        SCOPED_TRACE(c.directory + " " + c.identity);
        const SourceDirectories::Found& found = directories.place(c.directory, c.identity);
        EXPECT_EQ(found.place, c.place);
        EXPECT_EQ(found.reason, c.reason);
    }

    // A run whose own directory cannot be opened sees none of its recorded files.
    SourceDirectories missing(root / "moved/");
    EXPECT_FALSE(missing.run()->isOpen());
    const SourceDirectories::Found& found = missing.place(root / "moved", moved);
    EXPECT_EQ(found.place, Place::Away);
    EXPECT_EQ(found.reason, "No such file or directory");
}

} // namespace

// Two source directories on two file systems may share an inode (the roots of two mounts
// do): the one at a record's name with the recorded device and inode is that record's
// directory, not the run's; the run's own directory with another device (a remount) is
// still the run's.
TEST(SourceDirectories, SameInodeOnAnotherFileSystemIsAnotherDirectory) {
    TempDirectory root;
    mkdir((root / "run").c_str(), 0755);
    mkdir((root / "other").c_str(), 0755);
    bool possible = false;
    const std::string outcome = ZarvelTest::inChildWithFileSystemsAt(
        {root / "run", root / "other"},
        [&] {
            struct stat run {};
            struct stat other {};
            if (stat((root / "run").c_str(), &run) != 0 || stat((root / "other").c_str(), &other) != 0 ||
                run.st_ino != other.st_ino || run.st_dev == other.st_dev)
                return std::string("no shared inode");
            SourceDirectories directories(root / "run/");
            const auto& elsewhere = directories.place(root / "other", identityOf(root / "other"));
            EXPECT_EQ(elsewhere.place, SourceDirectories::Place::Other);
            const auto& remount = directories.place(root / "run", remounted(identityOf(root / "run")));
            EXPECT_EQ(remount.place, SourceDirectories::Place::Run);
            return std::string("checked");
        },
        possible);
    if (!possible || outcome == "no shared inode")
        GTEST_SKIP() << "two file systems with one inode for their roots cannot be made here";
    EXPECT_EQ(outcome, "checked");
}
