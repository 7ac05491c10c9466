// Writing data logs: open modes, rotation, finishing, leftovers of earlier runs, appending
// and write failures.

#include "ChildProcess.h"
#include "DataLogTestSupport.h"
#include "FileContents.h"
#include "FileTools.h"
#include "ProcessIds.h"
#include "TempDirectory.h"
#include "TimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace ZarvelCorelib;
using namespace ZarvelTest;

namespace {

// Writes one record of time t and count n.
void writeRecord(DataLog& log, std::uint64_t t, int n) {
    ASSERT_TRUE(log.setField(0, DateTime(t)));
    ASSERT_TRUE(log.setField(1, n));
    ASSERT_TRUE(log.write(true));
}

// A log of the columns time and n in dir, prepared as the poll parsers' writer prepares it.
void prepare(DataLog& log, const std::string& dir, std::int64_t interval = 300000,
             std::int64_t period = 3600000, std::uint64_t sourceTime = 0, bool finalizeOld = true) {
    setUpRecordLog(log, "time:time|n:int32", interval, period, sourceTime);
    log.makeReadyToOpenWriteFile(dir, "Zarvel", true, finalizeOld);
}

// Records of the given times (n counting from 0) into a log in dir, closed at the end.
void writeRecordsAndClose(const std::string& dir, std::int64_t period,
                          const std::vector<std::uint64_t>& times) {
    DataLog log;
    prepare(log, dir, 300000, period);
    for (std::size_t n = 0; n < times.size(); ++n)
        writeRecord(log, times[n], static_cast<int>(n));
    ASSERT_TRUE(log.closeFile(false));
}

std::string stemOf(std::uint64_t t) {
    return "Zarvel-App.mod.kind-" + std::to_string(t);
}

// The record lines of each file that records of these times (n counting from 0) go to when
// rotated by record time in the system zone: a record past the period of the record before,
// truncated on the wall clock, begins a new file; the record that opens the first file is
// not yet remembered for rotation. In line order.
std::vector<std::vector<std::string>> filesByTruncation(const std::vector<std::uint64_t>& times,
                                                        std::int64_t period) {
    TimeZone system;
    system.setToSystem();
    std::vector<std::vector<std::string>> files(1);
    for (std::size_t n = 0; n < times.size(); ++n) {
        if (n > 1) {
            DateTime boundary(times[n - 1], system);
            boundary.truncate(static_cast<std::uint64_t>(period), system);
            if (times[n] > boundary.getMilliseconds() + static_cast<std::uint64_t>(period))
                files.emplace_back();
        }
        files.back().push_back(std::to_string(times[n]) + "|" + std::to_string(n));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The record lines of each file in dir, in line order.
std::vector<std::vector<std::string>> writtenFiles(const std::string& dir) {
    std::vector<std::vector<std::string>> files;
    for (const std::string& name : listDirectory(dir))
        files.push_back(recordLinesOf(dir + "/" + name));
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(DataLogWriter, OpenModes) {
    struct Case {
        const char* name;
        int mode;
        bool existing;
        const char* error; // class name, or null
    };
    const Case cases[] = {
        {"new", 0, false, nullptr},
        {"overwrite a missing file", 2, false, nullptr},
        {"overwrite an existing file", 2, true, nullptr},
        {"append to a missing file", 1, false, nullptr},
        {"unknown mode", 3, false, "OpenWriteFile_FileError"},
        {"negative mode", -1, true, "OpenWriteFile_FileError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const std::string working = dir / (stemOf(at(9, 0)) + ".make");
        if (c.existing)
            writeFile(working, "old bytes\n");
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 0), false);
        try {
            ASSERT_TRUE(log.openWriteFile(c.mode, DateTime(0)));
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(log.getCurrentPath(), working);
            EXPECT_EQ(readFile(working).substr(0, 7), "@META:\n") << "written anew";
            EXPECT_THROW(log.openWriteFile(c.mode, DateTime(0)), DataLog::OpenWriteFile_HaveFileAlready);
        } catch (const Exception& error) {
            ASSERT_NE(c.error, nullptr) << error.getMessage(true);
            EXPECT_EQ(error.getClassName(), c.error);
            EXPECT_FALSE(log.hasFile());
        }
    }
}

TEST(DataLogWriter, NewFileOverSomethingThatCannotBeMovedAside) {
    TempDirectory dir;
    const std::string working = dir / (stemOf(at(9, 0)) + ".make");
    ASSERT_TRUE(FileTools::createDirectory(working, false));
    DataLog log;
    prepare(log, dir.path(), 300000, 3600000, at(9, 0), false);
    EXPECT_THROW(log.openWriteFile(DataLog::OpenNew, DateTime(0)), DataLog::OpenWriteFile_FileError);
    EXPECT_FALSE(log.hasFile());
    EXPECT_TRUE(FileTools::isDirectory(working));
}

TEST(DataLogWriter, FirstRecordOpensTheFileByItself) {
    TempDirectory dir;
    {
        DataLog log;
        prepare(log, dir / "made/below");
        EXPECT_TRUE(FileTools::isDirectory(dir / "made/below")) << "force creates the save directory";
        writeRecord(log, at(9, 10), 1);
        EXPECT_EQ(log.getCurrentPath(), dir / ("made/below/" + stemOf(at(9, 0)) + ".make"));
    }
    // Destroying the log finishes the file under its final name.
    EXPECT_EQ(listDirectory(dir / "made/below"), std::vector<std::string>{stemOf(at(9, 0)) + "-00.data"});
}

TEST(DataLogWriter, BadSaveDirectory) {
    TempDirectory dir;
    writeFile(dir / "file", "x");
    DataLog log;
    setUpRecordLog(log, "time:time|n:int32");
    EXPECT_THROW(log.makeReadyToOpenWriteFile(dir / "file/below", "Zarvel", true, false),
                 DataLog::MakeReady_BadSaveDir);
}

TEST(DataLogWriter, RecordsOfTheWrongKind) {
    DataLog raw;
    raw.setLogType(DataLog::LogTypeRaw);
    EXPECT_THROW(raw.write(true), DataLog::Write_TypeNotRecord);
    DataLog records;
    records.setLogType(DataLog::LogTypeRecords);
    EXPECT_THROW(records.writeRaw("line"), DataLog::WriteRaw_TypeNotRaw);
}

TEST(DataLogWriter, RotationByRecordTime) {
    struct Case {
        const char* name;
        std::int64_t period;
        std::vector<std::uint64_t> times;
        std::vector<std::vector<std::string>> files; // record lines of each finished file
    };
    const auto line = [](std::uint64_t t, int n) { return std::to_string(t) + "|" + std::to_string(n); };
    const std::uint64_t a = at(9, 10), b = at(9, 50), justAfter = at(10, 0, 0, 1), boundary = at(10, 0),
                        late = at(10, 59), next = at(11, 0), afterNext = at(11, 0, 0, 1), early = at(8, 0),
                        earlyToo = at(8, 30);
    const Case cases[] = {
        {"a record after the hour starts a new file",
         3600000,
         {a, b, justAfter},
         {{line(a, 0), line(b, 1)}, {line(justAfter, 2)}}},
        {"a record on the hour stays",
         3600000,
         {a, b, boundary},
         {{line(a, 0), line(b, 1), line(boundary, 2)}}},
        {"measured from the previous record's hour",
         3600000,
         {a, b, boundary, late, next},
         {{line(a, 0), line(b, 1), line(boundary, 2), line(late, 3), line(next, 4)}}},
        {"after a boundary record",
         3600000,
         {a, b, boundary, afterNext},
         {{line(a, 0), line(b, 1), line(boundary, 2)}, {line(afterNext, 3)}}},
        {"records out of order",
         3600000,
         {a, b, early, earlyToo},
         {{line(a, 0), line(b, 1), line(early, 2), line(earlyToo, 3)}}},
        {"period 0 never rotates", 0, {a, b, next}, {{line(a, 0), line(b, 1), line(next, 2)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        writeRecordsAndClose(dir.path(), c.period, c.times);
        std::vector<std::string> names = namesEndingIn(dir.path(), ".data");
        ASSERT_EQ(names.size(), c.files.size());
        EXPECT_EQ(listDirectory(dir.path()).size(), names.size()) << "no working file is left";
        for (std::size_t n = 0; n < names.size(); ++n) {
            EXPECT_EQ(recordLinesOf(dir / names[n]), c.files[n]) << names[n];
            DataLog reader;
            ASSERT_TRUE(reader.openFileForReading(dir / names[n]));
            EXPECT_FALSE(reader.isSignatureInvalid()) << names[n];
            if (n > 0) {
                EXPECT_EQ(reader.getSourceMeta("time"), c.files[n][0].substr(0, c.files[n][0].find('|')))
                    << "the new file carries the time of the record that started it";
            }
        }
    }
}

namespace {

// The system zone of this process (ZARVEL_TZ) for the life of the object; UTC again after.
class SystemZone {
public:
    explicit SystemZone(const char* zone) { use(zone); }
    ~SystemZone() { use("+00:00"); }
    SystemZone(const SystemZone&) = delete;
    SystemZone& operator=(const SystemZone&) = delete;
    void change(const char* zone) { use(zone); }

private:
    static void use(const char* zone) {
        setenv("ZARVEL_TZ", zone, 1);
        TimeZone::initialiseDefault(true);
    }
};

} // namespace

TEST(DataLogWriter, RotationBoundariesLieOnTheWallClockOfTheSystemZone) {
    // The boundary of a rotation is the previous record's period truncated on the wall clock
    // of the system zone; the time digits of a name are floored on the millisecond count.
    struct Case {
        const char* name;
        const char* zone;
        std::int64_t period;
        std::vector<std::uint64_t> times;
        std::size_t inFirstFile; // records in the first file; the rest in a second one
        std::uint64_t stemTime;
    };
    const std::int64_t hour = 3600000, day = 86400000;
    const std::vector<std::uint64_t> aroundHalfPast = {at(9, 10), at(9, 20), at(9, 35)};
    const std::vector<std::uint64_t> aroundSixThirty = {at(18, 0), at(18, 20), at(18, 40)};
    const Case cases[] = {
        {"an hour in UTC", "+00:00", hour, aroundHalfPast, 3, at(9, 0)},
        {"an hour at +05:30 ends at half past in UTC", "+05:30", hour, aroundHalfPast, 2, at(9, 0)},
        {"an hour at -09:30 ends at half past in UTC", "-09:30", hour, aroundHalfPast, 2, at(9, 0)},
        {"a day in UTC", "+00:00", day, aroundSixThirty, 3, at(0, 0)},
        {"a day at +05:30 ends at local midnight", "+05:30", day, aroundSixThirty, 2, at(0, 0)},
    };
    const auto line = [](std::uint64_t t, int n) { return std::to_string(t) + "|" + std::to_string(n); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemZone zone(c.zone);
        TempDirectory dir;
        writeRecordsAndClose(dir.path(), c.period, c.times);
        std::vector<std::vector<std::string>> expected(c.inFirstFile < c.times.size() ? 2 : 1);
        for (std::size_t n = 0; n < c.times.size(); ++n)
            expected[n < c.inFirstFile ? 0 : 1].push_back(line(c.times[n], static_cast<int>(n)));
        std::vector<std::string> names;
        for (std::size_t n = 0; n < expected.size(); ++n)
            names.push_back(stemOf(c.stemTime) + "-0" + std::to_string(n) + ".data");
        ASSERT_EQ(listDirectory(dir.path()), names);
        for (std::size_t n = 0; n < names.size(); ++n)
            EXPECT_EQ(recordLinesOf(dir / names[n]), expected[n]) << names[n];
        if (names.size() > 1) {
            DataLog reader;
            ASSERT_TRUE(reader.openFileForReading(dir / names[1]));
            EXPECT_EQ(reader.getSourceMeta("time"), std::to_string(c.times[c.inFirstFile]));
        }
    }
}

TEST(DataLogWriter, AChangeOfTheSystemZoneBetweenRecordsIsSeenAtOnce) {
    // Hourly rotation; the zone changes just before the record of index changeAt. The
    // boundary after a record is its hour on the wall clock of the zone in force then.
    struct Case {
        const char* name;
        const char* before;
        const char* after;
        std::vector<std::uint64_t> times;
        std::size_t changeAt;
        std::size_t inFirstFile;
    };
    const std::vector<std::uint64_t> times = {at(9, 10), at(9, 20), at(9, 25), at(9, 35), at(9, 50)};
    const Case cases[] = {
        {"to a half-hour zone: the hour ends at half past", "+00:00", "+05:30", times, 3, 3},
        {"from a half-hour zone: the hour ends on the hour", "+05:30", "+00:00", times, 3, 5},
        {"a boundary of the old zone no longer counts",
         "+00:00",
         "+05:30",
         {at(9, 10), at(9, 50), at(10, 5), at(10, 20)},
         2,
         4},
        {"to a zone behind UTC", "+00:00", "-09:30", times, 3, 3},
        {"the same zone again", "+00:00", "+00:00", times, 2, 5},
    };
    const auto line = [](std::uint64_t t, int n) { return std::to_string(t) + "|" + std::to_string(n); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        std::vector<std::vector<std::string>> expected(c.inFirstFile < c.times.size() ? 2 : 1);
        {
            SystemZone zone(c.before);
            DataLog log;
            prepare(log, dir.path(), 300000, 3600000);
            for (std::size_t n = 0; n < c.times.size(); ++n) {
                if (n == c.changeAt)
                    zone.change(c.after);
                writeRecord(log, c.times[n], static_cast<int>(n));
                expected[n < c.inFirstFile ? 0 : 1].push_back(line(c.times[n], static_cast<int>(n)));
            }
            ASSERT_TRUE(log.closeFile(false));
        }
        std::vector<std::vector<std::string>> written;
        for (const std::string& name : listDirectory(dir.path()))
            written.push_back(recordLinesOf(dir / name));
        EXPECT_EQ(written, expected);
    }
}

TEST(DataLogWriter, RotationOfManyRecordsAgreesWithTruncationAcrossDaylightChanges) {
    // Records a few minutes to a few periods apart across the changes of daylight time and
    // the turn of the year: from the third record on, a record past the previous one's
    // period truncated in the system zone begins a new file.
    const char* const zones[] = {"+00:00", "+05:30", "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)",
                                 "-03:00 (+01:00 10M1W6D0H-2M3W6D0H)", "+10:00 (+00:30 3M2W6D1H-3M3W6D1H)"};
    const std::int64_t minute = 60000, hour = 3600000;
    const std::int64_t periods[] = {7 * minute, 15 * minute, hour, 90 * minute, 24 * hour, 7 * 24 * hour};
    // Noon UTC on 2026-03-28, 2026-10-24 and 2026-12-31.
    const std::uint64_t starts[] = {3983774400000ULL, 4001918400000ULL, 4007793600000ULL};
    std::uint64_t seed = 21;
    const auto next = [&seed](std::uint64_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % bound;
    };
    for (const char* zoneText : zones) {
        SystemZone zone(zoneText);
        for (const std::int64_t period : periods) {
            for (const std::uint64_t start : starts) {
                SCOPED_TRACE(std::string(zoneText) + ", period " + std::to_string(period) + ", from " +
                             std::to_string(start));
                std::vector<std::uint64_t> times;
                std::uint64_t t = start;
                for (int n = 0; n < 120; ++n) {
                    if (n > 0)
                        t += next(4) == 0 ? next(3 * static_cast<std::uint64_t>(period))
                                          : next(static_cast<std::uint64_t>(period) / 4);
                    times.push_back(t);
                }
                TempDirectory dir;
                writeRecordsAndClose(dir.path(), period, times);
                EXPECT_EQ(writtenFiles(dir.path()), filesByTruncation(times, period));
            }
        }
    }
}

TEST(DataLogWriter, RecordsAtTheEdgesOfTheirWindowRotateAsTruncationAnswers) {
    // A record in the window of the one before is answered from that window: records on and
    // next to its ends, records going back in time and records across a change of daylight
    // time agree with truncation all the same.
    struct Case {
        const char* name;
        const char* zone;
        std::int64_t period;
        std::vector<std::uint64_t> times;
    };
    const std::int64_t minute = 60000, hour = 3600000, day = 86400000;
    // 01:00 UTC on 2026-03-29, when daylight time begins in the rule below.
    const std::uint64_t change = 3983821200000ULL;
    const char* const daylight = "+01:00 (+01:00 3M5W6D2H-10M5W6D3H)";
    // Each record at an edge follows two in the window of the one before it, so that it is
    // answered from that window.
    const Case cases[] = {
        {"on the end of the window",
         "+00:00",
         hour,
         {at(9, 10), at(9, 20), at(9, 30), at(10, 0), at(10, 30)}},
        {"a millisecond past the end",
         "+00:00",
         hour,
         {at(9, 10), at(9, 20), at(9, 30), at(10, 0) + 1, at(10, 5)}},
        {"the first millisecond of the window",
         "+00:00",
         hour,
         {at(9, 0), at(9, 0), at(9, 0), at(10, 0), at(10, 0), at(10, 0) + 1}},
        {"the last millisecond of the window",
         "+00:00",
         hour,
         {at(9, 0) - 1, at(9, 59, 59, 999), at(9, 59, 59, 999), at(10, 0) + 1}},
        {"back before the window and on again",
         "+00:00",
         hour,
         {at(9, 10), at(9, 20), at(9, 25), at(8, 50), at(9, 55), at(9, 56), at(10, 0) + 1}},
        {"the ends of a half-hour zone",
         "+05:30",
         hour,
         {at(9, 10), at(9, 15), at(9, 20), at(9, 30), at(9, 40), at(10, 30), at(10, 30) + 1, at(11, 30) + 1}},
        {"across the start of daylight time by the hour",
         daylight,
         hour,
         {change - 3 * minute, change - 2 * minute, change - 1, change, change + 1, change + hour,
          change + hour + 1}},
        {"across the start of daylight time by the day",
         daylight,
         day,
         {change - 2 * hour, change - hour, change - 1, change, change + hour, change + 21 * hour - 1,
          change + 21 * hour, change + 21 * hour + 1, change + 23 * hour}},
        {"a period of 90 minutes",
         daylight,
         90 * minute,
         {change - hour, change - 30 * minute, change, change + 30 * minute, change + 2 * hour}},
        {"a week is not kept as a window", "+00:00", 7 * day, {at(9, 0), at(9, 10), at(9, 20), at(9, 30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemZone zone(c.zone);
        TempDirectory dir;
        writeRecordsAndClose(dir.path(), c.period, c.times);
        EXPECT_EQ(writtenFiles(dir.path()), filesByTruncation(c.times, c.period));
    }
}

TEST(DataLogWriter, RotationByWallClock) {
    TempDirectory dir;
    {
        DataLog log;
        prepare(log, dir.path(), 0, 1);
        log.setRotationMode(DataLog::RotateByClock);
        writeRecord(log, at(9, 0), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        writeRecord(log, at(9, 0), 2);
    }
    std::vector<std::string> names = namesEndingIn(dir.path(), ".data");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(recordLinesOf(dir / names[0]), std::vector<std::string>{std::to_string(at(9, 0)) + "|1"});
    EXPECT_EQ(recordLinesOf(dir / names[1]), std::vector<std::string>{std::to_string(at(9, 0)) + "|2"});
}

TEST(DataLogWriter, ConditionalClose) {
    struct Case {
        std::int64_t interval;
        bool finalized;
    };
    for (const Case& c : {Case{300000, false}, Case{3600000, true}}) {
        SCOPED_TRACE(c.interval);
        TempDirectory dir;
        DataLog log;
        prepare(log, dir.path(), c.interval, 3600000, at(9, 0));
        ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
        writeRecord(log, at(9, 10), 1);
        ASSERT_TRUE(log.closeFile(true));
        EXPECT_FALSE(log.hasFile());
        const std::string name = stemOf(at(9, 0)) + (c.finalized ? "-00.data" : ".make");
        ASSERT_EQ(listDirectory(dir.path()), std::vector<std::string>{name});
        DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir / name));
        EXPECT_FALSE(reader.isSignatureInvalid()) << "signed either way";
    }
}

TEST(DataLogWriter, FinalizeOldFiles) {
    TempDirectory dir;
    const std::string tampered = "Zarvel-App.mod.kind-1.make-77-tampered.make";
    writeFile(dir / "Zarvel-App.mod.kind-1.make", "one");
    writeFile(dir / "Zarvel-App.mod.kind-2.make", "current");
    writeFile(dir / "Zarvel-App.mod.kind-3.make", "three");
    writeFile(dir / "Zarvel-App.mod.kind-3.send", "queued");
    writeFile(dir / tampered, "tampered");
    writeFile(dir / "Zarvel-Other.mod.kind-1.make", "another writer's");
    DataLog log;
    prepare(log, dir.path(), 0, 0, 2);
    EXPECT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{"Zarvel-App.mod.kind-1.data", tampered, "Zarvel-App.mod.kind-2.make",
                                        "Zarvel-App.mod.kind-3-00.data", "Zarvel-App.mod.kind-3.send",
                                        "Zarvel-Other.mod.kind-1.make"}));
    EXPECT_EQ(readFile(dir / "Zarvel-App.mod.kind-1.data"), "one");
    EXPECT_EQ(readFile(dir / "Zarvel-App.mod.kind-3-00.data"), "three") << "the queued file is not replaced";
    EXPECT_EQ(readFile(dir / "Zarvel-App.mod.kind-3.send"), "queued");
    EXPECT_EQ(readFile(dir / "Zarvel-App.mod.kind-2.make"), "current") << "the current name is kept";
}

TEST(DataLogWriter, LeftoverWithTheCurrentNameDoesNotBlockNewFiles) {
    TempDirectory dir;
    const std::string stem = stemOf(at(9, 0));
    // An earlier run in the same hour ended without finishing its file.
    writeFile(dir / (stem + ".make"), "@META:\nlog.type=zarvel\n");
    for (int run = 0; run < 2; ++run) {
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 5 + run));
        ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
        writeRecord(log, at(9, 10 + run), run);
        ASSERT_TRUE(log.closeFile(false));
    }
    EXPECT_EQ(listDirectory(dir.path()),
              (std::vector<std::string>{stem + "-00.data", stem + "-01.data", stem + ".data"}));
    EXPECT_EQ(readFile(dir / (stem + ".data")), "@META:\nlog.type=zarvel\n");
}

// A writer that holds its files writes, signs and closes each under a held name numbered
// after the final names; the finishing of leftovers never publishes one (a file cut off by
// a dead writer included); publication gives each file its own number, or the first free
// one when that was taken meanwhile. A link at a held name is not listed.
TEST(DataLogWriter, HeldFilesGetAFinalNameOnlyWhenPublished) {
    TempDirectory dir;
    const std::string nine = stemOf(at(9, 0));
    const std::string ten = stemOf(at(10, 0));
    writeFile(dir / (nine + "-00.data"), "published earlier");
    {
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 5));
        log.setHoldFiles(true);
        ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
        writeRecord(log, at(9, 10), 0);
        writeRecord(log, at(10, 10), 1); // the next hour: a second file
        ASSERT_TRUE(log.closeFile(false));
    }
    writeFile(dir / (nine + "-02.pending"), "@META:\nlog.type=zarvel\n"); // a dead writer's
    writeFile(dir / "Zarvel-Apple.mod.kind-1-00.pending", "another application's");
    // A link at a held name is no writer's file: it is never listed, so never published.
    ASSERT_EQ(symlink((dir / (nine + "-00.data")).c_str(), (dir / (ten + "-05.pending")).c_str()), 0);
    {
        DataLog later;
        prepare(later, dir.path());
    }
    EXPECT_EQ(namesEndingIn(dir.path(), ".data"), std::vector<std::string>{nine + "-00.data"});
    const std::vector<std::string> held = DataLog::listHeldFiles(dir.path(), "Zarvel", "App");
    ASSERT_EQ(held, (std::vector<std::string>{dir / (nine + "-01.pending"), dir / (nine + "-02.pending"),
                                              dir / (ten + "-00.pending")}));
    for (const std::string& path : {held[0], held[2]}) {
        DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(path));
        EXPECT_FALSE(reader.isSignatureInvalid()) << path;
    }

    writeFile(dir / (nine + "-01.data"), "taken meanwhile");
    EXPECT_EQ(DataLog::publishHeldFile(held[0]), dir / (nine + "-02.data"));
    EXPECT_EQ(DataLog::publishHeldFile(held[2]), dir / (ten + "-00.data"));
    EXPECT_EQ(recordLinesOf(dir / (nine + "-02.data")),
              std::vector<std::string>{std::to_string(at(9, 10)) + "|0"});
    EXPECT_EQ(recordLinesOf(dir / (ten + "-00.data")),
              std::vector<std::string>{std::to_string(at(10, 10)) + "|1"});
    EXPECT_EQ(DataLog::publishHeldFile(held[0]), "") << "published already";
    EXPECT_EQ(DataLog::publishHeldFile(dir / (nine + ".make")), "") << "not a held name";
}

// The logs of a run share what they found of their names: many logs of one stem probe
// about one number each and list the save directory once, and get the names that a probe
// from 0 gives while no file of the stem goes away: the first number free among final
// names (and held ones, for held files), and a leftover of an earlier run finalized by the
// first log whose current name it is not. Held files made in memory get the same names
// (a number given out is taken, though nothing is at it yet) and the same bytes, and
// nothing is created until each is written.
TEST(DataLogWriter, LogsOfARunShareWhatTheyFoundOfTheirNames) {
    const std::string nine = stemOf(at(9, 0));
    const std::string ten = stemOf(at(10, 0));
    const int logs = 40;
    enum class Mode { Held, HeldInMemory, Final };
    std::map<std::string, std::string> heldOnDisk;
    for (const Mode mode : {Mode::Held, Mode::HeldInMemory, Mode::Final}) {
        const bool hold = mode != Mode::Final;
        SCOPED_TRACE(mode == Mode::Held ? "held" : mode == Mode::Final ? "final" : "held in memory");
        TempDirectory dir;
        for (const char* taken : {"-00.data", "-02.pending", "-05.send"})
            writeFile(dir / (nine + taken), "an earlier run's");
        if (hold)
            writeFile(dir / (nine + ".make"), "@META:\nlog.type=zarvel\n");
        const std::vector<std::string> before = listDirectory(dir.path());
        const std::string ending = hold ? ".pending" : ".data";
        std::vector<std::string> expected;
        for (int number = 0; static_cast<int>(expected.size()) < logs; ++number)
            if (number != 0 && number != 5 && (number != 2 || !hold))
                expected.push_back(nine + "-" + (number < 10 ? "0" : "") + std::to_string(number) + ending);
        expected.push_back(ten + "-00" + ending);

        DataLogRunNames runNames;
        const DataLog::NameWork work = DataLog::nameWork();
        std::vector<std::string> written;
        std::vector<std::pair<std::string, std::string>> kept;
        for (int n = 0; n <= logs; ++n) {
            DataLog log;
            setUpRecordLog(log, "time:time|n:int32", 300000, 3600000, n < logs ? at(9, 5) : at(10, 5));
            log.setRunNames(&runNames);
            log.setHoldFiles(hold);
            if (mode == Mode::HeldInMemory)
                log.keepHeldFiles([&kept](const std::string& path,
                                          std::string&& bytes) { kept.emplace_back(path, std::move(bytes)); },
                                  1 << 20);
            log.makeReadyToOpenWriteFile(dir.path(), "Zarvel", true, true);
            ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
            writeRecord(log, n < logs ? at(9, 10) : at(10, 10), n);
            const std::string path = log.getCurrentPath();
            ASSERT_TRUE(log.closeFile(false));
            written.push_back((hold ? path : log.getFinishedPath()).substr(dir.path().size() + 1));
        }
        const DataLog::NameWork after = DataLog::nameWork();
        EXPECT_EQ(written, expected);
        EXPECT_LT(after.numbersProbed - work.numbersProbed, 3u * (logs + 1));
        EXPECT_EQ(after.directoriesListed - work.directoriesListed, 1u);
        if (hold) {
            EXPECT_EQ(readFile(dir / (nine + ".data")), "@META:\nlog.type=zarvel\n")
                << "finalized by the log of the next hour";
        }
        if (mode == Mode::HeldInMemory) {
            std::vector<std::string> finalized = before;
            finalized.erase(std::find(finalized.begin(), finalized.end(), nine + ".make"));
            finalized.push_back(nine + ".data");
            std::sort(finalized.begin(), finalized.end());
            EXPECT_EQ(listDirectory(dir.path()), finalized) << "nothing created before it is written";
            ASSERT_EQ(kept.size(), expected.size());
            for (const auto& file : kept)
                DataLog::writeHeldFile(file.first, file.second);
            EXPECT_THROW(DataLog::writeHeldFile(kept[0].first, "again"), DataLog::WriteLine_WriteError)
                << "never over a file";
        }
        for (const std::string& name : hold ? expected : std::vector<std::string>()) {
            if (mode == Mode::Held)
                heldOnDisk[name] = readFile(dir / name);
            else
                EXPECT_EQ(readFile(dir / name), heldOnDisk[name]) << name;
        }
    }
}

// A held file made in memory that grows beyond its limit is named (the notice, while
// nothing is at its name yet), created and written on: the same bytes as a held file
// written directly, and nothing for the keeper.
TEST(DataLogWriter, AHeldFileInMemoryGrowingBeyondItsLimitIsNamedThenCreated) {
    std::string direct;
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "direct");
        TempDirectory dir;
        DataLogRunNames runNames;
        std::vector<std::string> named;
        int kept = 0;
        std::string path;
        {
            DataLog log;
            prepare(log, dir.path(), 300000, 3600000, at(9, 0));
            log.setRunNames(&runNames);
            log.setHoldFiles(true, [&named](const std::string& held) {
                EXPECT_FALSE(ZarvelCorelib::FileTools::fileExists(held)) << "named before it is made";
                named.push_back(held);
            });
            if (inMemory)
                log.keepHeldFiles([&kept](const std::string&, std::string&&) { ++kept; }, 300);
            ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
            for (int n = 0; n < 20; ++n)
                writeRecord(log, at(9, 1 + n), n);
            path = log.getCurrentPath();
            ASSERT_TRUE(log.closeFile(false));
        }
        EXPECT_EQ(named, std::vector<std::string>{path});
        EXPECT_EQ(kept, 0);
        if (!inMemory)
            direct = readFile(path);
        else
            EXPECT_EQ(readFile(path), direct);
    }
}

