/*
 * Exercises File and BasicFile on real files in temporary directories, for plain files and for
 * gzip files, the kind being told by the file name. The gzip command serves as the independent
 * partner: it packs the input that File must read, and it checks and unpacks what File has
 * written. The small helpers at the top run the command, generate text and collect lines for the
 * tests below them. Further tests cover a close that fails in a child process, damaged gzip data,
 * and links or pipes standing at the name.
 */
#include "File.h"
#include "BasicFile.h"

#include "ChildProcess.h"
#include "FileContents.h"
#include "FileError.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using ZarvelCorelib::BasicFile;
using ZarvelCorelib::File;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

// The command passes through a shell, so redirections work. Callers put paths in single quotes
// because some test names contain spaces; a path with a single quote in it would break the
// command.
ZarvelTest::ProcessResult shell(const std::string& command) {
    return ZarvelTest::runProcess({"/bin/sh", "-c", command}, {}, "", "", 30);
}

// Compresses a file with the gzip command into path.
void gzipInto(const std::string& path, const std::string& content) {
    writeFile(path + ".plain", content);
    // A failed assertion leaves this helper only and the calling test runs on, so callers still
    // assert that their own open succeeds.
    ASSERT_EQ(0, shell("gzip -c '" + path + ".plain' > '" + path + "'").exitCode);
}

// The limit bounds the loop: a reader that never reports the end gives a wrong line count instead
// of hanging the test run.
std::vector<std::string> readAllLines(File& file, int limit = 100000) {
    std::vector<std::string> lines;
    std::string line;
    while (static_cast<int>(lines.size()) < limit && file.readLine(line, '\n'))
        lines.push_back(line);
    return lines;
}

// The text is the same on each run, yet the record numbers jump about (0, 7919, 5831 for the first
// three lines), so it does not shrink to almost nothing when compressed. The int product holds up
// to about 271,000 lines.
std::string someText(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "record " + std::to_string(i * 7919 % 10007) + "; value=" + std::to_string(i) + "\n";
    return text;
}

// The parameter is a file name; its ending decides whether the plain or the gzip path is tested.
class FailedClose : public testing::TestWithParam<const char*> {};

// The kinds are written as numbers instead of the File constants, so a change of their values also
// fails here.
struct KindCase {
    const char* name;
    int kind;
};

class FileKind : public testing::TestWithParam<KindCase> {};

TEST_P(FileKind, FromName) {
    EXPECT_EQ(GetParam().kind, File::kindFromName(GetParam().name));
}

// Upper or lower case does not matter, but the name must end in the dot and both letters: a bare
// "gz", a longer ending, an ending followed by another, or one on a directory does not count. Both
// slash styles are covered.
INSTANTIATE_TEST_SUITE_P(Names, FileKind,
                         testing::Values(KindCase{"data.GZ", 2}, KindCase{"x.log.gz", 2},
                                         KindCase{"a b.Gz", 2}, KindCase{"gz", 1}, KindCase{"x.gzip", 1},
                                         KindCase{"dir.gz/file", 1}, KindCase{"dir.gz\\file", 1},
                                         KindCase{"x.gz.txt", 1}));

TEST(PlainFile, ReadsLinesWithoutCarriageReturns) {
    TempDirectory dir;
    writeFile(dir / "plain.txt", "a\r\nb");
    File file(dir / "plain.txt");
    EXPECT_EQ(File::kindPlain, file.getKind());
    ASSERT_TRUE(file.openRead());
    EXPECT_TRUE(file.isReadable());
    EXPECT_FALSE(file.isWritable());
    EXPECT_EQ(1, file.getLineNumber());
    std::string line;
    EXPECT_TRUE(file.readLine(line));
    EXPECT_EQ("a", line);
    EXPECT_TRUE(file.readLine(line));
    EXPECT_EQ("b", line);
    // Counting starts at 1 on opening and only the newline after "a" raises it; the unterminated
    // "b" leaves it at 2.
    EXPECT_EQ(2, file.getLineNumber());
    EXPECT_FALSE(file.readLine(line));
    EXPECT_TRUE(file.isEof());
    EXPECT_FALSE(file.isError());
}

TEST(PlainFile, DelimiterAtTheEndGivesNoEmptyLastLine) {
    TempDirectory dir;
    writeFile(dir / "lines", "one;two;");
    File file(dir / "lines");
    ASSERT_TRUE(file.openRead());
    std::vector<std::string> fields;
    std::string field;
    while (file.readLine(field, ';'))
        fields.push_back(field);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), fields);
    // The number stays at 1 because the text has no newline; reading up to another delimiter does
    // not count as a line.
    EXPECT_EQ(1, file.getLineNumber());
}

