// Files open for reading and writing at once, reads at an offset from several threads, and
// the access and change times of a status.

#include "FileError.h"
#include "FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace ZarvelPlatform;

// Each test works in a directory of its own, so fixed names such as "link" cannot clash between
// tests or runs. The write and read helpers go through standard streams and not through the
// functions under test, which makes them an independent check of what is on disk.
class FileReadWrite : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zarvel-rw-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + directory_).c_str()); }
    std::string path(const std::string& name) const { return directory_ + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // it; the content is there as soon as write returns.
        std::ofstream(path(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ostringstream text;
        text << std::ifstream(path(name), std::ios::binary).rdbuf();
        return text.str();
    }

    std::string directory_;
};

struct ModeCase {
    const char* name;
    WriteMode mode;
    bool existing;       // the file is there before, holding "old"
    // Its length is also the size the status must report, so the status has to describe the file
    // after any truncation: 3 for update and append, 0 for truncate.
    std::string readAll; // what a read from the start gives before the write
    std::string after;   // the content after writing "new"
};

TEST_F(FileReadWrite, ReadsAndWritesInEachMode) {
    const ModeCase cases[] = {
        {"update", WriteMode::Update, true, "old", "new"},
        {"truncate", WriteMode::Truncate, true, "", "new"},
        {"truncate a new file", WriteMode::Truncate, false, "", "new"},
        {"append", WriteMode::Append, true, "old", "oldnew"},
        {"create new", WriteMode::CreateNew, false, "", "new"},
    };
    for (const ModeCase& c : cases) {
        // The distance from the start of the array numbers the cases: file-0 to file-4. Each case
        // gets a fresh name, so "create new" and "truncate a new file" find nothing in the way.
        const std::string name = std::string("file-") + std::to_string(&c - cases);
        if (c.existing)
            write(name, "old");
        FileStatus status;
        FileHandle file = openForReadingAndWriting(path(name), c.mode, &status);
        ASSERT_NE(file, invalidFile) << c.name << ": " << lastFileErrorText();
        EXPECT_EQ(status.size, c.readAll.size()) << c.name;
        // Eight bytes are more than any case holds, so a full read returns the content length and
        // not the buffer size.
        char buffer[8] = {};
        ASSERT_EQ(readFile(file, buffer, sizeof buffer), static_cast<std::int64_t>(c.readAll.size()))
            << c.name;
        EXPECT_EQ(std::string(buffer, c.readAll.size()), c.readAll) << c.name;
        // Reading "old" left the position at 3. Without going back, an update would give "oldnew"
        // instead of "new". For append the seek makes no difference: the write still lands at the
        // end.
        ASSERT_EQ(seekFile(file, 0, SeekFrom::Start), 0) << c.name;
        EXPECT_EQ(writeFile(file, "new", 3), 3u) << c.name;
        EXPECT_TRUE(closeFile(file)) << c.name;
        EXPECT_EQ(read(name), c.after) << c.name;
    }
}

// As for writing only: never through a link, never a non-regular file, never a file that
// is not there for an update, never over an existing name for a new file.
TEST_F(FileReadWrite, RefusesWhatOpeningForWritingRefuses) {
    // The link and the create-new case both lead to this file, so its text shows whether a refused
    // open changed anything.
    write("regular", "keep");
    ASSERT_EQ(symlink(path("regular").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    struct RefusedCase {
        const char* name;
        WriteMode mode;
        int error;
    };
    const RefusedCase cases[] = {
        {"link", WriteMode::Truncate, ELOOP},   {"fifo", WriteMode::Truncate, EINVAL},
        {"missing", WriteMode::Update, ENOENT}, {"regular", WriteMode::CreateNew, EEXIST},
        {"link", WriteMode::Update, ELOOP},
    };
    for (const RefusedCase& c : cases) {
        EXPECT_EQ(openForReadingAndWriting(path(c.name), c.mode), invalidFile) << c.name;
        // The reason has to be taken straight after the failed open, before another file call can
        // replace it.
        EXPECT_EQ(lastFileError(), c.error) << c.name;
    }
    // A truncation through the link would have left this empty even if the open had reported
    // failure afterwards.
    EXPECT_EQ(read("regular"), "keep");
}

// Reads at an offset leave the position alone, so that threads can read parts of one
// open file at once.
TEST_F(FileReadWrite, ReadsAtAnOffsetFromSeveralThreads) {
    std::string content(1 << 20, '\0');
    // The first term alone repeats every 256 bytes, and each part starts at a multiple of 256, so
    // all four parts would be equal and a read at the wrong part would go unnoticed. The i / 251
    // term makes them differ.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 + i / 251);
    write("data", content);
    FileHandle file = openForReading(path("data"));
    ASSERT_NE(file, invalidFile);
    const std::size_t parts = 4, part = content.size() / parts;
    // Each thread fills only its own string, and the vector keeps its size while they run, so no
    // lock is needed.
    std::vector<std::string> got(parts, std::string(part, '\0'));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < parts; ++i)
        threads.emplace_back([&, i] {
            // A read may return fewer bytes than asked for, so the loop goes on from where it
            // stopped. With parts of 262144 bytes, thread 2 starts at offset 524288.
            for (std::size_t at = 0; at < part;) {
                std::int64_t n = readFileAt(file, &got[i][at], part - at, i * part + at);
                // Giving up leaves zero bytes in the rest of the part, which the comparison after
                // the joins reports.
                if (n <= 0)
                    return;
                at += static_cast<std::size_t>(n);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < parts; ++i)
        EXPECT_EQ(got[i], content.substr(i * part, part)) << i;
    // The position is still 0 after a mebibyte was read, so no thread moved it.
    EXPECT_EQ(seekFile(file, 0, SeekFrom::Current), 0);
    char byte = 0;
    // An offset equal to the size is the end of the file and gives 0, not an error.
    EXPECT_EQ(readFileAt(file, &byte, 1, content.size()), 0) << "the end";
    closeFile(file);
    // Nothing is opened after the close, so the old handle number cannot have been given to
    // another file.
    EXPECT_EQ(readFileAt(file, &byte, 1, 0), -1);
    EXPECT_EQ(lastFileError(), EBADF);
}

TEST_F(FileReadWrite, StatusTellsAccessAndChangeTimes) {
    write("f", "x");
    struct stat own {};
    // The expected times are taken with a plain lstat. No content is read afterwards, so the
    // access time stays the same for both the path and the open-file query.
    ASSERT_EQ(lstat(path("f").c_str(), &own), 0);
    FileStatus status;
    ASSERT_TRUE(pathStatus(path("f"), status));
    EXPECT_EQ(status.accessSeconds, own.st_atim.tv_sec);
    EXPECT_EQ(status.changeSeconds, own.st_ctim.tv_sec);
    FileHandle file = openForReading(path("f"));
    ASSERT_NE(file, invalidFile);
    FileStatus open;
    ASSERT_TRUE(fileStatus(file, open));
    EXPECT_EQ(open.accessSeconds, own.st_atim.tv_sec);
    EXPECT_EQ(open.changeSeconds, own.st_ctim.tv_sec);
    closeFile(file);
}

} // namespace
