// Reading data logs: opening, the signature check (a mismatch only sets the flag), the
// meta block, the column line and the lines of raw data logs.

#include "CryptoTestSupport.h"
#include "DataLogTestSupport.h"
#include "FileContents.h"
#include "FileTools.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZarvelCorelib;
using namespace ZarvelTest;

namespace {

// A record log of three records, finished; its path.
std::string writeRecordLog(const std::string& dir) {
    // The order matters: the columns must exist before a field is set, and the finished path is
    // asked for after closeFile, which gives the file its final name.
    DataLog log;
    setUpRecordLog(log, "time:time|host:string|n:int32:sum|serial:string::*", 300000, 3600000, at(9, 0));
    log.setSourceMeta("host", "pc-1");
    log.makeReadyToOpenWriteFile(dir, "Zarvel", false, false);
    // Time 0 makes the name fall back on the source time at(9, 0).
    log.openWriteFile(DataLog::OpenNew, DateTime(0));
    // Fields are set anew in each round because a write clears them. The host holds a separator,
    // so its stored form is escaped, and serial stays empty, which ends each line with a
    // separator.
    for (int n = 0; n < 3; ++n) {
        log.setField(0, DateTime(at(9, 10 + n)));
        log.setField(1, std::string("h|") + std::to_string(n));
        log.setField(2, n);
        log.write(true);
    }
    log.closeFile(false);
    return log.getFinishedPath();
}

// A raw data log with the meta entries given and the data text; when `sign` holds it ends
// as the writer ends a file: two empty lines and the signature line.
std::string rawLog(const std::string& data, bool sign = true, const std::string& meta = "source.host=pc\n") {
    // The extra entries follow log.type=raw, and a later entry with the same key wins. Passing
    // "log.type=zarvel\n" thus turns the text into a record log whose first data line is the
    // column line. The entries must end with a line feed, or the next line would not be empty.
    const std::string text = "@META:\nlog.type=raw\n" + meta + "\n@DATA:\n" + data;
    // The two empty lines are signed along with the text. A signature made over the text alone
    // would not match.
    return sign ? text + "\n\n" + signatureLineOf(text + "\n\n") + "\n" : text;
}

// Every line that read hands out until the end of the data.
std::vector<std::string> readAll(DataLog& log) {
    // Read_EndOfData is the normal way out; other errors pass through to the test. The limit of
    // 1000 lines stops a reader that never reports the end.
    std::vector<std::string> lines;
    try {
        while (true) {
            EXPECT_TRUE(log.read());
            lines.push_back(log.getLine());
            if (lines.size() > 1000)
                break;
        }
    } catch (const DataLog::Read_EndOfData&) {
    }
    return lines;
}

// Gives "" when nothing is thrown. A call that returns false looks the same, so callers that care
// must check the result themselves.
template <typename Action> std::string errorChain(Action action) {
    try {
        action();
    } catch (const Exception& error) {
        return chainOf(error);
    }
    return "";
}

} // namespace

TEST(DataLogReader, ReadsBackWhatWasWritten) {
    TempDirectory dir;
    DataLog writer;
    // This log writes no file. It is set up with the same column string as in writeRecordLog, so
    // that its columns can be compared with those read back.
    setUpRecordLog(writer, "time:time|host:string|n:int32:sum|serial:string::*", 300000, 3600000, at(9, 0));
    const std::string path = writeRecordLog(dir.path());
    DataLog reader;
    ASSERT_TRUE(reader.openFileForReading(path));
    EXPECT_FALSE(reader.isSignatureInvalid());
    EXPECT_EQ(reader.getCurrentPath(), path);
    EXPECT_EQ(reader.getSourceMeta("host"), "pc-1");
    EXPECT_EQ(reader.getSourceMeta("application"), "App");
    EXPECT_EQ(reader.getLogType(), 0);
    EXPECT_EQ(reader.getColumns(), writer.getColumns());
    // Columns are counted from 0, so the one marked with * in "serial:string::*" is number 3.
    EXPECT_EQ(reader.getKeyColumns(), std::set<std::int32_t>{3});
    // Opening a record log gives its meta and columns, but read hands out lines of raw logs and
    // refuses this type.
    EXPECT_THROW(reader.read(), DataLog::Read_TypeNotRaw);
    EXPECT_EQ(errorChain([&] { reader.openFileForReading(path); }), "OpenReadFile_HaveFileAlready");
    EXPECT_EQ(reader.getCurrentPath(), path) << "the attached file is untouched";
    ASSERT_TRUE(reader.closeFile(false));
    EXPECT_FALSE(reader.hasFile());
    EXPECT_TRUE(readFile(path).size() > 0) << "closing a file read changes nothing";
    ASSERT_TRUE(reader.openFileForReading(path)) << "the next file can be opened after closing";
}

