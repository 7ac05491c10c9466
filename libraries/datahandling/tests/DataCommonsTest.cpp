// The meta block and the column schema of a data log.

#include "DataCommons.h"
#include "DataLog.h"
#include "DataLogTestSupport.h"
#include "FileContents.h"
#include "HostInfo.h"
#include "StringTools.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace ZarvelCorelib;
using namespace ZarvelTest;

TEST(DataCommons, LogTypeAndVersion) {
    DataCommons commons;
    EXPECT_EQ(commons.getLogType(), 2) << "an absent log.type is of another kind";
    // No version is given, so the object's current one is written, which is 2 in a fresh object.
    commons.setLogType(0);
    EXPECT_EQ(commons.getMeta("log.type"), "zarvel");
    EXPECT_EQ(commons.getMeta("log.version"), "2");
    EXPECT_EQ(commons.getLogType(), 0);
    commons.setLogType(1, 7);
    EXPECT_EQ(commons.getMeta("log.type"), "raw");
    EXPECT_EQ(commons.getMeta("log.version"), "7");
    EXPECT_EQ(commons.getLogType(), 1);
    // A code other than 0 and 1 is stored as "undef" and does not survive: 5 is written, 2 is read
    // back.
    commons.setLogType(5);
    EXPECT_EQ(commons.getMeta("log.type"), "undef");
    EXPECT_EQ(commons.getMeta("log.version"), "7") << "version 0 keeps the log version";
    EXPECT_EQ(commons.getLogType(), 2);
}

TEST(DataCommons, LogTypeFollowsTheEntryHoweverItIsSet) {
    DataCommons commons;
    // Group and name are joined with a dot, so this sets the same "log.type" entry as setLogType
    // does.
    commons.setMeta("log", "type", "raw");
    EXPECT_EQ(commons.getLogType(), 1);
    commons.setMeta("log", "type", "zarvel");
    EXPECT_EQ(commons.getLogType(), 0);
    commons.setMeta("log", "type", "zarvel ");
    EXPECT_EQ(commons.getLogType(), 2) << "the text is compared as it is";
    commons.setLogType(1);
    // The key "log.types" merely begins like "log.type" and must leave the raw type alone.
    commons.setMeta("log", "types", "zarvel");
    EXPECT_EQ(commons.getLogType(), 1);
}

// The log type is kept with the meta entries: a meta block read from a file replaces it.
TEST(DataCommons, LogTypeOfAFileReadWithoutOne) {
    TempDirectory dir;
    const std::string digested = "@META:\nsource.host=pc\n\n@DATA:\nx\n";
    writeFile(dir / "untyped.log", digested + signatureLineOf(digested) + "\n");
    DataLog reader;
    // Opening the file replaces this type with what its meta block says, here nothing. If the raw
    // type were kept, read() below would not refuse the file.
    reader.setLogType(DataLog::LogTypeRaw);
    ASSERT_TRUE(reader.openFileForReading(dir / "untyped.log"));
    EXPECT_EQ(reader.getLogType(), 2) << "a file without log.type is of another kind";
    EXPECT_THROW(reader.read(), DataLog::Read_TypeNotRaw);
}

