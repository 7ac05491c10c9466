/*
 * Exercises the plain and gzip file classes, the factory that chooses between them and the shared
 * pointer it returns. Each file test works in its own temporary directory and compares error
 * codes, file contents and often the whole directory listing, so a leftover lock or working copy
 * fails it. Writing follows one path: open takes a lock and makes a working copy, writes go to
 * that copy, and then close puts it in place or abort drops it. For gzip, the command line tool
 * serves as an independent judge in both directions.
 */
#include "FileException.h"
#include "FileFactory.h"
#include "FileGZ.h"
#include "FilePlain.h"
#include "SmartPointer.h"

#include "FileContents.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace Zarvel {
namespace {

using ZarvelTest::listDirectory;
using ZarvelTest::readFile;
using ZarvelTest::runProcess;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

// Turns a thrown FileException into its code so that a failure can be compared in one line. The
// result is 0 when the action ends normally, and detail is then left untouched. Exceptions of
// other classes are not caught and fail the test.
std::uint32_t codeOf(const std::function<void()>& action, std::string* detail = nullptr) {
    try {
        action();
    } catch (const FileException& e) {
        if (detail != nullptr)
            *detail = e.detail();
        return e.type();
    }
    return 0;
}

TEST(FilePlain, ReadsStoredBytesIncludingZeros) {
    TempDirectory dir;
    // The length is given because the string would otherwise end at the first zero byte.
    std::string bytes("ab\0cd\0", 6);
    writeFile(dir / "f", bytes);
    FilePlain file(dir / "f");
    file.open(FileBase::ACCESS_READ);
    EXPECT_EQ(file.openSize(), 6);
    char buffer[16] = {};
    EXPECT_EQ(file.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), bytes.substr(0, 4));
    // Four of the six bytes are gone, so a request for 16 returns the 2 that are left. A short
    // read is no error; only the next read, with nothing left, throws FL_EOF.
    EXPECT_EQ(file.read(buffer, 16), 2);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(codeOf([&] { file.read(buffer, 1); }), FileException::FL_EOF);
    file.close();
    EXPECT_EQ(codeOf([&] { file.read(buffer, 1); }), FileException::FL_IS_CLOSED);
    // Reading leaves neither a lock nor a working copy behind.
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"f"});
}

TEST(FilePlain, OpenErrors) {
    TempDirectory dir;
    std::string detail;
    FilePlain missing(dir / "missing");
    EXPECT_EQ(codeOf([&] { missing.open(FileBase::ACCESS_READ); }, &detail), FileException::FL_EXISTS_NOT);
    // "/" binds tighter than "+", so the path is joined first and the text is then appended to it.
    EXPECT_EQ(detail, dir / "missing" + "-->File does not exist.");
    const int combinations[] = {
        FileBase::ACCESS_READ | FileBase::ACCESS_APPEND, FileBase::ACCESS_READ | FileBase::ACCESS_CREATE,
        FileBase::ACCESS_WRITE | FileBase::ACCESS_TRUNCATE | FileBase::ACCESS_APPEND, 0};
    // The file does not exist, yet the code is about the flags: the combination is checked before
    // the file is looked for.
    for (int flags : combinations)
        EXPECT_EQ(codeOf([&] { missing.open(flags); }), FileException::FL_ACCESS_COMB) << flags;
    writeFile(dir / "f", "x");
    FilePlain file(dir / "f");
    file.open(FileBase::ACCESS_READ);
    EXPECT_EQ(codeOf([&] { file.open(FileBase::ACCESS_READ); }), FileException::FL_IS_OPEN);
    EXPECT_EQ(codeOf([&] { file.write("x", 1); }), FileException::FL_CANNOT_WRITE);
    EXPECT_EQ(codeOf([&] { file.checkText("a\x01"); }), FileException::FL_CONTROL_CHARS);
}