TEST(DataLogReader, TamperedFilesOpenWithTheFlagSet) {
    TempDirectory dir;
    const std::string path = writeRecordLog(dir.path());
    const std::string original = readFile(path);
    // The column line ends with the text searched for, so the byte after the next line feed is the
    // start of the first record. Finding it this way keeps the offset right whatever the length of
    // the meta block.
    const std::size_t record = original.find("\n", original.find("serial:string::*")) + 1;
    const std::size_t signature = original.find("@SIGNATURE: ");
    struct Case {
        const char* name;
        std::string bytes;
        bool invalid;
    };
    auto changed = [&](std::size_t at, char to) {
        std::string bytes = original;
        bytes[at] = to;
        return bytes;
    };
    // The range runs from start through the line feed, so the whole line goes and its neighbours
    // stay intact. The result type is deduced as a plain string, so the reference that erase
    // returns is copied before the local goes away.
    auto lineDropped = [&](std::size_t start) {
        std::string bytes = original;
        return bytes.erase(start, bytes.find('\n', start) + 1 - start);
    };
    auto inserted = [&](std::size_t at, const std::string& text) {
        return std::string(original).insert(at, text);
    };
    // The edits leave the file readable as a record log, so that the flag is the one thing that
    // tells them apart. The time digit is raised by one modulo 10 and stays a digit. Text after
    // the first signature line is not covered by the digest, which is why a second signature line
    // further down does not set the flag.
    const Case cases[] = {
        {"unchanged", original, false},
        {"one byte of a meta value", changed(original.find("pc-1") + 3, '2'), true},
        {"one byte of a record", changed(record + 3, '0' + (original[record + 3] - '0' + 1) % 10), true},
        {"a record line dropped", lineDropped(record), true},
        {"a meta line dropped", lineDropped(original.find("source.host")), true},
        {"a CR before a line feed", inserted(original.find('\n', record), "\r"), true},
        {"a CR inside the meta block", inserted(original.find("log.type"), "\r"), true},
        {"one digit of the signature", changed(signature + 20, original[signature + 20] == 'A' ? 'B' : 'A'),
         true},
        {"no signature line", original.substr(0, signature), true},
        {"a second signature line further down", original + "more\n@SIGNATURE: AES(MD5):00\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.bytes);
        DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(path)) << "a mismatch refuses nothing";
        EXPECT_EQ(reader.isSignatureInvalid(), c.invalid);
        // The columns are parsed even when the signature does not match.
        EXPECT_EQ(reader.getColumns().size(), 4u);
    }
}

