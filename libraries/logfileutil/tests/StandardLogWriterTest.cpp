#include "StandardLogWriter.h"
#include "ChildProcess.h"
#include "DataLog.h"
#include "DataLogBatch.h"
#include "FileContents.h"
#include "OutputTestSupport.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <sys/resource.h>
#include <utility>
#include <vector>

using Zarvel::StandardLogWriter;
using ZarvelTest::listDirectory;
using ZarvelTest::parsedCommandLine;
using ZarvelTest::TempDirectory;

namespace {

// 2024-03-04T11:00:00Z and minutes after it, as DateTime milliseconds text.
std::string at(int minute) {
    return std::to_string(1709550000000ULL + 86400000ULL * 25567 + minute * 60000ULL);
}

// The record lines of a finished data log: the lines after its column line, up to the
// empty line before the signature.
std::vector<std::string> recordLinesOf(const std::string& path) {
    std::istringstream text(ZarvelTest::readFile(path));
    std::vector<std::string> lines;
    std::string line;
    bool inData = false;
    bool columns = false;
    while (std::getline(text, line)) {
        if (!inData) {
            inData = line == "@DATA:";
            continue;
        }
        if (!columns) {
            columns = true;
            continue;
        }
        if (line.empty())
            break;
        lines.push_back(line);
    }
    return lines;
}

// The file up to its signature line, without the meta lines that come from the machine.
std::string withoutHostFacts(const std::string& path) {
    const std::string text = ZarvelTest::readFile(path);
    std::istringstream lines(text.substr(0, text.find("@SIGNATURE: ")));
    std::string kept;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("source.architecture=", 0) == 0 || line.rfind("source.domain=", 0) == 0 ||
            line.rfind("source.os=", 0) == 0)
            continue;
        kept += line + "\n";
    }
    return kept;
}

std::vector<std::string> finishedFiles(const std::string& directory) {
    std::vector<std::string> names;
    for (const std::string& name : listDirectory(directory))
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".data") == 0)
            names.push_back(name);
    return names;
}

class StandardLogWriterTest : public testing::Test {
protected:
    StandardLogWriterTest() : writer_("Moltrap", parsedCommandLine({"--trgdir", dir_.path()})) {
        writer_.setTargetDir("moltrap");
        writer_.setTargetAppName(" Moltrap ");
        writer_.setTargetModule("license");
        writer_.setTargetDataType("wibukey");
        writer_.setTargetInterval("300000");
    }

    TempDirectory dir_;
    StandardLogWriter writer_;
};

TEST_F(StandardLogWriterTest, WritesOneSignedDataLogPerBatch) {
    writer_.setColumns("time:time|name:string|a:int32|b:int32");
    StandardLogWriter::Headers headers{{"host", "h1"}, {"time", at(0)}};
    StandardLogWriter::Rows rows{{1, {at(2), "dev", "5", "x"}}, {0, {at(1), "a,b", "7", "8"}}};
    writer_.logWriter(headers, rows, true);
    EXPECT_TRUE(headers.empty());
    EXPECT_TRUE(rows.empty());

    const std::vector<std::string> files = finishedFiles(dir_.path());
    ASSERT_EQ(1u, files.size());
    // Lead "Zarvel", the base from application, module and data type, the source time
    // (already on the hour) and the first free number.
    EXPECT_EQ("Zarvel-Moltrap.license.wibukey-" + at(0) + "-00.data", files[0]);
    EXPECT_EQ(files, listDirectory(dir_.path())) << "no working file left";
    // Every byte before the signature but the host facts: log type 0, the source with an
    // hour's rotation and version 1, the header map as source meta, the columns, the
    // records in row order.
    EXPECT_EQ("@META:\n"
              "log.type=zarvel\n"
              "log.version=2\n"
              "source.application=Moltrap\n"
              "source.collection-interval=300000\n"
              "source.datatype=wibukey\n"
              "source.host=h1\n"
              "source.module=license\n"
              "source.rotation-period=3600000\n"
              "source.time=" +
                  at(0) +
                  "\n"
                  "source.timeformat=1900epoch\n"
                  "source.tz=+00:00\n"
                  "source.version=1\n"
                  "\n"
                  "@DATA:\n"
                  "time:time|name:string|a:int32|b:int32\n" +
                  at(1) + "|a,b|7|8\n" + at(2) + "|dev|5|0\n\n\n",
              withoutHostFacts(dir_ / files[0]));
    ZarvelCorelib::DataLog reader;
    ASSERT_TRUE(reader.openFileForReading(dir_ / files[0]));
    EXPECT_FALSE(reader.isSignatureInvalid());
    EXPECT_EQ("zarvel", reader.getMeta("log.type"));
    EXPECT_EQ("Moltrap", reader.getSourceMeta("application"));
    EXPECT_EQ("license", reader.getSourceMeta("module"));
    EXPECT_EQ("wibukey", reader.getSourceMeta("datatype"));
    EXPECT_EQ("300000", reader.getSourceMeta("collection-interval"));
    EXPECT_EQ("3600000", reader.getSourceMeta("rotation-period"));
    EXPECT_EQ("h1", reader.getSourceMeta("host"));
    EXPECT_EQ(at(0), reader.getSourceMeta("time"));
    // In row-number order; with numericTail the last two columns are numbers.
    const std::vector<std::string> records{at(1) + "|a,b|7|8", at(2) + "|dev|5|0"};
    EXPECT_EQ(records, recordLinesOf(dir_ / files[0]));
}

