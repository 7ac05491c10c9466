// The errors of data logs as callers see them: the class of each error, the classes it
// wraps and the shown message of the innermost one, with its placeholder values.

#include "DataLogTestSupport.h"
#include "FileContents.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZarvelCorelib;
using namespace ZarvelTest;

namespace {

// "Class/Nested/..." and the shown message of the innermost error; "" when none is thrown.
std::string describe(const std::function<void()>& action) {
    // Just errors derived from Exception are turned into text; anything else leaves the helper and
    // fails the test that called it.
    try {
        action();
    } catch (const Exception& error) {
        // The colon is added without a space because the messages bring their own leading space.
        // For a nested error the chain lists the outer class first, while the message is the
        // innermost one: "Write_FileError/WriteLine_NoFile:" is followed by the text of
        // WriteLine_NoFile.
        return chainOf(error) + ":" + innermostOf(error).getMessage(false);
    }
    return "";
}

// A record log prepared for writing into dir, with the columns time and n.
void prepareRecords(DataLog& log, const std::string& dir) {
    // The last argument becomes the source time. Opening with DateTime(0) therefore names the file
    // after at(9, 0), which is what the expected working path in WriteErrors relies on.
    setUpRecordLog(log, "time:time|n:int32", 300000, 3600000, at(9, 0));
    log.makeReadyToOpenWriteFile(dir, "L", false, false);
}

// A raw log prepared for writing into dir.
void prepareRaw(DataLog& log, const std::string& dir) {
    // Module and datatype stay unset, so the base is "A." with its trailing dot, and a file opened
    // at time 7 is called L-A.-7.make.
    log.setLogType(DataLog::LogTypeRaw);
    log.setSourceMeta("application", "A");
    log.makeReadyToOpenWriteFile(dir, "L", false, false);
}

} // namespace