// A reader used for one file after another keeps nothing of an earlier file's meta block,
// whatever the number and order of the keys, and a block cut short leaves what it gave.
TEST(DataCommons, MetaOfOneFileAfterAnother) {
    TempDirectory dir;
    const std::string first = "@META:\nlog.type=raw\nsource.host=the-long-name-of-the-first-host\n"
                              "source.rotation-period=60000\nz=1\n@DATA:\nx\n";
    // The keys are out of order and log.type comes twice; the later value, raw, has to win.
    const std::string second = "@META:\nz=2\nsource.host=pc\nlog.type=zarvel\nlog.type=raw\n@DATA:\nx\n";
    const std::string fewer = "@META:\nlog.type=raw\nz=3\n@DATA:\nx\n";
    // Without an @DATA: line the meta block runs on into the signature line, which then ends up
    // among the entries.
    const std::string cut = "@META:\nlog.type=raw\nsource.host=pc\n";
    const DataCommons::MetaMap firstMeta = {{"log.type", "raw"},
                                            {"source.host", "the-long-name-of-the-first-host"},
                                            {"source.rotation-period", "60000"},
                                            {"z", "1"}};
    const DataCommons::MetaMap secondMeta = {{"log.type", "raw"}, {"source.host", "pc"}, {"z", "2"}};
    const DataCommons::MetaMap fewerMeta = {{"log.type", "raw"}, {"z", "3"}};
    // The signature line reads as an empty line: an empty key.
    const DataCommons::MetaMap cutMeta = {{"", ""}, {"log.type", "raw"}, {"source.host", "pc"}};
    DataLog reader;
    // The first file has the most entries and the longest values. It is read again before each of
    // the smaller ones, so anything left over from it would show in their maps.
    for (const auto& [digested, meta] :
         {std::pair(first, firstMeta), std::pair(second, secondMeta), std::pair(first, firstMeta),
          std::pair(fewer, fewerMeta), std::pair(first, firstMeta), std::pair(cut, cutMeta)}) {
        writeFile(dir / "file.log", digested + signatureLineOf(digested) + "\n");
        if (digested == cut) {
            EXPECT_THROW(reader.openFileForReading(dir / "file.log"), DataLog::OpenReadFile_FailedToReadMeta);
        } else {
            ASSERT_TRUE(reader.openFileForReading(dir / "file.log"));
        }
        // These checks also run after the failed open: the entries read before the error must be
        // there, and none from the file before.
        EXPECT_EQ(reader.getMetaMap(), meta);
        EXPECT_EQ(reader.getLogType(), 1);
        // The period belongs to the current file alone: 60000 after the first file, back to 0 for
        // a file without the key.
        EXPECT_EQ(reader.getRotationPeriod().toMilliseconds(true),
                  meta.count("source.rotation-period") != 0 ? 60000 : 0);
        // The case whose open throws may have no file to close.
        if (reader.hasFile())
            reader.closeFile(false);
    }
}

TEST(DataCommons, VersionKeysSetTheVersionFields) {
    DataCommons commons;
    // The entry also sets the number behind getLogVersion, and that number picks the field
    // separator: version 1 uses the byte A6.
    commons.setMeta("log", "version", "1");
    EXPECT_EQ(commons.getLogVersion(), 1u);
    EXPECT_EQ(DataCommons::fieldSeparator(commons.getLogVersion()), '\xA6');
    // Reading stops at the first character that is not a digit, so "12abc" gives 12, and a text
    // without leading digits gives 0.
    commons.setSourceMeta("version", "12abc");
    EXPECT_EQ(commons.getSourceVersion(), 12u);
    commons.setSourceMeta("version", "x");
    EXPECT_EQ(commons.getSourceVersion(), 0u);
    // A version key of another group is a plain entry and leaves the log version as it was.
    commons.setMeta("other", "version", "9");
    EXPECT_EQ(commons.getLogVersion(), 1u);
    EXPECT_EQ(commons.getMeta("other", "version"), "9");
}

// A version text is read as StringTools::toUInt reads it, short digit runs as any other.
TEST(DataCommons, VersionTextsReadAsUnsignedNumbers) {
    DataCommons commons;
    // Nine digits fit into 32 bits whatever they are, while ten may not: 4294967295 is the largest
    // value that fits and 4294967296 is one too many. The rest try empty text, leading zeros,
    // signs, spaces and letters.
    for (const char* text : {"", "0", "7", "007", "123456789", "999999999", "1234567890", "4294967295",
                             "4294967296", "99999999999999999999", " 5", "+3", "-1", "12a", "1 ", "a1"}) {
        SCOPED_TRACE(text);
        commons.setMeta("log", "version", text);
        commons.setSourceMeta("version", text);
        // The expected value comes from toUInt itself, so this pins the agreement of the two and
        // not a particular number for overflow or signs.
        EXPECT_EQ(commons.getLogVersion(), StringTools::toUInt(text));
        EXPECT_EQ(commons.getSourceVersion(), StringTools::toUInt(text));
    }
}

