#include "CSVWriter.h"
#include "FileContents.h"
#include "FileError.h"
#include "FileSteps.h"
#include "OutputTestSupport.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using Zarvel::CSVWriter;
using ZarvelCorelib::DateTimeDetails;
using ZarvelTest::listDirectory;
using ZarvelTest::parsedCommandLine;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

DateTimeDetails month(int year, int month) {
    return DateTimeDetails(year, month, 15, 12, 0, 0, 0, false);
}

// The steps of an application over a writer: rows are collected, and written and the file
// changed whenever the writer names a new file.
class RowSteps {
public:
    explicit RowSteps(CSVWriter& writer) : writer_(writer) {}

    // One row; true when the writer named a new file for it.
    bool row(const std::string& device, const DateTimeDetails& when, const std::string& line) {
        const bool changes = writer_.setCSVFileName(device, when);
        if (changes) {
            writer_.writeLines(pending_);
            if (open_)
                writer_.closeCSV();
            writer_.createCSV("time,value");
            open_ = true;
        }
        pending_.push_back(line);
        return changes;
    }
    void finish() {
        writer_.writeLines(pending_);
        writer_.closeCSV();
        open_ = false;
    }

private:
    CSVWriter& writer_;
    std::list<std::string> pending_;
    bool open_ = false;
};

// A writer on the temporary directory given as "trgdir".
class CSVWriterTest : public testing::Test {
protected:
    CSVWriterTest() : writer_("Test", parsedCommandLine({"--trgdir", dir_.path()})), steps_(writer_) {
        writer_.getTargetDir("test");
    }

    void row(const std::string& device, const DateTimeDetails& when, const std::string& line) {
        steps_.row(device, when, line);
    }
    void finish() { steps_.finish(); }

    TempDirectory dir_;
    CSVWriter writer_;
    RowSteps steps_;
};

TEST_F(CSVWriterTest, OneFilePerDeviceAndMonthAppendedAcrossRuns) {
    EXPECT_EQ(dir_.path() + "/", writer_.targetDir());
    row("WibuKey", month(2024, 1), "1,a");
    row("WibuKey", month(2024, 1), "2,b");
    row("WibuKey", month(2024, 2), "3,c");
    row("Other", month(2024, 2), "4,d");
    finish();
    const std::vector<std::string> names{"Other-2-2024.csv", "WibuKey-1-2024.csv", "WibuKey-2-2024.csv"};
    EXPECT_EQ(names, listDirectory(dir_.path()));
    EXPECT_EQ("time,value\n1,a\n2,b\n", readFile(dir_ / "WibuKey-1-2024.csv"));
    EXPECT_EQ("time,value\n3,c\n", readFile(dir_ / "WibuKey-2-2024.csv"));
    EXPECT_EQ("time,value\n4,d\n", readFile(dir_ / "Other-2-2024.csv"));

    // A later run appends without a second header.
    CSVWriter later("Test", parsedCommandLine({"--trgdir", dir_.path()}));
    later.getTargetDir("test");
    EXPECT_TRUE(later.setCSVFileName("WibuKey", month(2024, 1)));
    later.createCSV("time,value");
    std::list<std::string> lines{"5,e", "6,\"quoted, as composed\""};
    later.writeLines(lines);
    EXPECT_TRUE(lines.empty());
    later.closeCSV();
    EXPECT_EQ("time,value\n1,a\n2,b\n5,e\n6,\"quoted, as composed\"\n",
              readFile(dir_ / "WibuKey-1-2024.csv"));
}

// Whether a file exists is looked up once a run (not once a row): after that it is what the
// run itself made, so that a file removed behind the run's back is not looked at again.
TEST_F(CSVWriterTest, SameFileAnswersFalseWhileItExistsLookedUpOnceARun) {
    EXPECT_TRUE(writer_.setCSVFileName("Dev", month(2023, 12)));
    writer_.createCSV("h");
    writer_.closeCSV();
    // The directory from "trgdir" ends in a separator: the name holds only one, so the
    // same file is recognised on every later call.
    EXPECT_FALSE(writer_.setCSVFileName("Dev", month(2023, 12)));
    EXPECT_FALSE(writer_.setCSVFileName("Dev", month(2023, 12)));
    ASSERT_EQ(0, unlink((dir_ / "Dev-12-2023.csv").c_str()));
    EXPECT_FALSE(writer_.setCSVFileName("Dev", month(2023, 12))) << "made by the run: not looked up again";
    // A file that was there before the run: another file than the one before, then the
    // same one, which exists.
    writeFile(dir_ / "Dev-1-2024.csv", "h\nrow\n");
    EXPECT_TRUE(writer_.setCSVFileName("Dev", month(2024, 1)));
    EXPECT_FALSE(writer_.setCSVFileName("Dev", month(2024, 1)));
    // A missing one stays missing until the run makes it.
    EXPECT_TRUE(writer_.setCSVFileName("Other", month(2023, 12)));
    EXPECT_TRUE(writer_.setCSVFileName("Other", month(2023, 12)));
    writeFile(dir_ / "Other-12-2023.csv", "h\n");
    EXPECT_TRUE(writer_.setCSVFileName("Other", month(2023, 12))) << "looked up once a run";
    writer_.createCSV("h");
    writer_.closeCSV();
    EXPECT_FALSE(writer_.setCSVFileName("Other", month(2023, 12)));
    // Back to the first file: another file than the one before, then the same one.
    EXPECT_TRUE(writer_.setCSVFileName("Dev", month(2023, 12)));
    EXPECT_FALSE(writer_.setCSVFileName("Dev", month(2023, 12)));
}