TEST(DataLogMessages, SchemaErrors) {
    struct Case {
        const char* name;
        std::function<void(DataCommons&)> action;
        std::string expected;
    };
    // Parsing and copying columns share this text. It starts with the space that describe does not
    // add.
    const std::string badLogType =
        " The meta key \"log.type\" must be set to \"zarvel\" before column parsing";
    // The comma operator runs its left side first, so the type is set before the columns are
    // touched. A bad definition is reported by the failing part alone: "a:int32|time" names
    // "time", since the first part is well formed. Copying into a raw log is refused even when
    // there are no columns to copy.
    const Case cases[] = {
        {"columns of a raw log", [](DataCommons& c) { c.setLogType(1), c.parseColumns("a:int32"); },
         "ParseColumns_BadLogType:" + badLogType},
        {"copied columns of a raw log", [](DataCommons& c) { c.setLogType(1), c.copyColumns({}, {}); },
         "CopyColumns_BadLogType:" + badLogType},
        {"one part", [](DataCommons& c) { c.setLogType(0), c.parseColumns("a:int32|time"); },
         "ParseColumns_BadString: Invalid columns definition string: \"time\""},
        {"unknown type", [](DataCommons& c) { c.setLogType(0), c.parseColumns("x:text"); },
         "ParseColumns_InvalidType: Invalid column type \"text\""},
        {"unknown sum", [](DataCommons& c) { c.setLogType(0), c.parseColumns("x:int32:total"); },
         "ParseColumns_InvalidSum: Invalid sum type \"total\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps the log type set by one action out of the next.
        DataCommons commons;
        EXPECT_EQ(describe([&] { c.action(commons); }), c.expected);
    }
}

TEST(DataLogMessages, WriteErrors) {
    TempDirectory dir;
    // An ordinary file where a parent directory is needed: nothing can be created below it, so
    // asking for the save directory has to fail.
    writeFile(dir / "file", "x");
    // App, mod and kind are the source parts that setUpRecordLog enters. The time passed to the
    // open is 0, so the digits come from the source time.
    const std::string working = dir / ("L-App.mod.kind-" + std::to_string(at(9, 0)) + ".make");
    struct Case {
        const char* name;
        std::function<void(DataLog&)> action;
        std::string expected;
    };
    // In the expected texts the / of the directory object binds tighter than +, so a path is
    // complete before it is joined to the message. The save directory is reported with a trailing
    // slash although the call passes none. For the unknown open mode 3 the message ends with the
    // system's text for an invalid argument.
    const Case cases[] = {
        {"save directory below a file",
         [&](DataLog& log) { log.makeReadyToOpenWriteFile(dir / "file/below", "L", true, false); },
         "MakeReady_BadSaveDir: Could not access/create save directory \"" + dir / "file/below/" + "\""},
        {"unknown open mode",
         [&](DataLog& log) { prepareRecords(log, dir.path()), log.openWriteFile(3, DateTime(0)); },
         "OpenWriteFile_FileError: Failed to open file \"" + working + "\" for writing: Invalid argument"},
        {"opened twice",
         [&](DataLog& log) {
             // The first open succeeds and leaves a file attached; the second is refused for that
             // reason, before the mode or the time could matter.
             prepareRecords(log, dir.path());
             log.openWriteFile(DataLog::OpenOverwrite, DateTime(0));
             log.openWriteFile(DataLog::OpenOverwrite, DateTime(0));
         },
         "OpenWriteFile_HaveFileAlready: Attempting to open file when file is already open"},
        {"a record of a raw log", [&](DataLog& log) { prepareRaw(log, dir.path()), log.write(true); },
         "Write_TypeNotRecord: Trying to write record for non-record data"},
        {"a data header without a file", [&](DataLog& log) { log.writeDataHeader(); },
         "Write_FileError/WriteLine_NoFile: Attemting to write, but have no file"},
        {"closed without a file", [&](DataLog& log) { log.closeFile(false); },
         "CloseFile_NoFile: Attempting to close file when there is no file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLog log;
        EXPECT_EQ(describe([&] { c.action(log); }), c.expected);
    }
}

TEST(DataLogMessages, ReadErrors) {
    TempDirectory dir;
    const std::string raw = dir / "raw.log";
    // The digest covers whatever precedes the signature line, so this text is signed without the
    // two empty lines that a writer would put at its end.
    const std::string digested = "@META:\nlog.type=raw\n\n@DATA:\nx\n";
    writeFile(raw, digested + signatureLineOf(digested) + "\n");
    // With no @DATA: line the search for the end of the meta block runs off the end of the file.
    // The missing signature is not what makes the open fail.
    writeFile(dir / "nodata.log", "@META:\nlog.type=raw\n");
    const std::string cutMeta = dir / "cutmeta.log";
    // The first block is complete, so opening succeeds. The first read then enters the second
    // block, which has no @DATA: line, and ends in a read error instead of Read_EndOfData.
    writeFile(cutMeta, "@META:\nlog.type=raw\n@DATA:\n@META:\nlog.type=raw\n");
    const std::string missing = dir / "missing.log";
    struct Case {
        const char* name;
        std::function<void(DataLog&)> action;
        std::string expected;
    };
    // Some cases pin the order of the checks. An attached file is reported even though the second
    // path does not exist, so that check comes before the one for existence. An error inside the
    // data names the file, while one raised during opening shows an empty path.
    const Case cases[] = {
        {"a missing file", [&](DataLog& log) { log.openFileForReading(missing); },
         "OpenReadFile_FileNotFound: Attempting to open non-existing file \"" + missing + "\""},
        {"a directory", [&](DataLog& log) { log.openFileForReading(dir.path()); },
         "OpenReadFile_CannotOpen: Failed to open file for reading: \"" + dir.path() + "\""},
        {"a file attached already",
         [&](DataLog& log) { log.openFileForReading(raw), log.openFileForReading(missing); },
         "OpenReadFile_HaveFileAlready: Was given file to read from (" + missing +
             "), but we already have an open file (" + raw + ")"},
        {"no data header: the path is not set while the file is opened",
         [&](DataLog& log) { log.openFileForReading(dir / "nodata.log"); },
         "OpenReadFile_FailedToReadMeta/ReadLine_AtEndOfFile: Attempting to read beyond the end of file "
         "\"\""},
        {"the signature without a file", [&](DataLog& log) { log.getSignature(); },
         "GetSignature_CannotRead: Current file is not open for reading"},
        {"raw lines of a record log", [&](DataLog& log) { log.setLogType(0), log.read(); },
         "Read_TypeNotRaw: Trying to read raw line when non-raw data"},
        {"the end of the data",
         [&](DataLog& log) {
             log.openFileForReading(raw);
             // Ten is just an upper limit, so that the loop ends even if nothing is thrown. The
             // file gives "x", then an empty line in place of the signature line, and the third
             // read throws.
             for (int n = 0; n < 10; ++n)
                 log.read();
         },
         "Read_EndOfData: Reached end of file \"" + raw + "\""},
        {"a meta block in the data cut off: no end of the data",
         [&](DataLog& log) { log.openFileForReading(cutMeta), log.read(); },
         "Read_ReadError/ReadLine_AtEndOfFile: Attempting to read beyond the end of file \"" + cutMeta +
             "\""},
        {"reading a file open for writing",
         [&](DataLog& log) {
             // A log open for writing has a file attached, so the error is about the direction of
             // the file and not about a missing one. The type has to be raw, as read checks that
             // first.
             prepareRaw(log, dir.path());
             log.openWriteFile(DataLog::OpenOverwrite, DateTime(7));
             log.read();
         },
         "Read_ReadError/ReadLine_NotOpenForReading: Attempting to read from file \"" + dir / "L-A.-7.make" +
             "s\", but it is not open for reading"},
        {"writing to a file open for reading",
         [&](DataLog& log) { log.openFileForReading(raw), log.writeDataHeader(); },
         "Write_FileError/WriteLine_NotOpenForWriting: Attempting to write to file \"" + raw +
             "s\", but it is not open for writing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataLog log;
        EXPECT_EQ(describe([&] { c.action(log); }), c.expected);
    }
}