// Follows the working copy through close and abort. Until close, readers of the real name see the
// old content.
TEST(FilePlain, WriteGoesToWorkingCopyUnderLockUntilClose) {
    TempDirectory dir;
    writeFile(dir / "f", "old\n");
    FilePlain file(dir / "f");
    file.open(FileBase::ACCESS_WRITE | FileBase::ACCESS_APPEND);
    file.writeLine("new");
    EXPECT_EQ(readFile(dir / "f"), "old\n");
    // ACCESS_APPEND starts the working copy with the old content, so the new line lands behind it.
    EXPECT_EQ(readFile(dir / "f.tmp"), "old\nnew\n");
    EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"f", "f.lock", "f.tmp"}));

    // The rival is refused although it lives in the same process, so the lock holds between
    // objects and not just between processes.
    FilePlain rival(dir / "f");
    EXPECT_EQ(codeOf([&] { rival.open(FileBase::ACCESS_WRITE); }), FileException::FL_IS_LOCKED);

    file.close();
    EXPECT_EQ(readFile(dir / "f"), "old\nnew\n");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"f"});

    // Without append the write would replace the content, but abort drops the working copy and the
    // lock, and the file stays as it was.
    file.open(FileBase::ACCESS_WRITE);
    file.write("gone");
    file.abort();
    EXPECT_EQ(readFile(dir / "f"), "old\nnew\n");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"f"});

    FilePlain fresh(dir / "new");
    fresh.open(FileBase::ACCESS_WRITE | FileBase::ACCESS_CREATE);
    fresh.write("abc");
    // Abort of a newly created file must leave nothing at all, not even an empty file under the
    // real name.
    fresh.abort();
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"f"});
}

// Opening a symbolic link for reading fails, and the cleanup after that failure must not delete
// "f.tmp", which this reader never made.
TEST(FilePlain, ReadFailureLeavesOthersWorkingCopyAlone) {
    TempDirectory dir;
    writeFile(dir / "target", "real");
    writeFile(dir / "f.tmp", "someone's copy");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "f").c_str()), 0);
    FilePlain file(dir / "f");
    EXPECT_NE(codeOf([&] { file.open(FileBase::ACCESS_READ); }), 0u);
    EXPECT_EQ(readFile(dir / "f.tmp"), "someone's copy");
}

TEST(FileGZ, WrittenFileIsReadByGzipAndGzipFileIsReadBack) {
    TempDirectory dir;
    {
        FileGZ file(dir / "out.gz");
        file.open(FileBase::ACCESS_WRITE | FileBase::ACCESS_CREATE);
        file.writeLine("first line");
        file.write("second\r\nthird");
        file.close();
    }
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"out.gz"});
    auto gunzip = runProcess({"/bin/sh", "-c", "gzip -dc '" + dir / "out.gz" + "'"});
    EXPECT_EQ(gunzip.exitCode, 0);
    // writeLine adds "\n" while write adds nothing, so "third" ends the stream without a line end.
    EXPECT_EQ(gunzip.out, "first line\nsecond\r\nthird");

    {
        FileGZ file(dir / "out.gz");
        file.open(FileBase::ACCESS_WRITE | FileBase::ACCESS_APPEND);
        // The empty line only ends the open "third"; "appended" then starts on a line of its own.
        file.writeLine("");
        file.writeLine("appended");
        file.close();
    }
    gunzip = runProcess({"/bin/sh", "-c", "gzip -dc '" + dir / "out.gz" + "'"});
    EXPECT_EQ(gunzip.out, "first line\nsecond\r\nthird\nappended\n");

    std::string big;
    for (int i = 0; i < 500; ++i)
        big += "line " + std::to_string(i) + "\n";
    writeFile(dir / "made", big);
    ASSERT_EQ(runProcess({"/bin/sh", "-c", "gzip -n '" + dir / "made" + "'"}).exitCode, 0);
    FileGZ reader(dir / "made.gz");
    reader.open(FileBase::ACCESS_READ);
    EXPECT_EQ(reader.uncompressedSize(), static_cast<std::int64_t>(big.size()));
    std::string lines;
    // readLine drops the line end, so it is put back here to make the result comparable with the
    // input.
    while (!reader.atEnd())
        lines += reader.readLine() + "\n";
    EXPECT_EQ(lines, big);
    EXPECT_EQ(codeOf([&] { reader.readLine(); }), FileException::FL_EOF);
    reader.seek(5, 0);
    std::string text;
    EXPECT_TRUE(reader.read(text, 3));
    EXPECT_EQ(text, "0\nl");
    EXPECT_EQ(codeOf([&] { reader.seek(-100, 1); }), FileException::FL_ERROR);
    reader.close();
}