TEST(DataLogWriter, AppendToAVerifiedFile) {
    TempDirectory dir;
    const std::string working = dir / (stemOf(at(9, 0)) + ".make");
    {
        DataLog first;
        prepare(first, dir.path(), 300000, 3600000, at(9, 0));
        first.setSourceMeta("extra", "a");
        ASSERT_TRUE(first.openWriteFile(DataLog::OpenAppend, DateTime(0)));
        writeRecord(first, at(9, 10), 1);
        ASSERT_TRUE(first.closeFile(true));
    }
    const std::string firstBytes = readFile(working);
    DataLog second;
    prepare(second, dir.path(), 300000, 3600000, at(9, 0), false);
    second.setSourceMeta("extra", "b");
    ASSERT_TRUE(second.openWriteFile(DataLog::OpenAppend, DateTime(0)));
    EXPECT_EQ(second.getExistingMeta().at("source.extra"), "a");
    for (const auto& entry : second.getMetaMap())
        EXPECT_EQ(second.getExistingMeta().count(entry.first), 1u) << entry.first;
    writeRecord(second, at(9, 20), 2);
    ASSERT_TRUE(second.closeFile(true));

    const std::string bytes = readFile(working);
    ASSERT_EQ(bytes.substr(0, firstBytes.size()), firstBytes) << "appended, nothing replaced";
    const std::string added = bytes.substr(firstBytes.size());
    const std::string digested =
        "@META:\nsource.extra=b\n\n@DATA:\ntime:time|n:int32\n" + std::to_string(at(9, 20)) + "|2\n\n\n";
    EXPECT_EQ(added, digested + signatureLineOf(digested) + "\n") << "only the changed meta entry";
    DataLog reader;
    ASSERT_TRUE(reader.openFileForReading(working));
    EXPECT_FALSE(reader.isSignatureInvalid()) << "the first signature line covers the first opening";
}