TEST_F(StandardLogWriterTest, ShortRowsAndTimesThatAreNoNumber) {
    writer_.setColumns("time:time|n:int32");
    StandardLogWriter::Headers headers{{"host", "h1"}};
    StandardLogWriter::Rows rows{{0, {at(3)}}};
    writer_.logWriter(headers, rows, true);
    std::vector<std::string> files = finishedFiles(dir_.path());
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ(std::vector<std::string>{at(3) + "|"}, recordLinesOf(dir_ / files[0]));

    headers = {{"other", "x"}};
    rows = {{0, {"not a number", "4"}}};
    writer_.logWriter(headers, rows, false);
    files = finishedFiles(dir_.path());
    ASSERT_EQ(2u, files.size()) << "each call finishes its own file";
    for (const std::string& name : files) {
        ZarvelCorelib::DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir_ / name));
        EXPECT_FALSE(reader.isSignatureInvalid());
        if (reader.getSourceMeta("other").empty()) {
            EXPECT_EQ("h1", reader.getSourceMeta("host"));
        } else {
            EXPECT_NE("h1", reader.getSourceMeta("host")) << "the second header map replaces the first";
            EXPECT_EQ(std::vector<std::string>{"0|"}, recordLinesOf(dir_ / name))
                << "time 0, and text refused by a number column";
        }
    }
}

// A batch's time is read as the times of its rows are, as a signed millisecond count; a
// data log's instants start at 0 and end at the largest signed count, and a count beyond
// either end is taken as that end. The rows, the file name and "source.time" hold the same
// instant, and the rows of one instant stay in one data log.
TEST(StandardLogWriterTimes, TimesAtAndBeyondTheEndsOfTheRange) {
    const std::uint64_t largest = 9223372036854775807ULL;
    const struct {
        const char* text;
        std::uint64_t milliseconds;
    } cases[] = {{"-5", 0},
                 {"-1", 0},
                 {"0", 0},
                 {"-9223372036854775808", 0},
                 {"-9223372036854775809", 0},
                 {"9223372036854775807", largest},
                 {"9223372036854775808", largest},
                 {"18446744073709551611", largest}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDirectory dir;
        StandardLogWriter writer("Moltrap", parsedCommandLine({"--trgdir", dir.path()}));
        writer.setTargetDir("moltrap");
        writer.setTargetAppName("Moltrap");
        writer.setTargetModule("license");
        writer.setTargetDataType("wibukey");
        writer.setTargetInterval("300000");
        writer.setColumns("time:time|box:string");
        StandardLogWriter::Headers headers{{"host", "h1"}, {"time", c.text}};
        StandardLogWriter::Rows rows{{0, {c.text, "a"}}, {1, {c.text, "b"}}, {2, {c.text, "c"}}};
        writer.logWriter(headers, rows, false);

        const std::string time = std::to_string(c.milliseconds);
        // The name's time is floored to the hour: the collection interval is shorter.
        const std::string hour = std::to_string(c.milliseconds - c.milliseconds % 3600000);
        const std::vector<std::string> files = finishedFiles(dir.path());
        ASSERT_EQ(files, std::vector<std::string>{"Zarvel-Moltrap.license.wibukey-" + hour + "-00.data"});
        ZarvelCorelib::DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir / files[0]));
        EXPECT_FALSE(reader.isSignatureInvalid());
        EXPECT_EQ(time, reader.getSourceMeta("time"));
        EXPECT_EQ((std::vector<std::string>{time + "|a", time + "|b", time + "|c"}),
                  recordLinesOf(dir / files[0]));
    }
}