// A "trgdir" written in another form than the plain path: the suffix after a temporary
// directory, and the directory (below it) where the CSV file must land.
struct TargetFormCase {
    const char* name;
    std::string suffix;
    std::string directory;
};

void PrintTo(const TargetFormCase& row, std::ostream* out) {
    *out << row.name;
}

class CSVTargetForm : public testing::TestWithParam<TargetFormCase> {};

TEST_P(CSVTargetForm, EveryRowOfOneMonthGoesToOneFile) {
    TempDirectory root;
    CSVWriter writer("Test", parsedCommandLine({"--trgdir", root.path() + GetParam().suffix}));
    writer.getTargetDir("test");
    RowSteps steps(writer);
    std::string answers;
    for (const char* line : {"1,a", "2,b", "3,c", "4,d"})
        answers += steps.row("WibuKey", month(2024, 3), line) ? 'T' : 'F';
    steps.finish();
    writer.readStatusFile("wibukey.status");
    writer.createStatusFile("key");
    EXPECT_EQ("TFFF", answers) << "the same file is never taken for a new one";
    EXPECT_EQ(std::vector<std::string>{GetParam().directory}, listDirectory(root.path()));
    const std::vector<std::string> files{"WibuKey-3-2024.csv", "wibukey.status"};
    EXPECT_EQ(files, listDirectory(root / GetParam().directory));
    EXPECT_EQ("time,value\n1,a\n2,b\n3,c\n4,d\n",
              readFile(root / GetParam().directory + "/WibuKey-3-2024.csv"));
    EXPECT_EQ("key\n", readFile(root / GetParam().directory + "/wibukey.status"));
}

