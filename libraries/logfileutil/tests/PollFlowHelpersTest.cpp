// The helpers of the poll parsers' shared flow: Unix seconds, the safe status-file write, the
// monthly CSV output and the CSV output of a run with its status file.

#include "CSVWriter.h"
#include "CsvRunOutput.h"
#include "DateTime.h"
#include "FileContents.h"
#include "MonthlyCsvOutput.h"
#include "OutputTestSupport.h"
#include "StatusFileWrite.h"
#include "TempDirectory.h"
#include "UnixSeconds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using Zarvel::StatusWriteResult;
using ZarvelTest::listDirectory;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

const std::int64_t epoch = static_cast<std::int64_t>(ZarvelCorelib::DateTime::unixEpoch);

TEST(UnixSecondsTest, ConvertsMetaTimesBothWays) {
    struct Case {
        std::int64_t milliseconds;
        std::int64_t seconds;
    };
    // Reference values: python3 -c 'import calendar,datetime; ...' (Unix seconds of the dates).
    const Case cases[] = {
        {epoch, 0},
        {epoch + 1705312800999, 1705312800}, // 2024-01-15T10:00:00.999Z
        {epoch + 2147483647000, 2147483647}, // 2038-01-19T03:14:07Z
        {epoch + 2147483648000, 2147483648}, // one second later: no wrap
        {epoch + 4102444800000, 4102444800}, // 2100-01-01T00:00:00Z
        {epoch - 1500, -1},                  // before 1970: truncated towards zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.seconds, Zarvel::unixSecondsOf(c.milliseconds)) << c.milliseconds;
        if (c.milliseconds % 1000 == 0) {
            EXPECT_EQ(c.milliseconds, Zarvel::dateTimeMillisecondsOf(c.seconds)) << c.seconds;
        }
    }
}

TEST(UnixSecondsTest, TimesAtTheEndsOfTheRangeSaturate) {
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(lowest / 1000, Zarvel::unixSecondsOf(lowest));
    EXPECT_EQ((highest - epoch) / 1000, Zarvel::unixSecondsOf(highest));
    EXPECT_EQ(highest, Zarvel::dateTimeMillisecondsOf(highest / 10));
    EXPECT_EQ(lowest + epoch, Zarvel::dateTimeMillisecondsOf(lowest / 10));
}

// Writes the text through writeStatusFileSafely with a plain write.
StatusWriteResult writeText(const std::string& path, const std::string& text) {
    return Zarvel::writeStatusFileSafely(path, [&text](const std::string& temporary) {
        writeFile(temporary, text);
        return StatusWriteResult::Written;
    });
}

TEST(StatusFileWriteTest, ReplacesTheFileWholeAndNeverWritesThroughALink) {
    TempDirectory dir;
    const std::string path = dir / "x.status";
    ASSERT_EQ(StatusWriteResult::Written, writeText(path, "first"));
    EXPECT_EQ("first", readFile(path));
    ASSERT_EQ(StatusWriteResult::Written, writeText(path, "second"));
    EXPECT_EQ("second", readFile(path));

    // A link at the status file's name is replaced; its target stays as it was.
    const std::string target = dir / "target";
    writeFile(target, "kept");
    ASSERT_EQ(0, ::unlink(path.c_str()));
    ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
    ASSERT_EQ(StatusWriteResult::Written, writeText(path, "third"));
    EXPECT_EQ("kept", readFile(target));
    EXPECT_TRUE(Zarvel::isRegularFileEntry(path));
    EXPECT_EQ("third", readFile(path));
    EXPECT_FALSE(Zarvel::isRegularFileEntry(dir / "missing"));
}

TEST(StatusFileWriteTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempDirectory dir;
    const std::string path = dir / "x.status";
    writeFile(path, "old");
    writeFile(path + ".tmp", "left by a run that died");
    const StatusWriteResult result = Zarvel::writeStatusFileSafely(path, [](const std::string& temporary) {
        writeFile(temporary, "half");
        return StatusWriteResult::WriteFailed;
    });
    EXPECT_EQ(StatusWriteResult::WriteFailed, result);
    EXPECT_EQ("old", readFile(path));
    EXPECT_EQ(std::vector<std::string>{"x.status"}, listDirectory(dir.path()));
}