// The data logs of one writer (one run) share what they found of their names: a batch per
// host, all of one time, probes about one number each and lists the directory once, and
// the names are numbered from 00 as ever.
TEST_F(StandardLogWriterTest, ManyHostsOfOneTimeCostTheSameEach) {
    writer_.setColumns("time:time|n:int32");
    const int hosts = 30;
    const ZarvelCorelib::DataLog::NameWork before = ZarvelCorelib::DataLog::nameWork();
    for (int host = 0; host < hosts; ++host) {
        StandardLogWriter::Headers headers{{"host", "h" + std::to_string(host)}, {"time", at(0)}};
        StandardLogWriter::Rows rows{{0, {at(1), "1"}}};
        writer_.logWriter(headers, rows, false);
    }
    const ZarvelCorelib::DataLog::NameWork after = ZarvelCorelib::DataLog::nameWork();
    std::vector<std::string> expected;
    for (int host = 0; host < hosts; ++host)
        expected.push_back("Zarvel-Moltrap.license.wibukey-" + at(0) + "-" + (host < 10 ? "0" : "") +
                           std::to_string(host) + ".data");
    EXPECT_EQ(expected, finishedFiles(dir_.path()));
    EXPECT_LT(after.numbersProbed - before.numbersProbed, 3u * hosts);
    EXPECT_EQ(after.directoriesListed - before.directoriesListed, 1u);
}

// Under a journal the data logs are held, made in memory: none is created until the writer
// writes them, and then the journal names all of them (a line each, no other name) before
// they are there, each under the held name it published with.
TEST_F(StandardLogWriterTest, HeldDataLogsAreNamedTogetherBeforeAnyIsCreated) {
    writer_.setColumns("time:time|n:int32");
    // Polled hourly: a data log's stem is its own time, not its hour.
    writer_.setTargetInterval("3600000");
    Zarvel::OutputJournal journal(dir_.path(), "moltrap", {"WibuKey", "wibukey.status"});
    writer_.setJournal(&journal);
    // Three hosts at times of their own, two at one time.
    const std::vector<std::pair<std::string, int>> logs = {
        {"a", 7}, {"b", 13}, {"c", 0}, {"d", 0}, {"e", 29}};
    for (const auto& log : logs) {
        StandardLogWriter::Headers headers{{"host", log.first}, {"time", at(log.second)}};
        StandardLogWriter::Rows rows{{0, {at(log.second + 1), "1"}}};
        writer_.logWriter(headers, rows, false);
    }
    EXPECT_TRUE(listDirectory(dir_.path()).empty()) << "made in memory";
    writer_.writeHeldDataLogs();
    const std::string stem = "Zarvel-Moltrap.license.wibukey-";
    const std::vector<std::string> held = {stem + at(0) + "-00.pending", stem + at(0) + "-01.pending",
                                           stem + at(13) + "-00.pending", stem + at(29) + "-00.pending",
                                           stem + at(7) + "-00.pending"};
    std::string lines = "zarvel-output-journal\t3\n";
    for (const std::string& name : {held[4], held[2], held[0], held[1], held[3]})
        lines += "datalog\t" + (dir_ / name) + "\n";
    EXPECT_EQ(ZarvelTest::readFile(dir_ / "moltrap.journal"), lines);
    std::vector<std::string> present = held;
    present.push_back("moltrap.journal");
    std::sort(present.begin(), present.end());
    EXPECT_EQ(listDirectory(dir_.path()), present);
    writer_.writeHeldDataLogs();
    EXPECT_EQ(ZarvelTest::readFile(dir_ / "moltrap.journal"), lines) << "nothing left to name";
    journal.commit(dir_.path() + "/", "", {}, Zarvel::SourceFileHandling::Leave);
    journal.publish();
    journal.finish();
    std::vector<std::string> published;
    for (const std::string& name : held) {
        published.push_back(name.substr(0, name.size() - 8) + ".data");
        ZarvelCorelib::DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir_ / published.back()));
        EXPECT_FALSE(reader.isSignatureInvalid()) << published.back();
    }
    std::sort(published.begin(), published.end());
    EXPECT_EQ(listDirectory(dir_.path()), published);
}

