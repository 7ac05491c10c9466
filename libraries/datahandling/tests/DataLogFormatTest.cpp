// The bytes and the names of data-log files as the writer makes them.

#include "DataLogTestSupport.h"
#include "FileContents.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

using namespace ZarvelCorelib;
using namespace ZarvelTest;

// Pins down what a DataLog produces: the exact bytes of finished files, the text of single record
// and column lines, and the working and final file names. A file test calls
// makeReadyToOpenWriteFile first, then opens the file through openWriteFile or the first write,
// and closes it before comparing what is in the temporary directory. The tests of single lines and
// of working names open no file; they ask a log that holds just meta entries, columns and cells.
// Where columns are needed, setLogType comes before parseColumns, which refuses a raw log.
TEST(DataLogFormat, GoldenFileWithoutRecords) {
    TempDirectory dir;
    {
        DataLog log;
        // Set in the order b, a but expected as a.y, b.x: the meta block is sorted by key and does
        // not follow the order of the calls.
        log.setMeta("b", "x", "2");
        log.setMeta("a", "y", "1");
        log.makeReadyToOpenWriteFile(dir.path(), "L", false, false);
        ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(42)));
        // Without source meta the base name is empty, so the two hyphens meet: "L" + "-" + "" +
        // "-" + "42". The ending .make marks the working file; closeFile gives it the final name.
        EXPECT_EQ(log.getCurrentPath(), dir / "L--42.make");
        ASSERT_TRUE(log.closeFile(false));
        EXPECT_EQ(log.getFinishedPath(), dir / "L--42-00.data");
    }
    // With no record written there is no @DATA: line. The two empty lines are the ones that end a
    // finished file, and they are part of the digested text.
    const std::string digested = "@META:\na.y=1\nb.x=2\n\n\n";
    EXPECT_EQ(readFile(dir / "L--42-00.data"), digested + signatureLineOf(digested) + "\n");
    // The final file is the sole entry, so no working file is left behind after closing.
    EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{"L--42-00.data"});
}

TEST(DataLogFormat, GoldenFileWithRecords) {
    TempDirectory dir;
    {
        DataLog log;
        log.setLogType(0);
        log.setSourceMeta("application", "Moltrap");
        log.setSourceMeta("module", "license");
        log.setSourceMeta("datatype", "wibukey");
        log.setSourceMeta("time", "3918240000000");
        // The last column leaves its sum part empty, hence the two colons, and "*" makes it a key
        // column.
        log.parseColumns("time:time|host:string|count:int32:sum|serial:string::*");
        log.setRotationMode(DataLog::RotateByRecordTime);
        log.makeReadyToOpenWriteFile(dir.path(), "Zarvel", false, false);
        ASSERT_TRUE(log.setField(0, DateTime(3918240001234)));
        ASSERT_TRUE(log.setField(1, std::string("pc|1\\a")));
        ASSERT_TRUE(log.setField(2, 7));
        ASSERT_TRUE(log.setField(3, std::string("SN-1")));
        ASSERT_TRUE(log.write(true)) << "the first record opens the file";
        // Writing a record clears the cells. Setting just the count again therefore gives "-3|" as
        // the second line, with nothing of the first record's time, host or serial.
        ASSERT_TRUE(log.setField(2, -3));
        ASSERT_TRUE(log.write(true));
        ASSERT_TRUE(log.closeFile(false));
    }
    // Opened by the first record: named after that record's time.
    const std::string name = "Zarvel-Moltrap.license.wibukey-3918240001234-00.data";
    // The log.* lines come from setLogType(0). In the host text the separator becomes \_ and the
    // backslash is doubled, so pc|1\a is stored as pc\_1\\a and a separator in a line can be told
    // from one in a text.
    const std::string digested = "@META:\n"
                                 "log.type=zarvel\n"
                                 "log.version=2\n"
                                 "source.application=Moltrap\n"
                                 "source.datatype=wibukey\n"
                                 "source.module=license\n"
                                 "source.time=3918240000000\n"
                                 "\n"
                                 "@DATA:\n"
                                 "time:time|host:string|count:int32:sum|serial:string::*\n"
                                 "3918240001234|pc\\_1\\\\a|7|SN-1\n"
                                 "-3|\n"
                                 "\n"
                                 "\n";
    EXPECT_EQ(readFile(dir / name), digested + signatureLineOf(digested) + "\n");
}