namespace {

// Leaves the working file of 9:00 with one record whose value was changed after it was
// signed, and gives its bytes.
void writeTamperedWorkingFile(const TempDirectory& dir, const std::string& working, std::string& bytes) {
    {
        DataLog first;
        prepare(first, dir.path(), 300000, 3600000, at(9, 0));
        ASSERT_TRUE(first.openWriteFile(DataLog::OpenNew, DateTime(0)));
        writeRecord(first, at(9, 10), 1);
        ASSERT_TRUE(first.closeFile(true));
    }
    bytes = readFile(working);
    bytes[bytes.find("|1\n") + 1] = '9';
    writeFile(working, bytes);
}

} // namespace

TEST(DataLogWriter, AppendToATamperedFileKeepsABackupThatIsNeverPublished) {
    TempDirectory dir;
    const std::string working = dir / (stemOf(at(9, 0)) + ".make");
    std::string bytes;
    ASSERT_NO_FATAL_FAILURE(writeTamperedWorkingFile(dir, working, bytes));
    const std::string backup =
        working + "-" + std::to_string(ZarvelPlatform::currentProcessId()) + "-tampered.make";
    {
        DataLog second;
        prepare(second, dir.path(), 300000, 3600000, at(9, 0), false);
        ASSERT_TRUE(second.openWriteFile(DataLog::OpenAppend, DateTime(0)));
        EXPECT_EQ(readFile(backup), bytes) << "moved aside unchanged";
        const std::string fresh = readFile(working);
        EXPECT_EQ(fresh.substr(0, 7), "@META:\n");
        EXPECT_EQ(fresh.find("@META:", 1), std::string::npos) << "one meta block in the fresh file";
        writeRecord(second, at(9, 20), 2);
        ASSERT_TRUE(second.closeFile(false));
    }
    {
        // A later run finishes leftovers; the backup stays what it is.
        DataLog later;
        prepare(later, dir.path(), 300000, 3600000, at(10, 0));
    }
    EXPECT_EQ(namesEndingIn(dir.path(), ".data"), std::vector<std::string>{stemOf(at(9, 0)) + "-00.data"});
    EXPECT_EQ(readFile(backup), bytes);
}

