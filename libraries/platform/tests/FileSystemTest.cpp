// The file-system facility: regular files only, never through a link at the name, never
// waiting on a pipe; renames that do or do not replace; listings and kinds; and the reason
// of every failure.

#include "FileSystem.h"
#include "FileError.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ZarvelPlatform;

// The directory starts with one entry of each kind the tests tell apart: a regular file, a link to
// it, a link to nothing, a directory and a pipe. Tests are free to change them, since SetUp builds
// them again for each one.
class FileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zarvel-fs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        // Seven bytes; the sizes, read counts and truncated texts expected below all come from
        // this word.
        write("regular", "content");
        ASSERT_EQ(::symlink(path("regular").c_str(), path("link").c_str()), 0);
        // Nothing creates "nowhere", so if it exists later, some call wrote through the dangling
        // link.
        ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
        ASSERT_EQ(::mkdir(path("directory").c_str(), 0777), 0);
        ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    }
    void TearDown() override { std::system(("rm -rf " + directory_).c_str()); }

    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string directory_;
};

// Links are refused by their own kind, whether or not they lead anywhere, hence the same ELOOP for
// both. The pipe has no writer, so an open that waited for one would hang the test here.
TEST_F(FileSystem, OnlyRegularFilesOpen) {
    const struct {
        const char* name;
        bool opens;
        int error;
    } cases[] = {{"regular", true, 0},         {"link", false, ELOOP},  {"dangling", false, ELOOP},
                 {"directory", false, EISDIR}, {"fifo", false, EINVAL}, {"missing", false, ENOENT}};
    for (const auto& given : cases) {
        FileStatus status;
        const FileHandle file = openForReading(path(given.name), &status);
        EXPECT_EQ(file != invalidFile, given.opens) << given.name;
        if (file != invalidFile) {
            EXPECT_EQ(status.kind, FileKind::Regular);
            EXPECT_EQ(status.size, 7u);
            EXPECT_TRUE(status.writeTimeKnown);
            char buffer[16];
            EXPECT_EQ(readFile(file, buffer, sizeof buffer), 7);
            // The position is at the end by now, yet the size is still the whole 7 bytes.
            EXPECT_EQ(fileSize(file), 7);
            // Seeking is absolute from the start: from 2, five bytes ("ntent") remain, and the
            // read after those returns 0 for the end of the file.
            EXPECT_EQ(seekFile(file, 2, SeekFrom::Start), 2);
            EXPECT_EQ(readFile(file, buffer, sizeof buffer), 5);
            EXPECT_EQ(readFile(file, buffer, sizeof buffer), 0);
            EXPECT_TRUE(closeFile(file));
        } else {
            EXPECT_EQ(lastFileError(), given.error) << given.name;
        }
    }
}

// The modes are paired with the names they could harm: create-new with names already taken,
// truncate and append with links and non-regular entries, update with a name that is not there.
// One success at the end shows that the function does not simply refuse everything.
TEST_F(FileSystem, WritingNeverGoesThroughALinkOrEmptiesAnOtherFile) {
    const struct {
        const char* name;
        WriteMode mode;
        bool opens;
    } cases[] = {{"regular", WriteMode::CreateNew, false},  {"link", WriteMode::CreateNew, false},
                 {"dangling", WriteMode::CreateNew, false}, {"link", WriteMode::Truncate, false},
                 {"dangling", WriteMode::Append, false},    {"fifo", WriteMode::Truncate, false},
                 {"directory", WriteMode::Append, false},   {"missing", WriteMode::Update, false},
                 {"new", WriteMode::CreateNew, true}};
    for (const auto& given : cases) {
        const FileHandle file = openForWriting(path(given.name), given.mode);
        EXPECT_EQ(file != invalidFile, given.opens) << given.name;
        // This also runs for the one case that opens. It is last in the table, and the reason left
        // by the failures before it is expected to be still there.
        EXPECT_NE(lastFileError(), 0);
        if (file != invalidFile)
            closeFile(file);
    }
    // The link case with Truncate would have emptied this file had the link been followed.
    EXPECT_EQ(read("regular"), "content");
    EXPECT_EQ(pathKind(path("nowhere")), FileKind::Missing) << "a dangling link made a file";
}

// Two bytes written over "content" tell the modes apart: truncate leaves just "ab", append gives
// "contentab", and update replaces the first two bytes and keeps the rest, "abntent".
TEST_F(FileSystem, WriteModes) {
    const struct {
        WriteMode mode;
        const char* expected;
    } cases[] = {
        {WriteMode::Truncate, "ab"}, {WriteMode::Append, "contentab"}, {WriteMode::Update, "abntent"}};
    for (const auto& given : cases) {
        // Each case changes the file, so it is put back to its seven bytes first.
        write("regular", "content");
        FileStatus status;
        const FileHandle file = openForWriting(path("regular"), given.mode, &status);
        ASSERT_NE(file, invalidFile);
        EXPECT_GT(status.blockSize, 0);
        EXPECT_EQ(writeFile(file, "ab", 2), 2u);
        // The sync needs the handle, so it comes before the close.
        EXPECT_TRUE(syncOpenFile(file));
        EXPECT_TRUE(closeFile(file));
        EXPECT_EQ(read("regular"), given.expected);
    }
}