TEST(DataLogFormat, RecordLines) {
    struct Case {
        const char* name;
        const char* time; // "" when not set
        const char* host; // null when not set
        int count;
        bool countSet;
        const char* line;
    };
    // Empty cells before the first value vanish together with their separators; after it, each
    // column keeps its separator even when empty. So host "h" and count 7 without a time give
    // "h|7", while time 5 and count 7 without a host give "5||7". A count set to 0 is a value and
    // prints "0".
    const Case cases[] = {
        {"all set", "5", "h", 7, true, "5|h|7"},
        {"empty text after a value keeps its place", "5", "", 7, true, "5||7"},
        {"text not set after a value", "5", nullptr, 7, true, "5||7"},
        {"leading values empty", "", "h", 7, true, "h|7"},
        {"only the last value", "", nullptr, -12, true, "-12"},
        {"nothing set", "", nullptr, 0, false, ""},
        {"empty value at the end keeps its place", "5", "h", 0, false, "5|h|"},
        {"separator and escape in a text", "1", "x|y\\z", 0, true, "1|x\\_y\\\\z|0"},
        {"a text without either", "1", "xy_", 0, true, "1|xy_|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLog log;
        log.setLogType(0);
        log.parseColumns("time:time|host:string|count:int32");
        // The time counts as unset when its string is empty, the host when its pointer is null.
        // That keeps an empty text that was set apart from a text never set; both must give the
        // same line.
        if (*c.time)
            log.setField(0, DateTime(std::stoull(c.time)));
        if (c.host)
            log.setField(1, std::string(c.host));
        if (c.countSet)
            log.setField(2, c.count);
        EXPECT_EQ(log.recordLine(), c.line);
    }
}

TEST(DataLogFormat, VersionOneCharacters) {
    DataLog log;
    log.setLogType(0, 1);
    // The literal is split because b is a hexadecimal digit: written in one piece, the escape \xA6
    // would take it in as well.
    log.parseColumns("a:string\xA6"
                     "b:string::*");
    EXPECT_EQ(log.columnLine(), "a:string\xA6"
                                "b:string::*");
    // Version 1 separates with \xA6 and escapes with \xAF. A separator inside a text turns into
    // \xAF followed by |, and an escape character is doubled. The | in the second text is an
    // ordinary character here and stays as it is.
    log.setField(0, std::string("x\xA6y"));
    log.setField(1, std::string("p\xAFq|r"));
    EXPECT_EQ(log.recordLine(), "x\xAF|y\xA6p\xAF\xAFq|r");
}

TEST(DataLogFormat, TextsSetAgainGiveTheLastOne) {
    DataLog log;
    log.setLogType(0);
    log.parseColumns("host:string|note:string|count:int32");
    const std::string longText(300, 'x');
    // The note goes from short to 300 characters, then to a text that needs escaping, and ends
    // empty. Nothing of the earlier texts may show, so the line is "h||3".
    for (const std::string& text : {std::string("a"), longText, std::string("b|c"), std::string()})
        log.setField(1, text);
    log.setField(0, longText);
    log.setField(0, std::string("h"));
    log.setField(2, 3);
    EXPECT_EQ(log.recordLine(), "h||3");
    log.setField(1, std::string("n\\"));
    EXPECT_EQ(log.recordLine(), "h|n\\\\|3");
    // Parsing columns again discards the old cells: the count of 3 set above is gone, and the line
    // ends with the separator of an empty count.
    log.parseColumns("host:string|count:int32");
    log.setField(0, longText);
    EXPECT_EQ(log.recordLine(), longText + "|") << "cells made anew";
}

TEST(DataLogFormat, SetFieldRefusals) {
    DataLog log;
    log.setLogType(0);
    log.parseColumns("time:time|host:string|count:int32|d:double");
    log.setField(1, std::string("kept"));
    EXPECT_FALSE(log.setField(1, 5)) << "int into a text column";
    EXPECT_FALSE(log.setField(1, DateTime(5)));
    EXPECT_FALSE(log.setTimeField(2, 5));
    EXPECT_FALSE(log.setField(0, std::string("x")));
    EXPECT_FALSE(log.setField(2, std::string("x")));
    EXPECT_FALSE(log.setField(3, 5)) << "no setter for doubles";
    EXPECT_FALSE(log.setField(4, std::string("x"))) << "beyond the schema";
    // The refused calls return false and leave the cells alone. The unset time is dropped at the
    // front, and the two separators belong to the empty count and d.
    EXPECT_EQ(log.recordLine(), "kept||");
    // A raw log refuses fields, yet switching the type there and back keeps both the columns and
    // the cell contents.
    log.setLogType(1);
    EXPECT_FALSE(log.setField(1, std::string("raw")));
    log.setLogType(0);
    EXPECT_EQ(log.recordLine(), "kept||") << "the cell is unchanged";
}

TEST(DataLogFormat, FileNameBase) {
    struct Case {
        const char* application;
        const char* module;
        const char* datatype;
        const char* base;
    };
    // A part equal to the one before it is left out, and a dot is added just when something
    // already stands in front. "W", "W", "W" thus shrinks to "W". For "A", "", "" the empty module
    // differs from "A" and adds its dot, then the equal datatype is skipped, which gives "A.".
    const Case cases[] = {
        {"A", "A", "B", "A.B"}, {"A", "M", "M", "A.M"}, {"W", "W", "W", "W"}, {"A", "M", "D", "A.M.D"},
        {"", "M", "D", "M.D"},  {"", "", "D", "D"},     {"", "", "", ""},     {"A", "", "", "A."},
    };
    for (const Case& c : cases) {
        DataLog log;
        log.setSourceMeta("application", c.application);
        log.setSourceMeta("module", c.module);
        log.setSourceMeta("datatype", c.datatype);
        EXPECT_EQ(log.fileNameBase(), c.base) << c.application << "," << c.module << "," << c.datatype;
    }
}

TEST(DataLogFormat, TimeDigitsOfWorkingNames) {
    const std::uint64_t twoPast = at(9, 2);
    const std::string hour = std::to_string(at(9, 0));
    struct Case {
        const char* name;
        std::uint64_t time;
        const char* interval; // null: no entry
        const char* period;
        bool recordTimeSet;
        int rotationMode;
        std::string digits;
    };
    // The time is floored to a multiple of the rotation period just when a shorter collection
    // interval is known: at(9, 2) becomes at(9, 0) with 300000 against 3600000. A record time set
    // in rotation mode 1 goes before the time passed in, and source.time stands in for a time of
    // 0.
    const Case cases[] = {
        {"interval shorter than the period floors to the hour", twoPast, "300000", "3600000", false, 1, hour},
        {"interval equal to the period", twoPast, "3600000", "3600000", false, 1, std::to_string(twoPast)},
        {"no interval entry", twoPast, nullptr, "3600000", false, 1, std::to_string(twoPast)},
        {"time 0 takes source.time", 0, nullptr, nullptr, false, 1, "123"},
        {"the record's time in rotation mode 1", twoPast, nullptr, nullptr, true, 1,
         std::to_string(at(10, 5))},
        {"not in rotation mode 0", twoPast, nullptr, nullptr, true, 0, std::to_string(twoPast)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLog log;
        log.setLogType(0);
        log.setSourceMeta("application", "A");
        log.setSourceMeta("module", "A");
        log.setSourceMeta("datatype", "B");
        log.setSourceMeta("time", "123");
        if (c.interval)
            log.setSourceMeta("collection-interval", c.interval);
        if (c.period)
            log.setSourceMeta("rotation-period", c.period);
        log.parseColumns("time:time|n:int32");
        log.setRotationMode(c.rotationMode);
        if (c.recordTimeSet)
            log.setField(0, DateTime(at(10, 5)));
        // Nothing is opened here. The call resolves the ".." and adds the trailing slash that
        // getSaveDir shows.
        log.makeReadyToOpenWriteFile("/data/x/../logs", "Zarvel", false, false);
        EXPECT_EQ(log.getSaveDir(), "/data/logs/");
        EXPECT_EQ(log.dataFileName(DateTime(c.time)), "Zarvel-A.B-" + c.digits);
    }
    DataLog bare;
    // Prefix and base are both empty and there is no source.time to fall back on, so the digits
    // are a plain 0.
    EXPECT_EQ(bare.dataFileName(DateTime(0)), "--0") << "no time at all";
}

TEST(DataLogFormat, FinalNamesTakeTheFirstFreeNumber) {
    struct Case {
        const char* name;
        std::vector<std::string> present;
        const char* final;
    };
    std::vector<std::string> hundred;
    // Numbers below 10 are padded to two digits, as in the final names. From 100 on the number
    // simply grows to three digits.
    for (int n = 0; n < 100; ++n)
        hundred.push_back("L-b-7-" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".data");
    // A number counts as taken when its name exists with .data, .send, .send.failsend or
    // .send.problem, so a file on its way to being sent still blocks its number. The search starts
    // at 00 and fills gaps: with just 01 present, 00 is used.
    const Case cases[] = {
        {"none present", {}, "L-b-7-00.data"},
        {"00 and 01 present", {"L-b-7-00.data", "L-b-7-01.data"}, "L-b-7-02.data"},
        {"00 to 99 present", hundred, "L-b-7-100.data"},
        {"01 present, 00 free", {"L-b-7-01.data"}, "L-b-7-00.data"},
        {"00 queued for sending", {"L-b-7-00.send"}, "L-b-7-01.data"},
        {"00 set aside by the sender", {"L-b-7-00.send.failsend", "L-b-7-01.send.problem"}, "L-b-7-02.data"},
        {"other endings do not count", {"L-b-7-00.csv", "L-b-7-00.data.x"}, "L-b-7-00.data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDirectory dir;
        for (const std::string& name : c.present)
            writeFile(dir / name, "earlier");
        DataLog log;
        // Three equal parts collapse to a single "b", which gives the stem L-b-7 that the names in
        // the table share.
        log.setSourceMeta("application", "b");
        log.setSourceMeta("module", "b");
        log.setSourceMeta("datatype", "b");
        log.makeReadyToOpenWriteFile(dir.path(), "L", false, false);
        ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(7)));
        ASSERT_TRUE(log.closeFile(false));
        EXPECT_EQ(log.getFinishedPath(), dir / c.final);
        for (const std::string& name : c.present)
            EXPECT_EQ(readFile(dir / name), "earlier") << "never replaced: " << name;
    }
}