TEST(DataLogWriter, TamperedFileThatCannotBeMovedAsideIsLeftAlone) {
    TempDirectory dir;
    const std::string working = dir / (stemOf(at(9, 0)) + ".make");
    std::string tampered;
    ASSERT_NO_FATAL_FAILURE(writeTamperedWorkingFile(dir, working, tampered));
    // The backup name is taken: the move aside never replaces a file.
    const std::string backup =
        working + "-" + std::to_string(ZarvelPlatform::currentProcessId()) + "-tampered.make";
    writeFile(backup, "earlier backup");
    DataLog log;
    prepare(log, dir.path(), 300000, 3600000, at(9, 0), false);
    try {
        log.openWriteFile(DataLog::OpenAppend, DateTime(0));
        FAIL() << "opened";
    } catch (const DataLog::OpenWriteFile_BackupFailure& error) {
        EXPECT_EQ(error.getMessage(false), " Failed to back up existing file \"" + working +
                                               "\" (with incorrect signature) to \"" + backup + "\"");
    }
    EXPECT_FALSE(log.hasFile());
    EXPECT_EQ(readFile(working), tampered);
    EXPECT_EQ(readFile(backup), "earlier backup");
}

// A link or a pipe planted at the working name is never written through, waited on or
// published: every open mode refuses it, and it stays as it is.
TEST(DataLogWriter, LinkOrPipeAtTheWorkingNameIsRefused) {
    struct Case {
        const char* name;
        int mode;
        const char* planted; // "link", "dangling link" or "pipe"
    };
    const Case cases[] = {
        {"new over a link", DataLog::OpenNew, "link"},
        {"append to a link", DataLog::OpenAppend, "link"},
        {"overwrite a link", DataLog::OpenOverwrite, "link"},
        {"append to a dangling link", DataLog::OpenAppend, "dangling link"},
        {"overwrite a dangling link", DataLog::OpenOverwrite, "dangling link"},
        {"new over a pipe", DataLog::OpenNew, "pipe"},
        {"append to a pipe", DataLog::OpenAppend, "pipe"},
        {"overwrite a pipe", DataLog::OpenOverwrite, "pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        const std::string working = dir / (stemOf(at(9, 0)) + ".make");
        const std::string target = dir / "target";
        const std::string planted = c.planted;
        if (planted == "link")
            writeFile(target, "precious\n");
        if (planted == "pipe")
            ASSERT_EQ(mkfifo(working.c_str(), 0600), 0);
        else
            ASSERT_EQ(symlink(target.c_str(), working.c_str()), 0);
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 0), false);
        EXPECT_THROW(log.openWriteFile(c.mode, DateTime(0)), DataLog::OpenWriteFile_FileError);
        EXPECT_FALSE(log.hasFile());
        EXPECT_EQ(namesEndingIn(dir.path(), ".data"), std::vector<std::string>{}) << "nothing published";
        struct stat info;
        ASSERT_EQ(lstat(working.c_str(), &info), 0);
        EXPECT_TRUE(planted == "pipe" ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
        if (planted == "link")
            EXPECT_EQ(readFile(target), "precious\n");
        else
            EXPECT_FALSE(FileTools::fileExists(target));
    }
}