TEST(FileGZ, AccessCombinations) {
    TempDirectory dir;
    FileGZ file(dir / "x.gz");
    std::string detail;
    EXPECT_EQ(codeOf([&] { file.open(FileBase::ACCESS_READ | FileBase::ACCESS_WRITE); }, &detail),
              FileException::FL_ACCESS_COMB);
    EXPECT_EQ(detail, "Cannot open gzip file: " + dir / "x.gz" + "\tfor both reading and writing.");
    EXPECT_EQ(codeOf([&] { file.open(FileBase::ACCESS_CREATE); }, &detail), FileException::FL_ACCESS_COMB);
    EXPECT_EQ(detail,
              "Only ACCESS_READ or ACCESS_WRITE or ACCESS_WRITE + ACCESS_UNSAFE allowed for gzip file: " +
                  dir / "x.gz");
    // A permitted combination gets past the flag check and only then meets the missing file.
    EXPECT_EQ(codeOf([&] { file.open(FileBase::ACCESS_READ); }), FileException::FL_EXISTS_NOT);
}

TEST(FileFactory, FirstBytesDecideElseExtension) {
    TempDirectory dir;
    writeFile(dir / "plain.gz", "not compressed");
    writeFile(dir / "one", "\x1F");
    writeFile(dir / "magic.txt", "\x1F\x8B rest");
    writeFile(dir / "empty.gz", "");
    // Content wins over the name: "plain.gz" holds plain text and "magic.txt" starts with both
    // gzip bytes. "one" has only the first of them, which is not enough. A missing or empty file
    // has no bytes to judge by, so its extension decides.
    const struct {
        const char* name;
        bool gzip;
    } cases[] = {{"plain.gz", false},  {"one", false},         {"magic.txt", true},
                 {"missing.gz", true}, {"missing.txt", false}, {"empty.gz", true}};
    for (const auto& c : cases) {
        SmartPointer<FileBase> file = FileFactory::open(dir / c.name);
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(dynamic_cast<FileGZ*>(file.get()) != nullptr, c.gzip) << c.name;
        // The factory only chooses the class; the caller still has to open the file with the
        // access it wants.
        EXPECT_TRUE(file->isClosed());
    }
}

// Counts living objects in an integer owned by the test, which must outlive them. A second delete
// would show as a negative count.
struct Counted {
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() { --alive_; }
    int& alive_;
};

TEST(SmartPointer, SharingReleaseAndDestroyShared) {
    int alive = 0;
    {
        SmartPointer<Counted> a(new Counted(alive));
        SmartPointer<Counted> b(a);
        SmartPointer<Counted> c = b;
        EXPECT_TRUE(a.equals(c));
        // Giving up one of three shares must not delete the object while b and c still hold it.
        a.release();
        EXPECT_EQ(alive, 1);
        // Destroys the object for all sharers at once: c was not touched, yet it is null
        // afterwards instead of dangling.
        b.destroyShared();
        EXPECT_EQ(alive, 0);
        EXPECT_TRUE(c.isNull());
        EXPECT_TRUE(b.isNull());
        SmartPointer<Counted> d(c);
        EXPECT_TRUE(d.isNull());
    }
    // The pointers have gone out of scope by now, and none of them deleted the object again.
    EXPECT_EQ(alive, 0);
    SmartPointer<Counted> none;
    EXPECT_TRUE(none.isNull());
    none.reset();
}

} // namespace
} // namespace Zarvel