// A held data log that grows beyond a batch is not kept in memory whole: it is named
// together with the data logs held so far (one journal line each), which are written, and
// is then written on in its own file.
TEST_F(StandardLogWriterTest, AHeldDataLogLargerThanABatchIsNamedWithItAndWrittenToItsFile) {
    writer_.setColumns("time:time|name:string");
    Zarvel::OutputJournal journal(dir_.path(), "moltrap", {"WibuKey", "wibukey.status"});
    writer_.setJournal(&journal);
    StandardLogWriter::Headers small{{"host", "a"}, {"time", at(0)}};
    StandardLogWriter::Rows row{{0, {at(1), "x"}}};
    writer_.logWriter(small, row, false);
    StandardLogWriter::Headers large{{"host", "b"}, {"time", at(0)}};
    StandardLogWriter::Rows rows;
    const std::string value(100, 'x');
    for (int n = 0; static_cast<std::size_t>(n) * value.size() <= StandardLogWriter::heldBatchBytes; ++n)
        rows[n] = {at(2), value};
    writer_.logWriter(large, rows, false);
    const std::string stem = "Zarvel-Moltrap.license.wibukey-" + at(0);
    const std::vector<std::string> held = {stem + "-00.pending", stem + "-01.pending"};
    const std::string lines =
        "zarvel-output-journal\t3\ndatalog\t" + (dir_ / held[0]) + "\ndatalog\t" + (dir_ / held[1]) + "\n";
    EXPECT_EQ(ZarvelTest::readFile(dir_ / "moltrap.journal"), lines);
    EXPECT_EQ(listDirectory(dir_.path()), (std::vector<std::string>{held[0], held[1], "moltrap.journal"}));
    EXPECT_GT(ZarvelTest::readFile(dir_ / held[1]).size(), StandardLogWriter::heldBatchBytes);
    writer_.writeHeldDataLogs();
    EXPECT_EQ(ZarvelTest::readFile(dir_ / "moltrap.journal"), lines) << "nothing left to name";
    for (const std::string& name : held) {
        ZarvelCorelib::DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir_ / name));
        EXPECT_FALSE(reader.isSignatureInvalid()) << name;
    }
}

TEST_F(StandardLogWriterTest, EmptyBatchWritesNothing) {
    writer_.setColumns("time:time|n:int32");
    StandardLogWriter::Headers headers{{"host", "h1"}};
    StandardLogWriter::Rows rows;
    writer_.logWriter(headers, rows, false);
    EXPECT_EQ(1u, headers.size());
    StandardLogWriter::Headers none;
    rows = {{0, {at(0), "1"}}};
    writer_.logWriter(none, rows, false);
    EXPECT_EQ(1u, rows.size());
    EXPECT_TRUE(listDirectory(dir_.path()).empty());
}