// A working file that was replaced by a link while it was written is not published: the
// link keeps the working name and the finish fails.
TEST(DataLogWriter, WorkingFileReplacedByALinkIsNeverPublished) {
    TempDirectory dir;
    const std::string working = dir / (stemOf(at(9, 0)) + ".make");
    writeFile(dir / "target", "precious\n");
    DataLog log;
    prepare(log, dir.path(), 300000, 3600000, at(9, 0), false);
    ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
    writeRecord(log, at(9, 10), 1);
    ASSERT_EQ(unlink(working.c_str()), 0);
    ASSERT_EQ(symlink((dir / "target").c_str(), working.c_str()), 0);
    EXPECT_THROW(log.closeFile(false), DataLog::CloseFile_FailedToMakeFinal);
    EXPECT_FALSE(log.hasFile());
    EXPECT_EQ(namesEndingIn(dir.path(), ".data"), std::vector<std::string>{});
    EXPECT_EQ(readFile(dir / "target"), "precious\n");
}

// The finished file cannot take its final name (its directory may not be written to;
// root is never refused, so this runs in a child without root's privileges): it stays
// signed under its working name and nothing stays attached.
TEST(DataLogWriter, FinishedFileThatCannotBeMovedKeepsItsWorkingName) {
    TempDirectory dir;
    const std::string working = dir / (stemOf(at(9, 0)) + ".make");
    const std::string report = inUnprivilegedChild(dir.path(), [&] {
        // The test's settings store belongs to root; the key file comes from the environment.
        setenv("ZARVEL_REGISTRY_ROOT", (dir / "registry").c_str(), 1);
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 0), false);
        EXPECT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
        writeRecord(log, at(9, 10), 1);
        chmod(dir.path().c_str(), 0555);
        std::string caught = "closed";
        try {
            log.closeFile(false);
        } catch (const DataLog::CloseFile_FailedToMakeFinal& error) {
            caught = error.getMessage(false);
        }
        chmod(dir.path().c_str(), 0755);
        return caught + (log.hasFile() ? " (still attached)" : "");
    });
    EXPECT_EQ(report, " Failed to finalize file from \"" + working + "\" to \"" +
                          dir / (stemOf(at(9, 0)) + "-00.data") + "\": Permission denied");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{stemOf(at(9, 0)) + ".make"});
    const std::vector<std::string> lines = linesOf(readFile(working));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().substr(0, 12), "@SIGNATURE: ");
}