TEST(PlainFile, OpenStatesAndAppending) {
    TempDirectory dir;
    File file(dir / "state file.txt");
    EXPECT_FALSE(file.openRead()); // missing
    ASSERT_TRUE(file.openWrite());
    // While the file is open, a second open is refused in either direction and the first one stays
    // usable, as the writes below show.
    EXPECT_FALSE(file.openWrite());
    EXPECT_FALSE(file.openRead());
    EXPECT_TRUE(file.isWritable());
    EXPECT_TRUE(file.writeString("abc"));
    EXPECT_TRUE(file.writeChar('\n'));
    EXPECT_TRUE(file.flush());
    EXPECT_EQ(4, file.tell());
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.close());
    // Closing resets the line number to 0, and the same object can then be opened again.
    EXPECT_EQ(0, file.getLineNumber());
    ASSERT_TRUE(file.openAppend());
    EXPECT_TRUE(file.writeString("def"));
    EXPECT_TRUE(file.close());
    EXPECT_EQ("abc\ndef", readFile(dir / "state file.txt"));
    EXPECT_EQ(dir / "state file.txt", file.getPath());
}

TEST(PlainFile, SeekingAndSize) {
    TempDirectory dir;
    writeFile(dir / "seek", "0123456789abcdef");
    File file(dir / "seek");
    ASSERT_TRUE(file.openRead());
    EXPECT_FALSE(file.seekBackFromEnd(10)); // the position is still 0
    EXPECT_TRUE(file.seek(12));
    // From position 12 the move succeeds and lands at 16 - 10 = 6, so the next character read is
    // '6' and the position becomes 7.
    EXPECT_TRUE(file.seekBackFromEnd(10));
    char ch = 0;
    EXPECT_TRUE(file.readChar(ch));
    EXPECT_EQ('6', ch);
    EXPECT_EQ(7, file.tell());

    // The size is available without opening the file, and is 0 for an object without a path. The
    // path can be changed only while nothing is open; opening with a path replaces the stored one,
    // and the refused change leaves that in place.
    BasicFile basic(dir / "seek");
    EXPECT_EQ(16, basic.size());
    EXPECT_EQ(0, BasicFile().size());
    EXPECT_TRUE(basic.setPath(dir / "other"));
    EXPECT_TRUE(basic.openAppend(dir / "appended"));
    EXPECT_FALSE(basic.setPath(dir / "while open"));
    EXPECT_EQ(dir / "appended", basic.getPath());
}

// A file whose data cannot all be written (here: beyond the file-size limit, in a child
// process) fails at close, when the buffered data go out; the stream is given up all the
// same and never closed twice.
TEST_P(FailedClose, GivesTheStreamUp) {
    TempDirectory dir;
    const std::string path = dir / GetParam();
    const std::string result = ZarvelTest::inChildProcess([&path] {
        // By default this signal would end the process at the first write beyond the limit.
        // Ignored, it lets the write fail with an error that File can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are set, and an ordinary process cannot raise the hard
        // one again, hence the child process. Four bytes are too few even for a gzip header, so
        // the compressed case fails as well.
        const struct rlimit size = {4, 4};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            return std::string("cannot limit the file size");
        File file(path);
        if (!file.openWrite())
            return std::string("not opened");
        // The result is not checked here, since the text may still sit in a buffer; the failure
        // has to show at close.
        file.writeString(someText(10));
        std::string states = file.close() ? "closed" : "failed";
        states += file.isWritable() ? " writable" : " given up";
        states += file.close() ? " closed again" : "";
        states += file.writeChar('x') ? " written" : "";
        return states;
    });
    // The string holds four answers: the first close failed, the file is no longer writable, and
    // neither the second close nor the late write succeeded, as each would have added a word.
    EXPECT_EQ("failed given up", result);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailedClose, testing::Values("plain.txt", "compressed.gz"));

TEST(GzipFile, WrittenFileIsValidForTheGzipCommand) {
    TempDirectory dir;
    const std::string path = dir / "written file.log.gz";
    const std::string content = someText(2000) + "crlf\r\n";
    {
        File file(path);
        EXPECT_EQ(File::kindGzip, file.getKind());
        ASSERT_TRUE(file.openWrite());
        EXPECT_FALSE(file.openWrite());
        EXPECT_TRUE(file.isWritable());
        // The content goes out in three pieces, characters 0 to 99, then 50 single characters,
        // then the rest from 150, so string and character writes must join without loss. The
        // position afterwards counts uncompressed bytes.
        EXPECT_TRUE(file.writeString(content.substr(0, 100)));
        for (char ch : content.substr(100, 50))
            EXPECT_TRUE(file.writeChar(ch));
        EXPECT_TRUE(file.writeString(content.substr(150)));
        EXPECT_EQ(static_cast<int64_t>(content.size()), file.tell());
        EXPECT_TRUE(file.close());
        EXPECT_FALSE(file.close());
    }
    // The test option checks the stored checksum and length; unpacking then compares the text
    // itself, including the carriage return that must survive.
    EXPECT_EQ(0, shell("gzip -t '" + path + "'").exitCode);
    const auto unpacked = shell("gzip -dc '" + path + "'");
    EXPECT_EQ(0, unpacked.exitCode);
    EXPECT_EQ(content, unpacked.out);
}