TEST(DataLogReader, LegacySignatureForm) {
    const std::string digested = "@META:\nlog.type=raw\n\n@DATA:\nline\n";
    Crypto::Signature standard(2, false);
    standard.reset();
    standard.digest(digested);
    std::string legacy = standard.signature(3, false);
    // The stored form is compared in lower case, so the value is converted first. The cast to
    // unsigned char is needed because std::tolower is undefined for negative values other than
    // EOF.
    for (char& c : legacy)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // 32 hexadecimal digits are the 16 bytes of an MD5 value, two DES blocks.
    ASSERT_EQ(legacy.size(), 32u);
    // The same value from the openssl command: DES under the legacy key of the standard MD5.
    std::optional<std::vector<std::string>> desArguments = opensslDesArguments();
    const std::string md5 = opensslMd5(digested);
    // The cross-check runs just where the openssl command offers both DES and MD5. Without it the
    // cases below still run, but against the library's own value alone.
    if (desArguments && !md5.empty()) {
        std::optional<Crypto::Bytes> out =
            opensslEncrypt("des-ecb", "047007AE61E57A79", fromHex(md5), *desArguments);
        ASSERT_TRUE(out);
        std::string hex = Crypto::toHex(*out);
        for (char& c : hex)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(legacy, hex);
    }
    struct Case {
        std::string stored;
        bool invalid;
    };
    std::string upper = legacy;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The match is exact: the bare lower-case digits pass, while the same digits in upper case or
    // in parentheses set the flag, as does an empty value. The file opens in all four cases.
    const Case cases[] = {{legacy, false}, {upper, true}, {"(" + legacy + ")", true}, {"", true}};
    TempDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        writeFile(dir / "legacy.log", digested + "@SIGNATURE: " + c.stored + "\n");
        DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir / "legacy.log"));
        EXPECT_EQ(reader.isSignatureInvalid(), c.invalid);
    }
}

TEST(DataLogReader, FilesThatCannotBeOpened) {
    TempDirectory dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string chain; // "" when the open returns false
    };
    // Three outcomes are kept apart. Without a byte before the signature line there is nothing to
    // digest, which is an error. A first non-blank line other than @META: makes the open return
    // false. A proper meta block without @DATA: throws, and that is also the form of a file the
    // writer closes without records.
    const Case cases[] = {
        {"empty", "", "OpenReadFile_InvalidSignature/Signature_NoDigest"},
        {"signature line first", "@SIGNATURE: AES(MD5):00\n@META:\n",
         "OpenReadFile_InvalidSignature/Signature_NoDigest"},
        {"not a data log", "hello\n@META:\n@DATA:\n", ""},
        {"blank lines then something else", "\n  \t\nx=1\n", ""},
        {"closed without records", "@META:\nlog.type=raw\n\n\n@SIGNATURE: x\n",
         "OpenReadFile_FailedToReadMeta/ReadLine_AtEndOfFile"},
        {"an invalid column type", rawLog("time:time|n:text\n", true, "log.type=zarvel\n"),
         "OpenReadFile_ReadError/OpenReadFile_BadColumns/ParseColumns_InvalidType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "file.log", c.bytes);
        DataLog reader;
        // Starts as true, so that a call that returned false can be told from one that threw; both
        // chains are compared with the same string.
        bool opened = true;
        EXPECT_EQ(errorChain([&] { opened = reader.openFileForReading(dir / "file.log"); }), c.chain);
        if (c.chain.empty()) {
            EXPECT_FALSE(opened);
        }
        // A failed open leaves no file attached, whether it threw or returned false.
        EXPECT_FALSE(reader.hasFile());
    }
    DataLog reader;
    EXPECT_EQ(errorChain([&] { reader.openFileForReading(dir / "missing.log"); }),
              "OpenReadFile_FileNotFound");
    // The existence check takes a backslash for a slash: a name with one is looked for there.
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
    // This file makes the check succeed for "sub\raw.log", as it looks for sub/raw.log. The open
    // then takes the name literally and fails, hence OpenReadFile_CannotOpen.
    writeFile(dir / "sub/raw.log", rawLog("x\n"));
    // The reverse case: the file exists under its literal name, but the check looks for
    // back/slash.log and reports it as not found.
    writeFile(dir / "back\\slash.log", rawLog("x\n"));
    EXPECT_EQ(errorChain([&] { reader.openFileForReading(dir / "sub\\raw.log"); }),
              "OpenReadFile_CannotOpen");
    EXPECT_EQ(errorChain([&] { reader.openFileForReading(dir / "back\\slash.log"); }),
              "OpenReadFile_FileNotFound");
    EXPECT_EQ(errorChain([&] { reader.closeFile(false); }), "CloseFile_NoFile");
    EXPECT_EQ(errorChain([&] { reader.getSignature(); }), "GetSignature_CannotRead");
    // The type of an untouched log is not raw, and read checks the type before it looks for a
    // file.
    EXPECT_EQ(errorChain([&] { reader.read(); }), "Read_TypeNotRaw");
}