INSTANTIATE_TEST_SUITE_P(Rows, CSVTargetForm,
                         testing::Values(TargetFormCase{"Plain", "/out", "out"},
                                         TargetFormCase{"DotComponent", "/./out", "out"},
                                         TargetFormCase{"DoubledSeparator", "//out/", "out"},
                                         TargetFormCase{"BackslashSeparator", "\\out\\", "out"}),
                         [](const testing::TestParamInfo<TargetFormCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CSVWriterTest, EmptyListWritesNothing) {
    std::list<std::string> none;
    writer_.writeLines(none);
    EXPECT_TRUE(listDirectory(dir_.path()).empty());
    std::list<std::string> lines{"x"};
    EXPECT_THROW(writer_.writeLines(lines), CSVWriter::CSV_FailedToWriteCSVFile) << "no CSV file made";
    EXPECT_EQ(1u, lines.size());
}

TEST_F(CSVWriterTest, StatusFileIsReadOnceAndWrittenWhole) {
    EXPECT_EQ("", writer_.readStatusFile("wibukey.status"));
    EXPECT_TRUE(listDirectory(dir_.path()).empty());
    writer_.createStatusFile("host-key");
    EXPECT_EQ("host-key\n", readFile(dir_ / "wibukey.status"));
    EXPECT_EQ(std::vector<std::string>{"wibukey.status"}, listDirectory(dir_.path()));

    writeFile(dir_ / "wibukey.status", "first\nsecond\n");
    EXPECT_EQ("first", writer_.readStatusFile("wibukey.status"));
    EXPECT_TRUE(listDirectory(dir_.path()).empty());
    writer_.createStatusFile("next");
    EXPECT_EQ("next\n", readFile(dir_ / "wibukey.status"));
}

TEST_F(CSVWriterTest, StatusFileWithoutRead) {
    EXPECT_THROW(writer_.createStatusFile("x"), CSVWriter::CSV_FailedToOpenStatusFile);
}

TEST_F(CSVWriterTest, LinksAreNeverWrittenThrough) {
    TempDirectory elsewhere;
    const std::string victim = elsewhere / "victim";
    writeFile(victim, "keep\n");
    ASSERT_EQ(0, symlink(victim.c_str(), (dir_ / "Dev-1-2024.csv").c_str()));
    ASSERT_TRUE(writer_.setCSVFileName("Dev", month(2024, 1)));
    try {
        writer_.createCSV("h");
        FAIL() << "nothing thrown";
    } catch (const CSVWriter::CSV_FailedToOpenAppendCSVFile& error) {
        // The file, its directory, and why.
        EXPECT_EQ(" Could not append csv file \"Dev-1-2024.csv\" in \"" + writer_.targetDir() +
                      "\": it is a symbolic link, which is never written through",
                  error.getMessage(false));
    }

    ASSERT_EQ(0, mkfifo((dir_ / "pipe.status").c_str(), 0600));
    EXPECT_THROW(writer_.readStatusFile("pipe.status"), CSVWriter::CSV_FailedToOpenStatusFile)
        << "refused without waiting for a writer";
    ASSERT_EQ(0, symlink(victim.c_str(), (dir_ / "s.status").c_str()));
    EXPECT_THROW(writer_.readStatusFile("s.status"), CSVWriter::CSV_FailedToOpenStatusFile);
    writer_.createStatusFile("state");
    EXPECT_EQ("keep\n", readFile(victim));
    EXPECT_EQ("state\n", readFile(dir_ / "s.status"));
    struct stat info;
    ASSERT_EQ(0, lstat((dir_ / "s.status").c_str(), &info));
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

// A failed open of the CSV file names the file and gives the system's reason.
TEST_F(CSVWriterTest, FailedOpenNamesTheFileAndWhy) {
    ASSERT_TRUE(writer_.setCSVFileName("Dev", month(2024, 2)));
    setenv("ZARVEL_TEST_FAIL_AT_STEP", "1:EIO", 1);
    ZarvelPlatform::restartFileSteps();
    std::string message;
    try {
        writer_.createCSV("h");
    } catch (const CSVWriter::CSV_FailedToOpenOutCSVFile& error) {
        message = error.getMessage(false);
    }
    unsetenv("ZARVEL_TEST_FAIL_AT_STEP");
    ZarvelPlatform::restartFileSteps();
    EXPECT_EQ(" Could not open csv file \"Dev-2-2024.csv\" in \"" + writer_.targetDir() +
                  "\": " + ZarvelPlatform::errorText(EIO),
              message);
    EXPECT_TRUE(listDirectory(dir_.path()).empty());
}

struct FieldCase {
    std::string value;
    std::string field;
};

class CSVField : public testing::TestWithParam<FieldCase> {};

TEST_P(CSVField, QuotesOnlyWhatWouldBreakTheColumns) {
    EXPECT_EQ(GetParam().field, CSVWriter::field(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(Rows, CSVField,
                         testing::Values(FieldCase{"plain value", "plain value"}, FieldCase{"", ""},
                                         FieldCase{" spaced ; semicolon ", " spaced ; semicolon "},
                                         FieldCase{"a,b", "\"a,b\""},
                                         FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                         FieldCase{"two\nlines", "\"two\nlines\""},
                                         FieldCase{"cr\r", "\"cr\r\""}));

// Every byte, alone and amid plain text: quoted exactly for comma, quote, line feed and
// carriage return.
TEST(CSVFieldBytes, OnlyFourBytesNeedQuotes) {
    for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        const bool special = byte == ',' || byte == '"' || byte == '\n' || byte == '\r';
        const std::string inner = byte == '"' ? "\"\"" : std::string(1, byte);
        for (const std::string& lead : {std::string(), std::string("text ")}) {
            const std::string value = lead + byte + "!";
            const std::string expected = special ? "\"" + lead + inner + "!\"" : value;
            EXPECT_EQ(expected, CSVWriter::field(value)) << "byte " << code;
        }
    }
}

TEST(CSVWriterTarget, DefaultIsTempInTheStartupLogDirectory) {
    TempDirectory logs;
    {
        const ZarvelTest::ScopedSettingsStore empty;
        CSVWriter unset("Test", parsedCommandLine({}));
        unset.getTargetDir("moltrap");
        EXPECT_EQ("", unset.targetDir()) << "no registry value: the directory stays";
    }
    const ZarvelTest::ScopedSettingsStore store(logs.path() + "/./start/");
    CSVWriter writer("Test", parsedCommandLine({}));
    writer.getTargetDir("moltrap");
    EXPECT_EQ(logs.path() + "/start/temp/moltrap", writer.targetDir());
    EXPECT_TRUE(listDirectory(logs.path()).empty()) << "not created here";
}

} // namespace
