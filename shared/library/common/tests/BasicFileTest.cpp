/*
 * Checks BasicFile against real files in a temporary directory: reading, line handling, open
 * modes, error codes and the kinds of file it must refuse. Failing calls are followed by a look at
 * lastError(), so the tests fix the reason as well as the result. ASSERT stands where the rest of
 * a test needs the file to be open or set up.
 */
#include "BasicFile.h"

#include "FileContents.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel {
namespace {

using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

TEST(BasicFile, EmptyFileIsAtEndAtOnce) {
    TempDirectory dir;
    writeFile(dir / "empty", "");
    BasicFile file;
    ASSERT_TRUE(file.open(dir / "empty", BasicFile::MODE_READ));
    // The end is reported before any read has been tried.
    EXPECT_TRUE(file.eof(BasicFile::SIDE_LAST));
    std::string text = "x";
    // Reading zero bytes succeeds even at the end and empties the string; asking for one byte is
    // what fails.
    EXPECT_TRUE(file.read(text, 0));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(file.read(text, 1));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_AT_END);
}

TEST(BasicFile, LinesDropCarriageReturnsAndLastLineEndsFile) {
    TempDirectory dir;
    writeFile(dir / "lines", "abc\r\nd\re\nlast");
    BasicFile file;
    ASSERT_TRUE(file.open(dir / "lines", BasicFile::MODE_READ));
    EXPECT_EQ(file.readLine(), "abc");
    // Positions count the dropped bytes too: three letters, carriage return and line feed make 5.
    EXPECT_EQ(file.tell(BasicFile::SIDE_LAST), 5);
    EXPECT_EQ(file.readLine(), "de");
    EXPECT_FALSE(file.eof(BasicFile::SIDE_LAST));
    EXPECT_EQ(file.readLine(), "last");
    EXPECT_TRUE(file.eof(BasicFile::SIDE_LAST));
    // An empty string could also be an empty line; the error code tells the two apart.
    EXPECT_EQ(file.readLine(), "");
    EXPECT_EQ(file.lastError(), BasicFile::ERR_AT_END);
}

TEST(BasicFile, ModesAndErrors) {
    TempDirectory dir;
    BasicFile file;
    // Opening with MODE_NONE succeeds yet leaves the file closed, so the same object can go on to
    // the next cases.
    EXPECT_TRUE(file.open(dir / "none", BasicFile::MODE_NONE));
    EXPECT_FALSE(file.isOpen());
    EXPECT_FALSE(file.open(dir / "x", 7));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_UNKNOWN_MODE);
    EXPECT_FALSE(file.open(dir / "missing", BasicFile::MODE_READ_WRITE));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_OPEN_FAILED);

    ASSERT_TRUE(file.open(dir / "w", BasicFile::MODE_WRITE));
    EXPECT_FALSE(file.open(dir / "other", BasicFile::MODE_WRITE));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_ALREADY_OPEN);
    // The refused second open must leave the first file and its path in place.
    EXPECT_EQ(file.path(), dir / "w");
    EXPECT_TRUE(file.writeLine("one"));
    // The explicit length carries the zero byte, which would end a C string. With "one" and its
    // line feed the size is 4 + 3 = 7.
    EXPECT_TRUE(file.write(std::string("t\0o", 3)));
    EXPECT_EQ(file.size(), 7);
    std::string text;
    EXPECT_FALSE(file.read(text, 1));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_NOT_READABLE);
    file.close();
    EXPECT_EQ(readFile(dir / "w"), std::string("one\nt\0o", 7));

    ASSERT_TRUE(file.open(dir / "w", BasicFile::MODE_APPEND));
    EXPECT_TRUE(file.write("++"));
    file.close();
    EXPECT_EQ(readFile(dir / "w"), std::string("one\nt\0o++", 9));

    ASSERT_TRUE(file.open(dir / "w", BasicFile::MODE_READ));
    EXPECT_FALSE(file.write("x"));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_NOT_WRITABLE);
    EXPECT_TRUE(file.seek(4, BasicFile::ORIGIN_BEGIN, BasicFile::SIDE_LAST));
    // Asking for more than is left succeeds with the rest: 9 bytes less the 4 skipped are 5.
    EXPECT_TRUE(file.read(text, 100));
    EXPECT_EQ(text, std::string("t\0o++", 5));
    EXPECT_TRUE(file.eof(BasicFile::SIDE_LAST));
    EXPECT_TRUE(file.seek(-2, BasicFile::ORIGIN_END, BasicFile::SIDE_READ));
    EXPECT_TRUE(file.read(text, 10));
    EXPECT_EQ(text, "++");
    EXPECT_FALSE(file.seek(0, 9, BasicFile::SIDE_READ));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_UNKNOWN_ORIGIN);
    EXPECT_FALSE(file.seek(0, BasicFile::ORIGIN_BEGIN, BasicFile::SIDE_NONE));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_NO_DIRECTION);
    // The position is at the end, 9, so going back 100 would land before the start of the file.
    EXPECT_FALSE(file.seek(-100, BasicFile::ORIGIN_CURRENT, BasicFile::SIDE_READ));
    EXPECT_EQ(file.lastError(), BasicFile::ERR_SEEK);
    file.close();
    EXPECT_EQ(file.tell(BasicFile::SIDE_LAST), -1);
    EXPECT_EQ(file.lastError(), BasicFile::ERR_NOT_OPEN);
}

TEST(BasicFile, SizeIsFixedAtOpeningSoGrowthIsNotRead) {
    TempDirectory dir;
    writeFile(dir / "grow", "12345");
    BasicFile file;
    ASSERT_TRUE(file.open(dir / "grow", BasicFile::MODE_READ));
    // The file doubles in length while open, but reading ends at the 5 bytes it had at opening.
    writeFile(dir / "grow", "1234567890");
    std::string text;
    EXPECT_TRUE(file.read(text, 100));
    EXPECT_EQ(text, "12345");
    EXPECT_TRUE(file.eof(BasicFile::SIDE_LAST));
}

TEST(BasicFile, RefusesSymbolicLinksFifosAndDirectories) {
    TempDirectory dir;
    writeFile(dir / "real", "secret");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    BasicFile file;
    // "." names the directory itself. The FIFO has no writer, so an open that waited for one would
    // hang the test.
    for (const char* name : {"link", "fifo", "."}) {
        EXPECT_FALSE(file.open(dir / name, BasicFile::MODE_READ)) << name;
        EXPECT_EQ(file.lastError(), BasicFile::ERR_OPEN_FAILED);
    }
    // Writing through a link neither follows nor empties its target.
    EXPECT_FALSE(file.open(dir / "link", BasicFile::MODE_WRITE));
    EXPECT_EQ(readFile(dir / "real"), "secret");
}

} // namespace
} // namespace Zarvel