// A data log that cannot be written whole (here: beyond the file-size limit, in a child
// process) is not a written batch: DataLogBatch answers false, so that the run fails, and
// no finished data log is left.
TEST_F(StandardLogWriterTest, ABatchThatCannotBeWrittenAnswersFalse) {
    const std::string result = ZarvelTest::inChildProcess([this] {
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit size = {2048, 2048};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            return std::string("cannot limit the file size");
        Zarvel::DataLogBatch batch("license", "wibukey", "time:time|name:string");
        batch.setHeader({{"host", "h1"}});
        for (int minute = 0; minute < 50; ++minute)
            batch.addRow({at(minute), std::string(60, 'x')}, "300000");
        ZarvelCorelib::Logger logger;
        return std::string(batch.write(writer_, "Moltrap", logger) ? "written" : "failed");
    });
    EXPECT_EQ("failed", result);
    EXPECT_TRUE(finishedFiles(dir_.path()).empty());
}

TEST(StandardLogWriterOptions, FormatAndSourceFileHandling) {
    EXPECT_EQ("zarvel", StandardLogWriter("A", parsedCommandLine({"--format", "zarvel"})).getFormat());
    try {
        StandardLogWriter("A", parsedCommandLine({})).getFormat();
        FAIL() << "nothing thrown";
    } catch (const StandardLogWriter::No_Format_Specified& error) {
        EXPECT_EQ(" No format specified in the command line.", error.getMessage(false));
    }
    const std::vector<std::pair<std::string, int>> codes{{"leave", 0}, {"delete", 1}, {"rename", 2}};
    for (const auto& code : codes) {
        StandardLogWriter writer("A", parsedCommandLine({"--srcfilehandling", code.first}));
        EXPECT_EQ(code.second, static_cast<int>(writer.getSourceFileHandling())) << code.first;
    }
    try {
        StandardLogWriter("A", parsedCommandLine({})).getSourceFileHandling();
        FAIL() << "nothing thrown";
    } catch (const StandardLogWriter::Invalid_Source_File_Handling& error) {
        EXPECT_EQ(" Invalid source file handling in the command line.", error.getMessage(false));
    }
}

TEST(StandardLogWriterOptions, TargetSettersRefuseEmptyValues) {
    StandardLogWriter writer("A", parsedCommandLine({}));
    EXPECT_THROW(writer.setTargetAppName(" \t "), StandardLogWriter::Target_VoidAppName);
    EXPECT_THROW(writer.setTargetModule(""), StandardLogWriter::Target_VoidModule);
    EXPECT_THROW(writer.setTargetDataType("\n"), StandardLogWriter::Target_VoidDataType);
    EXPECT_THROW(writer.setColumns(""), StandardLogWriter::Target_VoidColumns);
    for (const char* interval : {"0", "-5", ""})
        EXPECT_THROW(writer.setTargetInterval(interval), StandardLogWriter::Target_TooShortInterval)
            << interval;
    writer.setTargetInterval("1");
}

TEST(StandardLogWriterOptions, DefaultTargetIsTempInTheStartupLogDirectory) {
    TempDirectory logs;
    const ZarvelTest::ScopedSettingsStore store(logs.path());
    StandardLogWriter writer("A", parsedCommandLine({}));
    writer.setTargetDir("vennick");
    EXPECT_EQ(logs.path() + "/temp/vennick", writer.targetDir());

    TempDirectory target;
    StandardLogWriter given("A", parsedCommandLine({"--trgdir", target / "made"}));
    given.setTargetDir("vennick");
    EXPECT_EQ(target / "made/", given.targetDir());
    EXPECT_EQ(std::vector<std::string>{"made"}, listDirectory(target.path()));
    // A backslash separates like a slash: the directory made is the one named.
    StandardLogWriter slashed("A", parsedCommandLine({"--trgdir", target.path() + "\\back\\"}));
    slashed.setTargetDir("vennick");
    EXPECT_EQ(target / "back/", slashed.targetDir());
    const std::vector<std::string> made{"back", "made"};
    EXPECT_EQ(made, listDirectory(target.path()));
}

} // namespace