TEST(DataCommons, SetSourceTakesHostFactsZoneAndClock) {
    DataCommons commons;
    // The clock is read before and after the call, so the recorded time can be checked without
    // knowing it exactly.
    const std::uint64_t before = DateTime::now().getMilliseconds();
    // The second span is one month and one hour: 2629746000 + 3600000 = 2633346000 ms. That is
    // more than a signed 32-bit number holds, so the period must be kept in a wider type.
    commons.setSource("Moltrap", "license", "wibukey", TimeSpan(300000), TimeSpan(0, 1, 0, 1, 0, 0, 0), 3);
    const std::uint64_t after = DateTime::now().getMilliseconds();
    EXPECT_EQ(commons.getSourceMeta("application"), "Moltrap");
    EXPECT_EQ(commons.getSourceMeta("module"), "license");
    EXPECT_EQ(commons.getSourceMeta("datatype"), "wibukey");
    EXPECT_EQ(commons.getSourceMeta("host"), HostInfo::getHostName());
    EXPECT_EQ(commons.getSourceMeta("domain"), HostInfo::getDomain());
    EXPECT_EQ(commons.getSourceMeta("architecture"), HostInfo::getArch());
    EXPECT_EQ(commons.getSourceMeta("os"), HostInfo::getOs());
    EXPECT_EQ(commons.getSourceMeta("tz"), "+00:00");
    EXPECT_EQ(commons.getSourceMeta("timeformat"), "1900epoch");
    const std::uint64_t time = std::stoull(commons.getSourceMeta("time"));
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    EXPECT_EQ(commons.getSourceMeta("collection-interval"), "300000");
    // One month counts 2629746000 ms, one hour 3600000 ms.
    EXPECT_EQ(commons.getSourceMeta("rotation-period"), "2633346000");
    EXPECT_EQ(commons.getSourceMeta("version"), "3");
    EXPECT_EQ(commons.getSourceVersion(), 3u);
    // The 13 entries are the source entries checked above; setSource adds no log.type or
    // log.version.
    EXPECT_EQ(commons.getMetaMap().size(), 13u);
    EXPECT_EQ(commons.getCollectionInterval().toMilliseconds(true), 300000);
    EXPECT_EQ(commons.getRotationPeriod().toMilliseconds(true), 2633346000);
    // The getters turn the stored texts back into typed values, so writing and reading have to
    // agree on the format.
    EXPECT_EQ(commons.getSourceTime().getMilliseconds(), time);
    EXPECT_EQ(commons.getTimeZone().toString(), "+00:00");
    commons.setSourceMeta("host", "later");
    EXPECT_EQ(commons.getSourceMeta("host"), "later") << "a later entry replaces one of the same key";
}

TEST(DataCommons, GettersOfAbsentEntries) {
    DataCommons commons;
    EXPECT_EQ(commons.getMeta("source.nothing"), "");
    EXPECT_FALSE(commons.hasMeta("source", "nothing"));
    EXPECT_TRUE(commons.getMetaMap().empty()) << "a getter adds no entry";
    EXPECT_EQ(commons.getRotationPeriod().toMilliseconds(true), 0);
    EXPECT_EQ(commons.getCollectionInterval().toMilliseconds(true), 0);
    EXPECT_EQ(commons.getSourceTime().getMilliseconds(), 0u);
    // A text that is no number reads as 0, the same as a missing entry. A caller who must tell the
    // two apart has to ask hasMeta.
    commons.setSourceMeta("rotation-period", "soon");
    EXPECT_EQ(commons.getRotationPeriod().toMilliseconds(true), 0);
    EXPECT_EQ(commons.columnIndex("x"), -1);
}