TEST(DataLogReader, MetaBlock) {
    TempDirectory dir;
    // Around the markers and inside the block white space is trimmed, and blank lines before
    // @META: are skipped. The line "@SIGNATURE:no" is read as an empty line, yet it does not end
    // the signed text: the signature pass needs a space after the colon.
    const std::string block =
        "\n  \n  @META:  \n\nlog.type = raw\na = b\nflag\nk==v\n\t x=y z \n@SIGNATURE:no\n"
        "log.version=1\n  @DATA: \nline\n\n\n";
    // A small file is read from memory, a large one through a stream: the same lines either way.
    const std::string row(99, 'r');
    // 700 rows of 100 bytes add 70,000 bytes to the block; 0 rows leave just the block itself.
    for (const std::size_t rows : {0, 700}) {
        SCOPED_TRACE(rows);
        std::string digested = block;
        for (std::size_t added = 0; added < rows; ++added)
            digested += row + "\n";
        writeFile(dir / "meta.log", digested + signatureLineOf(digested) + "\n");
        DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir / "meta.log"));
        EXPECT_FALSE(reader.isSignatureInvalid());
        // An entry is split at its first equals sign, so "k==v" gives the key k and the value
        // "=v". A line without one becomes a key with an empty value, and lines that read as empty
        // give the entry with the empty key.
        const DataCommons::MetaMap expected = {{"log.type", "raw"}, {"a", "b"},   {"flag", ""},
                                               {"k", "=v"},         {"x", "y z"}, {"", ""},
                                               {"log.version", "1"}};
        EXPECT_EQ(reader.getMetaMap(), expected);
        EXPECT_EQ(reader.getLogVersion(), 1u);
        // The data starts right after the @DATA: line. The final empty string that is added below
        // the rows stands for the signature line, which is handed out as an empty line.
        std::vector<std::string> lines{"line", "", ""};
        lines.insert(lines.end(), rows, row);
        lines.push_back("");
        EXPECT_EQ(readAll(reader), lines);
    }
}

TEST(DataLogReader, RawLines) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Data lines come out untrimmed, and a last line counts even without a line feed. A line
    // starting with @SIGNATURE: comes out empty, which is why the signed file yields three empty
    // lines after "y": two written ones and the signature line. A bare @DATA: line is skipped, but
    // with a space in front it is data, unlike in the meta block.
    const Case cases[] = {
        {"ending as the writer ends", rawLog("x\n\ny\n"), {"x", "", "y", "", "", ""}},
        {"without that ending", rawLog("x\n\ny\n", false), {"x", "", "y"}},
        {"untrimmed, carriage returns kept", rawLog("  a b \r\n\r\n\tc\n", false), {"  a b \r", "\r", "\tc"}},
        {"a last line without line feed", rawLog("x\ny", false), {"x", "y"}},
        {"a signature line in the data", rawLog("x\n@SIGNATURE:y\nz\n", false), {"x", "", "z"}},
        {"a data line in the data", rawLog("x\n@DATA:\n @DATA:\n", false), {"x", " @DATA:"}},
    };
    TempDirectory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "raw.log", c.bytes);
        DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(dir / "raw.log"));
        EXPECT_EQ(reader.getLogType(), 1);
        EXPECT_EQ(readAll(reader), c.lines);
        std::string thrown;
        try {
            // The end has been reached once by readAll already; another read must throw again
            // instead of starting over or returning an old line.
            reader.read();
            ADD_FAILURE() << "nothing thrown again at the end";
        } catch (const DataLog::Read_EndOfData& end) {
            thrown = end.getLogText();
        }
        EXPECT_TRUE(reader.hasFile()) << "the end leaves the file attached";
        ASSERT_TRUE(reader.closeFile(false));
        // The same lines without the throw; the error read throws there is still at hand.
        ASSERT_TRUE(reader.openFileForReading(dir / "raw.log"));
        std::vector<std::string> lines;
        // The loop needs no exception: readNext returns false at the end, where read would throw.
        // The lines have to be the same by both ways.
        while (reader.readNext())
            lines.push_back(reader.getLine());
        EXPECT_EQ(lines, c.lines);
        EXPECT_FALSE(reader.readNext()) << "and again at the end";
        EXPECT_EQ(reader.endOfData().getLogText(), thrown);
        EXPECT_TRUE(reader.hasFile());
        ASSERT_TRUE(reader.closeFile(false));
    }
}