TEST(GzipFile, FlushCompletesAMemberAndTheWholeFileReadsBack) {
    TempDirectory dir;
    const std::string path = dir / "flushed.gz";
    {
        File file(path);
        ASSERT_TRUE(file.openWrite());
        EXPECT_TRUE(file.writeString("first part\n"));
        EXPECT_TRUE(file.flush());
        EXPECT_TRUE(file.writeString("second part\n"));
    } // closed by the destructor
    EXPECT_EQ("first part\nsecond part\n", shell("gzip -dc '" + path + "'").out);
    File file(path);
    ASSERT_TRUE(file.openRead());
    // The empty third entry is the late end of gzip reading, not data from the file.
    EXPECT_EQ((std::vector<std::string>{"first part", "second part", ""}), readAllLines(file));
    EXPECT_FALSE(file.isError());
}

TEST(GzipFile, ReadsLinesKeepingCarriageReturns) {
    TempDirectory dir;
    gzipInto(dir / "crlf.gz", "a\r\nb\n");
    File file(dir / "crlf.gz");
    ASSERT_TRUE(file.openRead());
    EXPECT_TRUE(file.isReadable());
    std::string line;
    EXPECT_TRUE(file.readLine(line));
    EXPECT_EQ("a\r", line);
    EXPECT_TRUE(file.readLine(line));
    EXPECT_EQ("b", line);
    // Two newlines have been read, so the count has gone from 1 to 3.
    EXPECT_EQ(3, file.getLineNumber());
    // The end of the data is seen one read late: one empty line, then the end.
    EXPECT_TRUE(file.readLine(line));
    EXPECT_EQ("", line);
    EXPECT_FALSE(file.readLine(line));
    EXPECT_TRUE(file.isEof());
    EXPECT_FALSE(file.isError());
}

TEST(GzipFile, PositionCountsUncompressedBytes) {
    TempDirectory dir;
    gzipInto(dir / "pos.gz", "abcdef");
    File file(dir / "pos.gz");
    ASSERT_TRUE(file.openRead());
    char ch = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(file.readChar(ch));
    EXPECT_EQ(3, file.tell());
    // Seeking backwards works in compressed data too: after three characters the position returns
    // to 1, where 'b' stands. Seeking from the end is refused.
    EXPECT_TRUE(file.seek(1));
    EXPECT_EQ(1, file.tell());
    EXPECT_TRUE(file.readChar(ch));
    EXPECT_EQ('b', ch);
    EXPECT_FALSE(file.seekBackFromEnd(1));
}

TEST(GzipFile, CannotBeAppended) {
    TempDirectory dir;
    gzipInto(dir / "append.gz", "x");
    File file(dir / "append.gz");
    // The file exists and is valid, so the refusal comes from its kind. An object with nothing
    // open reports the end and has nothing to close.
    EXPECT_FALSE(file.openAppend());
    EXPECT_FALSE(file.isWritable());
    EXPECT_FALSE(file.isReadable());
    EXPECT_TRUE(file.isEof());
    EXPECT_FALSE(file.close());
}

TEST(GzipFile, ConcatenatedMembersReadBackWhole) {
    TempDirectory dir;
    gzipInto(dir / "one.gz", "member one\n");
    gzipInto(dir / "two.gz", "member two\n");
    // Gzip members placed one after another form a valid file, so reading must go on past the end
    // of the first member.
    writeFile(dir / "both.gz", readFile(dir / "one.gz") + readFile(dir / "two.gz"));
    File file(dir / "both.gz");
    ASSERT_TRUE(file.openRead());
    EXPECT_EQ((std::vector<std::string>{"member one", "member two", ""}), readAllLines(file));
    EXPECT_FALSE(file.isError());
}

// The function gets the bytes of a good gzip file and returns a changed copy, which the gzip
// command must reject.
struct DamageCase {
    const char* name;
    std::function<std::string(const std::string&)> damage;
};

class DamagedGzip : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedGzip, ReadingEndsWithAnError) {
    TempDirectory dir;
    const std::string content = someText(3000);
    gzipInto(dir / "good.gz", content);
    const std::string damaged = GetParam().damage(readFile(dir / "good.gz"));
    writeFile(dir / "bad.gz", damaged);
    // Makes sure the damage is real; otherwise the test would demand an error from a valid file.
    // The slash binds before the plus signs, so the path is built first.
    ASSERT_NE(0, shell("gzip -t '" + dir / "bad.gz" + "' 2>/dev/null").exitCode);