namespace {

// What a child process caught: the class names of the error and of its first nested
// errors joined by "/", and the shown message of the innermost one ("" when nothing was
// thrown).
struct Caught {
    std::string chain;
    std::string innermost;
};

// Runs `work` in a child process whose files may not grow beyond `limit` bytes (the
// signal of that limit ignored, so that writes fail instead) and reports what it threw. A
// check that fails inside the child fails the calling test.
template <typename Work> Caught inChildWithFileSizeLimit(rlim_t limit, Work work) {
    const std::string result = inChildProcess([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit size = {limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            throw std::runtime_error("cannot limit the file size");
        try {
            work();
        } catch (const Exception& error) {
            return chainOf(error) + "\n" + innermostOf(error).getMessage(false);
        }
        return std::string();
    });
    const std::size_t end = result.find('\n');
    if (end == std::string::npos)
        return {result, ""};
    return {result.substr(0, end), result.substr(end + 1)};
}

} // namespace

TEST(DataLogWriter, FullDiskWhileWritingRecords) {
    TempDirectory dir;
    const Caught caught = inChildWithFileSizeLimit(4096, [&] {
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 0));
        ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
        try {
            for (int n = 0; n < 2000; ++n)
                writeRecord(log, at(9, 10), n);
        } catch (const Exception&) {
            log.closeFile(false);
        }
    });
    EXPECT_EQ(caught.chain, "CloseFile_WriteError/WriteLine_WriteError");
    EXPECT_EQ(caught.innermost,
              " Failed to write to file \"" + dir / (stemOf(at(9, 0)) + ".make") + "\": File too large");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{stemOf(at(9, 0)) + ".make"})
        << "the incomplete file keeps its working name";
}