TEST(DataLogReader, SecondMetaBlockReplacesTheMeta) {
    TempDirectory dir;
    // The second block sits in the data text, so the signature at the end covers it too.
    writeFile(dir / "raw.log", rawLog("x\n@META:\nlog.type=raw\nsource.other=1\n@DATA:\ny\n", true,
                                      "source.host=pc\nsource.gone=1\n"));
    DataLog reader;
    ASSERT_TRUE(reader.openFileForReading(dir / "raw.log"));
    EXPECT_FALSE(reader.isSignatureInvalid());
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getLine(), "x");
    // The new block has not been reached after the first line, so the meta is still that of the
    // first block.
    EXPECT_EQ(reader.getSourceMeta("host"), "pc");
    // This read consumes the whole second block without handing out any of its lines. The old
    // entries are dropped and not merged: host and gone are missing from the map afterwards.
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getLine(), "y");
    EXPECT_EQ(reader.getMetaMap(), (DataCommons::MetaMap{{"log.type", "raw"}, {"source.other", "1"}}));
}

TEST(DataLogReader, CarriageReturnsArePartOfTheSignature) {
    TempDirectory dir;
    // The digest takes the bytes as they are stored. Signing the same text with plain line feeds
    // would give another value and set the flag.
    const std::string digested = "@META:\r\nlog.type=raw\r\n\r\n@DATA:\r\nline one\r\n";
    writeFile(dir / "crlf.log", digested + signatureLineOf(digested) + "\n");
    DataLog reader;
    ASSERT_TRUE(reader.openFileForReading(dir / "crlf.log"));
    EXPECT_FALSE(reader.isSignatureInvalid()) << "signed over the carriage returns";
    EXPECT_EQ(reader.getLogType(), 1) << "meta lines are trimmed";
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"line one\r", ""}));
}

// The signature pass reads plain files in blocks of 64 KiB: the signature line is found
// wherever it begins, also when it or the line feed before it is cut by a block's end.
TEST(DataLogReader, SignatureLinesAroundReadBlockBoundaries) {
    TempDirectory dir;
    const std::string head = "@META:\nlog.type=raw\n\n@DATA:\n";
    for (std::size_t block : {std::size_t(1) << 16, std::size_t(2) << 16}) {
        // The signature line starts at each position from 16 bytes before the block's end to 16
        // after it, so the cut falls in turn before, inside and behind the start of its prefix.
        for (std::size_t offset = block - 16; offset <= block + 16; ++offset) {
            SCOPED_TRACE(offset);
            // Lines of 100 bytes, the last one cut so that the signature line begins at `offset`.
            std::string digested = head;
            // The loop leaves between 1 and 100 bytes to fill, so the subtraction below cannot
            // wrap around. For offset 65520 the 28 bytes of the head and 654 lines make 65428, and
            // the rest is 91 times y and a line feed.
            while (digested.size() + 100 < offset)
                digested += std::string(99, 'x') + "\n";
            digested += std::string(offset - digested.size() - 1, 'y') + "\n";
            ASSERT_EQ(digested.size(), offset);
            const std::string signature = signatureLineOf(digested);
            for (bool changed : {false, true}) {
                std::string bytes = digested + signature + "\n";
                // This is the byte before the last line feed ahead of the signature. At offset
                // 65529 the last line is empty, and the byte changed is the line feed of the line
                // before it; the digest differs there as well.
                if (changed)
                    bytes[offset - 2] = 'z';
                writeFile(dir / "blocks.log", bytes);
                DataLog reader;
                ASSERT_TRUE(reader.openFileForReading(dir / "blocks.log"));
                EXPECT_EQ(reader.isSignatureInvalid(), changed);
            }
        }
    }
}

