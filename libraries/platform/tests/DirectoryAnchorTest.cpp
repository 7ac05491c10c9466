// Steps on entries reached through a held directory: a link at a name is never followed,
// a name of more than one component is refused, and a rename replaces only a regular file.

#include "DirectoryAnchor.h"

#include "ChildProcess.h"
#include "FileError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ZarvelPlatform::DirectoryAnchor;
using Kind = DirectoryAnchor::EntryKind;

class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/zarvel-anchor-XXXXXX";
        path_ = mkdtemp(pattern);
        mkdir((path_ + "/dir").c_str(), 0755);
    }
    ~Scratch() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DirectoryAnchor, NamesAreOneComponent) {
    for (const char* name : {"", ".", "..", "a/b", "../x", "/abs"})
        EXPECT_FALSE(DirectoryAnchor::isPlainName(name)) << name;
    for (const char* name : {"a", ".hidden", "a..b", "x\\y"})
        EXPECT_TRUE(DirectoryAnchor::isPlainName(name)) << name;
}

TEST(DirectoryAnchor, KindsAndAMissingDirectory) {
    const Scratch scratch;
    write(scratch / "file", "12345");
    symlink("file", (scratch / "link").c_str());
    const DirectoryAnchor anchor(scratch.path());
    ASSERT_TRUE(anchor.isOpen());
    EXPECT_EQ(anchor.kind("file"), Kind::Regular);
    EXPECT_EQ(anchor.status("file").size, 5u);
    EXPECT_EQ(anchor.kind("link"), Kind::Link);
    EXPECT_EQ(anchor.kind("dir"), Kind::Directory);
    EXPECT_EQ(anchor.kind("missing"), Kind::None);
    EXPECT_EQ(anchor.kind("dir/../file"), Kind::None);
    EXPECT_GE(anchor.nameMax(), 14u);
    EXPECT_TRUE(anchor.canChangeEntries());

    const DirectoryAnchor missing(scratch / "missing");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(ZarvelPlatform::lastFileErrorText().empty());
    EXPECT_FALSE(missing.remove("file"));
}

// A link at the name is the entry itself: reading, truncating and syncing refuse it and
// the file it points to stays as it was.
TEST(DirectoryAnchor, NeverFollowsALink) {
    const Scratch scratch;
    write(scratch / "outside", "keep me");
    symlink((scratch / "outside").c_str(), (scratch / "dir/link").c_str());
    const DirectoryAnchor anchor(scratch / "dir");
    std::string text;
    EXPECT_FALSE(anchor.readFile("link", text));
    EXPECT_FALSE(anchor.truncate("link", 0));
    EXPECT_FALSE(anchor.syncEntry("link"));
    EXPECT_FALSE(anchor.truncate("../outside", 0));
    EXPECT_FALSE(anchor.remove("../outside"));
    EXPECT_EQ(read(scratch / "outside"), "keep me");
    EXPECT_TRUE(anchor.remove("link"));
    EXPECT_EQ(read(scratch / "outside"), "keep me");
}

TEST(DirectoryAnchor, ReadsTruncatesAndRemovesRegularFiles) {
    const Scratch scratch;
    write(scratch / "file", "0123456789");
    const DirectoryAnchor anchor(scratch.path());
    std::string text;
    ASSERT_TRUE(anchor.readFile("file", text));
    EXPECT_EQ(text, "0123456789");
    EXPECT_TRUE(anchor.truncate("file", 4));
    EXPECT_TRUE(anchor.syncEntry("file"));
    EXPECT_EQ(read(scratch / "file"), "0123");
    EXPECT_TRUE(anchor.sync());
    EXPECT_TRUE(anchor.remove("file"));
    EXPECT_EQ(anchor.kind("file"), Kind::None);
    EXPECT_FALSE(anchor.remove("file"));
}

// A rename onto a regular file replaces it; onto a directory or a link it fails and
// leaves both; without replacing it never replaces.
TEST(DirectoryAnchor, RenamesReplaceOnlyRegularFiles) {
    const Scratch scratch;
    const DirectoryAnchor anchor(scratch.path());
    write(scratch / "a", "a");
    write(scratch / "b", "b");
    EXPECT_FALSE(anchor.renameNoReplace("a", "b"));
    EXPECT_TRUE(anchor.renameOverRegularFile("a", "b"));
    EXPECT_EQ(read(scratch / "b"), "a");
    EXPECT_EQ(anchor.kind("a"), Kind::None);

    EXPECT_FALSE(anchor.renameOverRegularFile("b", "dir"));
    EXPECT_EQ(anchor.kind("dir"), Kind::Directory);
    symlink("b", (scratch / "link").c_str());
    write(scratch / "c", "c");
    EXPECT_FALSE(anchor.renameOverRegularFile("c", "link"));
    EXPECT_EQ(anchor.kind("link"), Kind::Link);
    EXPECT_TRUE(anchor.renameOverRegularFile("c", "new"));
    EXPECT_EQ(read(scratch / "new"), "c");
    EXPECT_FALSE(anchor.renameNoReplace("new", "../escaped"));
}

// In a sticky directory (mode 1777, like /tmp) another user's entry can be neither removed
// nor renamed by this process: the answer is that of the system's unlink. Elsewhere, and
// for the process's own entries and a name at which nothing is, it can.
TEST(DirectoryAnchor, AnotherUsersEntryOfAStickyDirectoryCannotBeRemoved) {
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root to be made";
    const Scratch scratch;
    for (const char* name : {"sticky", "plain"}) {
        mkdir((scratch / name).c_str(), 0777);
        chmod((scratch / name).c_str(), name == std::string("sticky") ? 01777 : 0777);
        write(scratch / name + "/roots", "root's");
    }
    EXPECT_TRUE(DirectoryAnchor(scratch / "sticky").canRemoveEntry("roots"));
    ZarvelTest::inUnprivilegedChild(scratch.path(), [&] {
        const DirectoryAnchor sticky(scratch / "sticky");
        EXPECT_FALSE(sticky.canRemoveEntry("roots"));
        EXPECT_EQ(ZarvelPlatform::lastFileErrorText(), "Operation not permitted");
        EXPECT_NE(::unlink((scratch / "sticky/roots").c_str()), 0);
        write(scratch / "sticky/own", "own");
        EXPECT_TRUE(sticky.canRemoveEntry("own"));
        EXPECT_TRUE(sticky.canRemoveEntry("missing"));
        EXPECT_TRUE(sticky.remove("own"));
        const DirectoryAnchor plain(scratch / "plain");
        EXPECT_TRUE(plain.canRemoveEntry("roots"));
        EXPECT_TRUE(plain.remove("roots"));
        return std::string();
    });
    EXPECT_EQ(read(scratch / "sticky/roots"), "root's");
}

} // namespace