TEST(DataCommons, NameTables) {
    const char* const types[] = {"string", "double", "int32", "uint32", "int64", "uint64", "time"};
    // The code of a type is its place in the list, so the order of the names is part of what is
    // tested. 7, one past the end, stands for an unknown name and has no name of its own.
    for (int code = 0; code < 7; ++code) {
        EXPECT_EQ(DataCommons::columnTypeFromName(types[code]), code);
        EXPECT_EQ(DataCommons::columnTypeName(code), types[code]);
    }
    EXPECT_EQ(DataCommons::columnTypeFromName("text"), 7);
    EXPECT_EQ(DataCommons::columnTypeFromName("String"), 7);
    EXPECT_EQ(DataCommons::columnTypeName(7), "undef");
    EXPECT_EQ(DataCommons::columnTypeName(-1), "undef");
    const char* const sums[] = {"none", "sum", "max", "min", "avg"};
    for (int code = 0; code < 5; ++code) {
        EXPECT_EQ(DataCommons::sumTypeFromName(sums[code]), code);
        EXPECT_EQ(DataCommons::sumTypeName(code), sums[code]);
    }
    // An empty sum name counts as "none", which lets a column entry leave that part blank. An
    // unknown name gives 5, again one past the end.
    EXPECT_EQ(DataCommons::sumTypeFromName(""), 0);
    EXPECT_EQ(DataCommons::sumTypeFromName("total"), 5);
    EXPECT_EQ(DataCommons::sumTypeName(5), "undef");
    EXPECT_EQ(DataCommons::fieldSeparator(1), '\xA6');
    EXPECT_EQ(DataCommons::escapeChar(1), '\xAF');
    EXPECT_EQ(DataCommons::escapeSubstitute(1), '|');
    // Version 1 is the exception; 0 and the later versions tried here share one set of characters.
    for (std::uint32_t version : {0u, 2u, 3u}) {
        EXPECT_EQ(DataCommons::fieldSeparator(version), '|');
        EXPECT_EQ(DataCommons::escapeChar(version), '\\');
        EXPECT_EQ(DataCommons::escapeSubstitute(version), '_');
    }
}