// Small files are verified from memory, read whole: the signature line is the first line
// that begins with the prefix (the first line of the file included), whatever comes
// before it or after it.
TEST(DataLogReader, SignatureLinesOfFilesReadWhole) {
    TempDirectory dir;
    // Three of the pieces resemble a signature line without starting with "@SIGNATURE: ": one
    // lacks the space, one ends early, and one is indented. They must be digested like other text.
    const std::string pieces[] = {"@META:", "log.type=raw", "",           "@DATA:",         "x\r",
                                  "\r",     "@SIGNATURE:y", "@SIGNATURE", " @SIGNATURE: z", "line"};
    // The fixed seed gives the same rounds in each run of the same build, so a failing round
    // number can be repeated.
    std::mt19937 random(21);
    auto someLines = [&](std::size_t most) {
        std::string text;
        for (std::size_t n = random() % (most + 1); n > 0; --n)
            text += pieces[random() % std::size(pieces)] + "\n";
        return text;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const std::string digested = someLines(12);
        const std::string after = someLines(3) + (random() % 2 == 0 ? "@SIGNATURE: AES(MD5):00\n" : "");
        // This form is kept when digested is empty: the file starts with the signature line. Half
        // of the time it has no line feed of its own, and the text after it runs on in the same
        // line.
        std::string bytes = "@SIGNATURE: AES(MD5):00" + std::string(random() % 2 == 0 ? "\n" : "") + after;
        bool invalid = true;
        if (!digested.empty()) {
            // The text after the signature line may hold another such line with a wrong value,
            // which must not count. In the other half of the rounds the file ends without a line
            // feed behind the signature.
            bytes = digested + signatureLineOf(digested) + (random() % 2 == 0 ? "\n" + after : "");
            invalid = false;
            if (random() % 3 == 0) {
                // Flipping the lowest bit changes the byte for certain, where a random replacement
                // could have picked the same value. If it hits the line feed just before the
                // signature line, that line no longer starts a line, and the file is invalid for
                // that reason.
                bytes[random() % digested.size()] ^= 1;
                invalid = true;
            }
        }
        writeFile(dir / "whole.log", bytes);
        DataLog reader;
        // Random lines often form no readable log, so a false result or a later error is accepted.
        // The specific handler must stand before the general one, or a missing digest would be
        // taken for a bad meta block.
        try {
            reader.openFileForReading(dir / "whole.log");
        } catch (const DataLog::OpenReadFile_InvalidSignature& error) {
            // Nothing before the signature line: there is no digest.
            EXPECT_TRUE(digested.empty());
            EXPECT_EQ(chainOf(error), "OpenReadFile_InvalidSignature/Signature_NoDigest");
            continue;
        } catch (const Exception&) {
            // The meta block could not be read; the signature was checked before.
        }
        EXPECT_EQ(reader.isSignatureInvalid(), invalid);
    }
}

// The status taken when a file is opened gives its times as the file time queries do.
TEST(DataLogReader, FileTimesOfTheOpenedFile) {
    TempDirectory dir;
    const std::string path = dir / "timed.log";
    writeFile(path, rawLog("x\n"));
    std::mt19937_64 random(21);
    // The seconds include 0, negative values and both sides of 2^35. The nanoseconds count forward
    // even before 1970, so {-1, 500000000} is half a second before the epoch and rounding towards
    // zero would show.
    std::vector<struct timespec> times = {{0, 0},
                                          {0, 999999999},
                                          {1709210096, 789123456},
                                          {-1, 500000000},
                                          {-86401, 1},
                                          {(std::int64_t(1) << 35) - 1, 999000000},
                                          {std::int64_t(1) << 35, 0}};
    for (int n = 0; n < 50; ++n)
        times.push_back({static_cast<time_t>(random() % (std::uint64_t(1) << 36)) - (std::int64_t(1) << 33),
                         static_cast<long>(random() % 1000000000)});
    for (const struct timespec& time : times) {
        SCOPED_TRACE(std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec));
        const struct timespec both[2] = {time, time};
        if (utimensat(AT_FDCWD, path.c_str(), both, 0) != 0)
            continue; // a time the file system cannot hold
        DataLog reader;
        ASSERT_TRUE(reader.openFileForReading(path));
        const DataLogFile::Status& status = reader.getReadFileStatus();
        ASSERT_TRUE(status.known);
        // Both sides look at the same file, so the test holds even if the file system stores the
        // time more coarsely than it was set.
        EXPECT_EQ(status.writeTime(), FileTools::getLastWriteTime(path));
        EXPECT_EQ(status.birthTime(), FileTools::getCreationTime(path));
    }
    DataLog reader;
    EXPECT_FALSE(reader.getReadFileStatus().known) << "no file";
}