TEST(DataLogWriter, FullDiskWhileWritingTheMetaBlock) {
    TempDirectory dir;
    const Caught caught = inChildWithFileSizeLimit(1024, [&] {
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 0));
        log.setSourceMeta("long", std::string(100000, 'x'));
        log.openWriteFile(DataLog::OpenNew, DateTime(0));
    });
    EXPECT_EQ(caught.chain, "OpenWriteFile_WriteError/WriteLine_WriteError");
    EXPECT_EQ(caught.innermost, " Failed to write to file \"\": File too large")
        << "the current path is set only once the meta block is written";
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{stemOf(at(9, 0)) + ".make"});
}

TEST(DataLogWriter, FullDiskFoundOnlyWhenClosing) {
    TempDirectory dir;
    // The records fit into the write buffer; the limit is hit when the file is closed.
    const Caught caught = inChildWithFileSizeLimit(1024, [&] {
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 0));
        ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(0)));
        for (int n = 0; n < 60; ++n)
            writeRecord(log, at(9, 10), n);
        log.closeFile(false);
    });
    EXPECT_EQ(caught.chain, "CloseFile_WriteError/WriteLine_WriteError");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{stemOf(at(9, 0)) + ".make"});
}

TEST(DataLogWriter, FailedWriteIsNeverFinishedByTheDestructor) {
    TempDirectory dir;
    const Caught caught = inChildWithFileSizeLimit(2048, [&] {
        DataLog log;
        prepare(log, dir.path(), 300000, 3600000, at(9, 0));
        for (int n = 0; n < 2000; ++n)
            writeRecord(log, at(9, 10), n);
    });
    EXPECT_EQ(caught.chain, "Write_FileError/WriteLine_WriteError");
    EXPECT_EQ(caught.innermost,
              " Failed to write to file \"" + dir / (stemOf(at(9, 0)) + ".make") + "\": File too large");
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{stemOf(at(9, 0)) + ".make"});
}