TEST(DataCommons, ColumnEntries) {
    struct Case {
        const char* spec;
        const char* error; // class name of the error, or null
        Column column;
        bool key;
    };
    // A column is name, type code and sum code, so {"n", 2, 1} is an int32 that is summed. A key
    // column has "*" as its fourth part; other text there and any further parts are ignored. The
    // name may be empty, but "x:" fails because a separator at the end adds no part, which leaves
    // just one.
    const Case cases[] = {
        {"time:time", nullptr, {"time", 6, 0}, false},
        {"n:int32:sum", nullptr, {"n", 2, 1}, false},
        {"serial:string::*", nullptr, {"serial", 0, 0}, true},
        {"n:int32:sum:*", nullptr, {"n", 2, 1}, true},
        {"n:int32::*", nullptr, {"n", 2, 0}, true},
        {"n:int32:none", nullptr, {"n", 2, 0}, false},
        {"n:int32:", nullptr, {"n", 2, 0}, false},
        {"n:int32:max:x:y", nullptr, {"n", 2, 2}, false},
        {":uint64", nullptr, {"", 5, 0}, false},
        {"time", "ParseColumns_BadString", {}, false},
        {"x:", "ParseColumns_BadString", {}, false},
        {"", "ParseColumns_BadString", {}, false},
        {"x:text", "ParseColumns_InvalidType", {}, false},
        {"x:int32:total", "ParseColumns_InvalidSum", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        // Starts with the opposite of the expected value, so the check fails if parseColumnSpec
        // leaves the flag untouched.
        bool isKey = !c.key;
        try {
            Column column = DataCommons::parseColumnSpec(c.spec, isKey);
            // Reaching this line means nothing was thrown, so a case that names an error fails
            // here.
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(isKey, c.key);
            // Round trip: the entry written from the column must parse to an equal column.
            EXPECT_EQ(DataCommons::parseColumnSpec(DataCommons::columnEntry(column, isKey), isKey), column);
        } catch (const Exception& error) {
            // Ends the test on an unexpected error, because the comparison below needs a class
            // name that is not null.
            ASSERT_NE(c.error, nullptr) << error.getMessage(true);
            EXPECT_EQ(error.getClassName(), c.error);
        }
    }
    // The key mark has to be the fourth part, so a sum of "none" is kept as an empty part before
    // it. Without a key mark that part is left out, as in the last example.
    EXPECT_EQ(DataCommons::columnEntry({"serial", 0, 0}, true), "serial:string::*");
    EXPECT_EQ(DataCommons::columnEntry({"count", 2, 1}, true), "count:int32:sum:*");
    EXPECT_EQ(DataCommons::columnEntry({"count", 2, 1}, false), "count:int32:sum");
    EXPECT_EQ(DataCommons::columnEntry({"host", 0, 0}, false), "host:string");
}

TEST(DataCommons, ColumnLists) {
    DataCommons commons;
    commons.setLogType(0);
    EXPECT_TRUE(commons.parseColumns("time:time|host:string|"));
    ASSERT_EQ(commons.getColumns().size(), 2u) << "a separator at the end adds no part";
    EXPECT_EQ(commons.columnIndex("host"), 1);

    EXPECT_TRUE(commons.parseColumns("x:int32|serial:string::*|x:string"));
    EXPECT_EQ(commons.getColumns().size(), 3u);
    EXPECT_EQ(commons.columnIndex("x"), 2) << "a later column of the same name takes the name over";
    EXPECT_EQ(commons.getKeyColumns(), (std::set<std::int32_t>{1}));

    EXPECT_TRUE(commons.parseColumns("a:int32|b:time"));
    EXPECT_TRUE(commons.getKeyColumns().empty()) << "only the new list's key columns remain";

    // An empty list is valid and clears the schema.
    EXPECT_TRUE(commons.parseColumns(""));
    EXPECT_TRUE(commons.getColumns().empty());

    try {
        // An empty entry in the middle counts as a part and is refused, unlike the separator at
        // the end above.
        commons.parseColumns("time:time||host:string");
        FAIL() << "an empty column entry is a bad string";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getClassName(), "ParseColumns_BadString");
        // The typeid of a reference gives the object's real type. A handler for the specific error
        // class would not catch this one, so callers have to go by getClassName.
        EXPECT_EQ(typeid(error), typeid(Exception)) << "passed on as the base class";
    }
    // The old schema is gone and "time" was added before the bad entry: an error in the list does
    // not bring the earlier columns back.
    EXPECT_EQ(commons.getColumns().size(), 1u) << "the columns before the error remain";

    commons.setMeta("log", "version", "1");
    // The literal is split because a hex escape takes in as many hex digits as follow, and the "b"
    // of the next name is one.
    EXPECT_TRUE(commons.parseColumns("a:int32\xA6"
                                     "b:time"));
    EXPECT_EQ(commons.getColumns().size(), 2u);
}

TEST(DataCommons, SchemaNeedsARecordLog) {
    DataCommons commons;
    commons.setLogType(0);
    commons.parseColumns("a:int32");
    commons.setLogType(1);
    // The log type is checked before the old schema is cleared, so here, unlike after a bad entry,
    // the columns stay as they were.
    EXPECT_THROW(commons.parseColumns("b:int32|c:int32"), DataCommons::ParseColumns_BadLogType);
    EXPECT_THROW(commons.copyColumns({{"b", 2, 0}}, {}), DataCommons::CopyColumns_BadLogType);
    ASSERT_EQ(commons.getColumns().size(), 1u) << "schema unchanged";
    EXPECT_EQ(commons.getColumns()[0].name, "a");

    commons.setLogType(0);
    // The second argument holds positions in the new list, so {1} makes "c" the key column. The
    // name "b" comes twice and leads to the later position, 2.
    EXPECT_TRUE(commons.copyColumns({{"b", 2, 0}, {"c", 0, 1}, {"b", 6, 0}}, {1}));
    EXPECT_EQ(commons.getColumns().size(), 3u);
    EXPECT_EQ(commons.columnIndex("b"), 2);
    // The lookup by name is rebuilt along with the columns; a leftover "a" would point at a column
    // of the new list.
    EXPECT_EQ(commons.columnIndex("a"), -1);
    EXPECT_EQ(commons.getKeyColumns(), (std::set<std::int32_t>{1}));
}