// A log restarted after a file reads the next one as a new log would: the versions that
// the first file's meta set are gone too.
TEST(DataLogReader, RestartReadsTheNextFileAsANewLog) {
    TempDirectory dir;
    // Both version entries must be present here, since the second file has neither; a value left
    // over from this file would show up there.
    writeFile(dir / "first.log", rawLog("x\n", true, "log.version=1\nsource.version=7\n"));
    writeFile(dir / "second.log", "@META:\nlog.type=zarvel\n\n@DATA:\ntime:time|n:int32\n");
    // The expected values are taken from a log that has read just the second file, so the defaults
    // are not written down here.
    DataLog fresh;
    ASSERT_TRUE(fresh.openFileForReading(dir / "second.log"));
    DataLog log;
    // Set to something other than the mode expected after the restart, so that the later check can
    // tell a reset from an untouched value.
    log.setRotationMode(DataLog::RotateByCount);
    ASSERT_TRUE(log.openFileForReading(dir / "first.log"));
    ASSERT_EQ(log.getLogVersion(), 1u);
    // The file is still attached at this point. The restart lets go of it without closeFile;
    // otherwise the next open would throw OpenReadFile_HaveFileAlready.
    log.restart();
    EXPECT_FALSE(log.hasFile());
    EXPECT_EQ(log.getRotationMode(), DataLog::RotateByClock);
    ASSERT_TRUE(log.openFileForReading(dir / "second.log"));
    EXPECT_EQ(log.getLogVersion(), fresh.getLogVersion());
    EXPECT_EQ(log.getSourceVersion(), fresh.getSourceVersion());
    EXPECT_EQ(log.getColumns(), fresh.getColumns());
    // Without this, two empty column lists would also pass as equal.
    EXPECT_EQ(log.getColumns().size(), 2u);
}

TEST(DataLogReader, GzipRawLog) {
    TempDirectory dir;
    // The text is signed before it is compressed, so a valid signature shows that the digest is
    // made over the unpacked bytes.
    const std::string bytes = rawLog("x\r\ny\n");
    writeFile(dir / "raw.log", bytes);
    ProcessResult gzip = runProcess({findOnPath("gzip"), "-k", dir / "raw.log"});
    ASSERT_EQ(gzip.exitCode, 0) << gzip.err;
    DataLog reader;
    ASSERT_TRUE(reader.openFileForReading(dir / "raw.log.gz"));
    EXPECT_FALSE(reader.isSignatureInvalid());
    EXPECT_EQ(readAll(reader), (std::vector<std::string>{"x\r", "y", "", "", ""}));
}