    File file(dir / "bad.gz");
    ASSERT_TRUE(file.openRead());
    const std::vector<std::string> lines = readAllLines(file, 10000);
    // An undamaged file would give 3000 lines and the empty one at the end, 3001 in all. Even with
    // only the checksum wrong, that last empty line must not appear.
    EXPECT_LT(lines.size(), 3001u); // never endless, never a normal end
    EXPECT_TRUE(file.isError());
    EXPECT_TRUE(file.isEof());
    std::string line;
    EXPECT_FALSE(file.readLine(line));
    char ch;
    EXPECT_FALSE(file.readChar(ch));
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedGzip,
    testing::Values(
        DamageCase{"Truncated", [](const std::string& gz) { return gz.substr(0, gz.size() / 2); }},
        DamageCase{"CutBeforeTrailer", [](const std::string& gz) { return gz.substr(0, gz.size() - 6); }},
        DamageCase{"CorruptData",
                   [](const std::string& gz) {
                       std::string bad = gz;
                       // Needs a file of at least 60 bytes to stay within bounds, which the 3000
                       // lines provide.
                       for (size_t i = gz.size() / 3; i < gz.size() / 3 + 40; ++i)
                           bad[i] = static_cast<char>(bad[i] ^ 0x5a);
                       return bad;
                   }},
        DamageCase{"WrongChecksum",
                   [](const std::string& gz) {
                       std::string bad = gz;
                       // The gzip trailer is eight bytes, checksum first and then length, so this
                       // flips one bit of the checksum and leaves the compressed data intact.
                       // Cutting six bytes, as above, leaves just two bytes of the trailer.
                       bad[gz.size() - 8] = static_cast<char>(bad[gz.size() - 8] ^ 1);
                       return bad;
                   }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// The member pointer selects which open is tried, while the ending of the name selects the kind;
// the test puts a prefix before the name so that the ending stays.
struct RefusedCase {
    const char* what;
    const char* name;
    bool (File::*open)();
};

class RefusedName : public testing::TestWithParam<RefusedCase> {};

// Every open goes to the regular file at the name itself: a link put at the name (as
// between a look at the name and the open) is refused, and so is a pipe, without waiting
// for a writer or reader; what the link leads to stays as it was.
TEST_P(RefusedName, LinkOrPipeAtTheNameIsNeverOpened) {
    const RefusedCase& given = GetParam();
    TempDirectory dir, elsewhere;
    gzipInto(elsewhere / "target", "kept\n");
    const std::string kept = readFile(elsewhere / "target");
    for (const bool link : {true, false}) {
        const std::string path = dir / (std::string(link ? "link-" : "pipe-") + given.name);
        if (link)
            ASSERT_EQ(0, symlink((elsewhere / "target").c_str(), path.c_str()));
        else
            ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
        // Cleared first, so that an error text found afterwards stems from this open and not from
        // an earlier one.
        ZarvelPlatform::clearLastFileError();
        File file(path);
        EXPECT_FALSE((file.*given.open)()) << given.what << (link ? " through a link" : " of a pipe");
        EXPECT_NE("", ZarvelPlatform::lastFileErrorText()) << given.what << ": the system's reason";
        EXPECT_FALSE(file.isWritable());
        EXPECT_FALSE(file.isReadable());
        // Opening for writing through the link would have emptied or changed the target, so its
        // bytes are compared after each attempt.
        EXPECT_EQ(kept, readFile(elsewhere / "target")) << given.what;
    }
}

// A plain openRead is not among the cases; for plain files the refusal when reading is checked
// through openReadRegular.
INSTANTIATE_TEST_SUITE_P(Opens, RefusedName,
                         testing::Values(RefusedCase{"plain regular read", "file.csv",
                                                     &File::openReadRegular},
                                         RefusedCase{"gzip regular read", "file.gz", &File::openReadRegular},
                                         RefusedCase{"plain write", "file.csv", &File::openWrite},
                                         RefusedCase{"plain append", "file.csv", &File::openAppend},
                                         RefusedCase{"gzip write", "file.gz", &File::openWrite},
                                         RefusedCase{"gzip read", "file.gz", &File::openRead}),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             std::string name = info.param.what;
                             // Test names may hold only letters, digits and underscores, while the
                             // description with spaces is kept for the failure messages.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(GzipFile, MissingFileDoesNotOpen) {
    TempDirectory dir;
    File file(dir / "missing.gz");
    EXPECT_FALSE(file.openRead());
    std::string line;
    // After a failed open, reads and writes return false, the position is 0 and the path is kept.
    EXPECT_FALSE(file.readLine(line));
    EXPECT_FALSE(file.writeString("x"));
    EXPECT_EQ(0, file.tell());
    EXPECT_EQ(dir / "missing.gz", file.getPath());
}

} // namespace