TEST(MonthlyCsvOutputTest, WritesBatchesAndOneFilePerMonth) {
    TempDirectory dir;
    Zarvel::CSVWriter writer("Test", ZarvelTest::parsedCommandLine({"--trgdir", dir.path()}));
    writer.getTargetDir("test");
    Zarvel::MonthlyCsvOutput csv(writer, "Dev", "h1,h2", 2);
    const std::uint64_t january = epoch + 1705312800000ULL;  // 2024-01-15
    const std::uint64_t february = epoch + 1707991200000ULL; // 2024-02-15
    EXPECT_FALSE(csv.close());

    csv.selectMonth(january);
    csv.add("1,a");
    csv.selectMonth(january);
    csv.add("2,b"); // a full batch
    csv.add("3,c");
    csv.selectMonth(february); // the pending line goes to January's file, which is closed
    EXPECT_EQ("h1,h2\n1,a\n2,b\n3,c\n", readFile(dir / "Dev-1-2024.csv"));
    csv.add("4,d");
    EXPECT_TRUE(csv.close());
    EXPECT_FALSE(csv.isOpen());
    EXPECT_EQ("h1,h2\n4,d\n", readFile(dir / "Dev-2-2024.csv"));

    // Opened again later, a month's file is appended to without a second header.
    csv.selectMonth(january);
    csv.add("5,e");
    EXPECT_TRUE(csv.close());
    EXPECT_EQ("h1,h2\n1,a\n2,b\n3,c\n5,e\n", readFile(dir / "Dev-1-2024.csv"));
}

// A run reads and removes the status file first and writes it again with the last row's
// host key only when it wrote rows; a file that cannot be opened fails the run.
TEST(CsvRunOutputTest, StatusFileAroundTheRows) {
    TempDirectory dir;
    ZarvelCorelib::Logger logger;
    Zarvel::CSVWriter writer("Test", ZarvelTest::parsedCommandLine({"--trgdir", dir.path()}));
    writer.getTargetDir("test");
    const std::string january = std::to_string(epoch + 1705312800000LL);
    writeFile(dir / "dev.status", "key-1\n");
    {
        Zarvel::CsvRunOutput csv(writer, logger, "Dev", "h", "dev.status");
        std::string lastKey;
        ASSERT_TRUE(csv.start(lastKey));
        EXPECT_EQ("key-1", lastKey);
        EXPECT_EQ(std::vector<std::string>{}, listDirectory(dir.path()));
        csv.addLine(january, "1,a");
        EXPECT_TRUE(csv.finish("key-2"));
        EXPECT_EQ("h\n1,a\n", readFile(dir / "Dev-1-2024.csv"));
        EXPECT_EQ("key-2\n", readFile(dir / "dev.status"));
    }
    {
        Zarvel::CsvRunOutput csv(writer, logger, "Dev", "h", "dev.status");
        std::string lastKey;
        ASSERT_TRUE(csv.start(lastKey));
        EXPECT_TRUE(csv.finish("key-3"));
        EXPECT_EQ(std::vector<std::string>{"Dev-1-2024.csv"}, listDirectory(dir.path()));
    }
    {
        // The month's file name is taken by a directory: it cannot be opened.
        ASSERT_EQ(0, mkdir((dir / "Dev-2-2024.csv").c_str(), 0700));
        Zarvel::CsvRunOutput csv(writer, logger, "Dev", "h", "dev.status");
        std::string lastKey;
        ASSERT_TRUE(csv.start(lastKey));
        csv.addLine(std::to_string(epoch + 1707991200000LL), "2,b");
        EXPECT_FALSE(csv.finish("key-4"));
        EXPECT_EQ((std::vector<std::string>{"Dev-1-2024.csv", "Dev-2-2024.csv"}), listDirectory(dir.path()));
    }
}

} // namespace