TEST(DataLogReader, OnlyRegularFilesNamedDirectlyAreOpened) {
    TempDirectory dir;
    writeFile(dir / "raw.log", rawLog("x\n"));
    ProcessResult gzip = runProcess({findOnPath("gzip"), "-k", dir / "raw.log"});
    ASSERT_EQ(gzip.exitCode, 0) << gzip.err;
    ASSERT_EQ(symlink((dir / "raw.log").c_str(), (dir / "link.log").c_str()), 0);
    // The links point to files that open normally under their own names, so a refusal is due to
    // the link. The dangling one gets the same error and not OpenReadFile_FileNotFound.
    ASSERT_EQ(symlink((dir / "raw.log.gz").c_str(), (dir / "link.log.gz").c_str()), 0);
    ASSERT_EQ(symlink((dir / "missing.log").c_str(), (dir / "dangling.log").c_str()), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here. A reader
    // that opened it in that way would hang this test instead of failing it.
    ASSERT_EQ(mkfifo((dir / "fifo.log").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "directory.log").c_str(), 0700), 0);
    for (const char* name : {"link.log", "link.log.gz", "dangling.log", "fifo.log", "directory.log"}) {
        SCOPED_TRACE(name);
        DataLog reader;
        EXPECT_EQ(errorChain([&] { reader.openFileForReading(dir / name); }), "OpenReadFile_CannotOpen");
        EXPECT_FALSE(reader.hasFile());
    }
    DataLog reader;
    ASSERT_TRUE(reader.openFileForReading(dir / "raw.log")) << "the file itself is read";
    EXPECT_FALSE(reader.isSignatureInvalid());
}

TEST(DataLogReader, ReadErrorsAreNotTheEndOfTheData) {
    TempDirectory dir;
    std::string data;
    // The numbers are scattered so that the text does not shrink to almost nothing, and half of
    // the compressed file still ends far from the signature line.
    for (int n = 0; n < 4000; ++n)
        data += "line " + std::to_string(n * 7919 % 10007) + "\n";
    writeFile(dir / "raw.log", rawLog(data));
    ProcessResult gzip = runProcess({findOnPath("gzip"), dir / "raw.log"});
    ASSERT_EQ(gzip.exitCode, 0) << gzip.err;
    const std::string whole = readFile(dir / "raw.log.gz");
    struct Case {
        const char* name;
        std::size_t kept; // bytes of the gzip file kept
        std::string chain;
    };
    // The last 8 bytes of a gzip file hold the checksum and the length. Without them all the text
    // can still be unpacked, so the signature is found and the error appears after the last line.
    // Cut in half, the file already fails in the signature pass during the open.
    const Case cases[] = {
        {"the gzip trailer cut off", whole.size() - 8, "Read_ReadError/ReadLine_ReadError"},
        {"cut before the signature line", whole.size() / 2,
         "OpenReadFile_InvalidSignature/ReadLine_ReadError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "cut.log.gz", whole.substr(0, c.kept));
        DataLog reader;
        const std::string chain = errorChain([&] {
            reader.openFileForReading(dir / "cut.log.gz");
            // The loop has no exit of its own for a good file either: read returns true until it
            // throws, and the error that ends it is what gets compared.
            while (reader.read()) {
            }
        });
        EXPECT_EQ(chain, c.chain) << "never Read_EndOfData";
    }
    // A regular file whose bytes cannot be read at all: the kernel reports an I/O error.
    struct stat info;
    // The file exists just where the proc file system is mounted, so elsewhere this part is
    // skipped. Reading starts at address 0, which is normally not mapped, and so fails at once.
    if (lstat("/proc/self/mem", &info) == 0 && S_ISREG(info.st_mode)) {
        DataLog reader;
        EXPECT_EQ(errorChain([&] { reader.openFileForReading("/proc/self/mem"); }),
                  "OpenReadFile_InvalidSignature/ReadLine_ReadError")
            << "an unreadable file is no empty file";
        EXPECT_FALSE(reader.hasFile());
    }
}

TEST(DataLogReader, ReadingALogOpenForWriting) {
    TempDirectory dir;
    DataLog log;
    log.setLogType(DataLog::LogTypeRaw);
    log.setSourceMeta("application", "A");
    log.makeReadyToOpenWriteFile(dir.path(), "L", false, false);
    ASSERT_TRUE(log.openWriteFile(DataLog::OpenNew, DateTime(5)));
    // The type is raw, so the call gets past the type check and fails at the file itself.
    EXPECT_EQ(errorChain([&] { log.read(); }), "Read_ReadError/ReadLine_NotOpenForReading");
    // The failed read does not detach the file or change its direction; the log could go on
    // writing.
    EXPECT_TRUE(log.isOpenForWriting());
}