// The steps build on each other: the refused renames must leave "other" in place, because the
// later ones move it first to "fresh" and then over "regular".
TEST_F(FileSystem, RenamesWithAndWithoutReplacing) {
    write("other", "other");
    EXPECT_EQ(renamePath(path("other"), path("regular"), false), RenameResult::Failed);
    EXPECT_EQ(lastFileError(), EEXIST);
    EXPECT_EQ(read("regular"), "content");
    // A check that followed the link would find no target, take the name as free and replace the
    // link.
    EXPECT_EQ(renamePath(path("other"), path("dangling"), false), RenameResult::Failed)
        << "a dangling link is a name too";
    EXPECT_EQ(renamePath(path("other"), path("fresh"), false), RenameResult::Done);
    EXPECT_EQ(renamePath(path("fresh"), path("regular"), true), RenameResult::Done);
    // The text of the moved file shows that "regular" was replaced, not merely that the call
    // reported success.
    EXPECT_EQ(read("regular"), "other");
    EXPECT_EQ(pathKind(path("fresh")), FileKind::Missing);
    EXPECT_EQ(renamePath(path("missing"), path("x"), true), RenameResult::Failed);
    EXPECT_EQ(lastFileErrorText(), "No such file or directory");
}

TEST_F(FileSystem, KindsRemovalsAndTruncation) {
    const struct {
        const char* name;
        FileKind kind;
    } cases[] = {{"regular", FileKind::Regular}, {"link", FileKind::Link},
                 {"dangling", FileKind::Link},   {"directory", FileKind::Directory},
                 {"fifo", FileKind::Other},      {"missing", FileKind::Missing}};
    for (const auto& given : cases) {
        FileStatus status;
        // A missing name makes the call return false, but the status is still filled in with the
        // kind Missing.
        EXPECT_EQ(pathStatus(path(given.name), status), given.kind != FileKind::Missing) << given.name;
        EXPECT_EQ(status.kind, given.kind) << given.name;
        EXPECT_EQ(pathKind(path(given.name)), given.kind) << given.name;
    }
    FileStatus target;
    // targetStatus follows the link where pathStatus describes the link itself. Device and inode
    // together identify a file, so equal pairs mean that the link led to "regular".
    ASSERT_TRUE(targetStatus(path("link"), target));
    EXPECT_EQ(target.kind, FileKind::Regular);
    FileStatus direct;
    ASSERT_TRUE(pathStatus(path("regular"), direct));
    EXPECT_EQ(target.inode, direct.inode);
    EXPECT_EQ(target.device, direct.device);

    // Length 0 would empty the target if the link were followed, which the next check would show.
    EXPECT_FALSE(truncatePath(path("link"), 0));
    EXPECT_EQ(read("regular"), "content");
    EXPECT_TRUE(truncatePath(path("regular"), 3));
    EXPECT_EQ(read("regular"), "con");

    // The link goes last, after the checks that need it.
    EXPECT_TRUE(removeFile(path("link")));
    EXPECT_EQ(read("regular"), "con") << "the target of a removed link stays";
    // removeFile refuses a directory even when it is empty; removeDirectory is the call for that.
    EXPECT_FALSE(removeFile(path("directory")));
    EXPECT_TRUE(makeDirectory(path("directory/sub")));
    // An existing directory is a failure with EEXIST, so a caller that only wants it to be there
    // has to accept that error itself.
    EXPECT_FALSE(makeDirectory(path("directory/sub")));
    EXPECT_EQ(lastFileError(), EEXIST);
    EXPECT_TRUE(removeDirectory(path("directory/sub")));
}

TEST_F(FileSystem, ListingsGiveEachEntryWithItsKind) {
    std::set<std::string> regular;
    EXPECT_TRUE(listRegularFiles(directory_, [&](const char* name) { regular.insert(name); }));
    // The link to a regular file is left out: the listing goes by the kind of the entry, not of
    // its target.
    EXPECT_EQ(regular, std::set<std::string>{"regular"});
    std::set<std::string> all;
    EXPECT_TRUE(listDirectory(directory_, [&](const char* name, FileKind kind) {
        all.insert(name);
        if (std::string(name) == "directory") {
            EXPECT_EQ(kind, FileKind::Directory);
        }
        if (std::string(name) == "link") {
            EXPECT_EQ(kind, FileKind::Link);
        }
    }));
    // The exact set also shows that the "." and ".." entries are not handed to the callback.
    EXPECT_EQ(all, (std::set<std::string>{"regular", "link", "dangling", "directory", "fifo"}));
    EXPECT_FALSE(listDirectory(path("missing"), [](const char*, FileKind) {}));
    EXPECT_EQ(lastFileError(), ENOENT);
}

TEST_F(FileSystem, UniqueFilesAndStreams) {
    // The name is passed as a variable because the call writes the chosen name back into it; the X
    // characters must be gone afterwards.
    std::string name = path("temp.XXXXXX");
    const FileHandle file = createUniqueFile(name);
    ASSERT_NE(file, invalidFile);
    EXPECT_EQ(name.find("XXXXXX"), std::string::npos);
    std::FILE* stream = streamOver(file, "wb");
    ASSERT_NE(stream, nullptr);
    // The stream works on the same handle and does not copy it. From here on fclose closes the
    // file, so there is no closeFile, which would close the handle a second time.
    EXPECT_EQ(handleOf(stream), file);
    std::fputs("streamed", stream);
    // The text may sit in the stream's buffer until this flush; only then does the size reach 8.
    EXPECT_EQ(std::fclose(stream), 0);
    FileStatus status;
    ASSERT_TRUE(pathStatus(name, status));
    EXPECT_EQ(status.size, 8u);
    EXPECT_FALSE(currentDirectory().empty());
}

} // namespace
