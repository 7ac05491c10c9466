/*
 * Runs the converter program as a child process in sandboxes and checks what it leaves behind:
 * exit code, standard error, log, source directory and target directory. The usual pattern is to
 * lay out sources, read the bytes that have to survive, run the program, and compare the target
 * files with those of a clean run over the good dumps in a fresh sandbox. Some checks are driven
 * by case tables built here, while others write a journal or pending list by hand to stand for an
 * earlier run that stopped halfway. The state kept between checks is the cache of printed dumps,
 * which a mutex guards.
 */
#include "PollParserSourceChecks.h"

#include "FileContents.h"
#include "PollParserHandling.h"

#include "File.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ZarvelTest {
namespace {

using Files = std::map<std::string, std::string>;

// Comparing two of these maps compares the file names and the bytes together, so one equality
// check notices a missing file, an extra one and a changed one.
Files filesIn(const PollParserSandbox& sandbox, const std::string& directory) {
    Files files;
    for (const std::string& name : sandbox.names(directory))
        files[name] = readFile(directory + "/" + name);
    return files;
}

// Joins the text of the files in the log directory, so the checks need not know which file an
// entry went to.
std::string logText(const PollParserSandbox& sandbox) {
    std::string text;
    for (const std::string& name : sandbox.names(sandbox.path("logs")))
        text += readFile(sandbox.path("logs/" + name));
    return text;
}

// Builds the command line that the converting checks share. The further arguments go last, after
// the fixed ones.
ProcessResult convertHandling(const PollParserSandbox& sandbox, const std::string& format,
                              const std::string& handling, const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {
        "--srcdir", sandbox.sourceDir(), "--trgdir", sandbox.targetDir(), "--srcfilehandling",
        handling,   "--format",          format};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return sandbox.run(arguments);
}

ProcessResult convertDeleting(const PollParserSandbox& sandbox, const std::string& format,
                              const std::vector<std::string>& more = {}) {
    return convertHandling(sandbox, format, "delete", more);
}

// The target files of a clean run over the dumps that handles its sources so.
Files cleanTarget(const SandboxMaker& makeSandbox, const std::string& format, const std::vector<Dump>& dumps,
                  const std::string& handling = "delete") {
    // The expected output comes from the program itself in a sandbox of its own, not from stored
    // files. The contents are returned as a map because the sandbox object is gone when this
    // returns.
    const std::unique_ptr<PollParserSandbox> clean = makeSandbox();
    clean->addDumps(dumps);
    const ProcessResult result = convertHandling(*clean, format, handling);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    return filesIn(*clean, clean->targetDir());
}

// A record data log as the program itself writes it: the output of a clean run.
std::string recordsDataLog(const SandboxMaker& makeSandbox, const std::string& goodDump) {
    // A separate sandbox keeps this extra run away from the directories of the calling check.
    const std::unique_ptr<PollParserSandbox> writer = makeSandbox();
    writer->addDump(goodDump, DumpMeta(), "a.data");
    EXPECT_EQ(convertDeleting(*writer, "zarvel").exitCode, 0);
    // Takes the first name, in map order, that ends in ".data" and has something before that
    // ending. If none is found the failure is recorded without stopping, and the caller goes on
    // with an empty text.
    for (const auto& [name, bytes] : filesIn(*writer, writer->targetDir()))
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".data") == 0)
            return bytes;
    ADD_FAILURE() << "no data log written";
    return std::string();
}

// The bytes as a gzip stream of stored blocks whose check value is wrong: the stream opens,
// and reading it fails at its end.
std::string gzipWithBadCheck(const std::string& bytes) {
    // The length 10 is given explicitly because the header holds zero bytes, at the first of which
    // a plain C string would end.
    std::string stream("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    // Both gzip and deflate store these numbers low byte first: 0x1170 becomes 0x70, 0x11.
    const auto append16 = [&stream](std::size_t value) {
        stream += static_cast<char>(value & 0xff);
        stream += static_cast<char>((value >> 8) & 0xff);
    };
    std::size_t at = 0;
    // A stored block holds at most 65535 bytes, so longer input is split: 70000 bytes give blocks
    // of 65535 and 4465. The body runs at least once, so that empty input still gets the final
    // block a deflate stream has to end with.
    do {
        const std::size_t length = std::min<std::size_t>(bytes.size() - at, 0xffff);
        // The low bit marks the last block and the next two bits, both 0, mean stored. For 70000
        // bytes this is 0 for the first block and 1 for the second.
        stream += static_cast<char>(at + length == bytes.size() ? 1 : 0);
        append16(length);
        // The complement of the length has to match it. The blocks themselves are well formed, so
        // that reading gets past them and fails on the check value.
        append16(~length & 0xffff);
        stream.append(bytes, at, length);
        at += length;
    } while (at < bytes.size());
    // A check value of 0 (wrong for any text here), then the length.
    stream.append(4, '\0');
    // The 32-bit length goes out as its low half and then its high half: 70000 is 0x11170, so
    // 0x1170 and then 1. It is correct, which leaves the check value as the one wrong field.
    append16(bytes.size() & 0xffff);
    append16((bytes.size() >> 16) & 0xffff);
    return stream;
}

// The name that starts the program's messages on standard error and names its log file: the
// program name with its first letter in upper case.
std::string applicationName(const PollParserSandbox& sandbox) {
    std::string name = sandbox.program();
    // The cast to unsigned char comes first because toupper is undefined for negative values,
    // which a plain char can hold.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

// The lines of a text.
std::vector<std::string> linesOf(const std::string& text) {
    // Splits at newlines and drops them. A final newline adds no empty line, but empty lines in
    // between stay: "a\n\nb\n" gives "a", "" and "b". Callers can therefore count messages by
    // counting lines.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace

// GoogleTest prints a parameter with this operator when it finds one, so a failing case shows its
// name and not its raw bytes.
std::ostream& operator<<(std::ostream& out, const UnconvertibleCase& c) {
    return out << c.name;
}

// Builds the case list for both formats: five fixed cases and one for each bad dump, so three bad
// dumps give 2 * (5 + 3) = 16 cases. The dumps are numbered from 1 in the case names.
std::vector<UnconvertibleCase> unconvertibleCases(const std::vector<std::string>& badDumps) {
    std::vector<UnconvertibleCase> cases;
    for (const std::string format : {"csv", "zarvel"}) {
        cases.push_back({"text file " + format, format, BadSource::PlainText});
        cases.push_back({"empty file " + format, format, BadSource::Empty});
        cases.push_back({"record data log " + format, format, BadSource::RecordsDataLog});
        cases.push_back({"only source text file " + format, format, BadSource::PlainText, "", true});
        cases.push_back({"failing read " + format, format, BadSource::FailingRead});
        for (std::size_t n = 0; n < badDumps.size(); ++n)
            cases.push_back({"dump " + std::to_string(n + 1) + " " + format, format, BadSource::WrappedDump,
                             badDumps[n]});
    }
    return cases;
}

// Puts one bad source between two good ones, or alone, and runs the program twice with deletion
// on. The bad file has to be named and keep its bytes, while the good ones are converted as if it
// were not there.
void runUnconvertibleCase(const SandboxMaker& makeSandbox, const UnconvertibleCase& c,
                          const std::string& goodDump) {
    const std::vector<Dump> good = {{goodDump, dumpAt(1705312800), "a.data"},
                                    {goodDump, dumpAt(1705313100, "hostB"), "c.data"}};
    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    // Read before anything is converted, because the case with only a bad source expects the
    // target directory to be exactly as it was.
    const Files targetBefore = filesIn(*sandbox, sandbox->targetDir());
    if (!c.alone)
        sandbox->addDumps(good);
    // The failing read needs the ".gz" name, since its bytes are a gzip stream. The other cases
    // use the plain name.
    const std::string badName = c.bad == BadSource::FailingRead ? "b.data.gz" : "b.data";
    const std::string bad = sandbox->sourceDir() + "/" + badName;
    // The reason each bad file is named with.
    std::string reason;
    switch (c.bad) {
    case BadSource::PlainText:
        writeFile(bad, "plain text, no data log\n");
        // In words, without the error's class name, the file named once.
        reason = "\"" + bad +
                 "\" cannot be converted: it is not a data log (it does not begin with a meta "
                 "block); it is left as it is and skipped\n";
        break;
    case BadSource::Empty:
        writeFile(bad, "");
        break;
    case BadSource::RecordsDataLog:
        writeFile(bad, recordsDataLog(makeSandbox, goodDump));
        break;
    case BadSource::WrappedDump:
        // Its time lies between those of the two good dumps (1705312800 and 1705313100), so the
        // bad source is not merely the first or the last by time.
        sandbox->addDump(c.dump, dumpAt(1705312900), "b.data");
        break;
    case BadSource::FailingRead: {
        // A valid dump is stored first and its bytes are then wrapped in the damaged stream, so
        // the content is good and only the reading can fail. The plain file is removed afterwards,
        // otherwise it would be a third good source.
        const std::string wrapped = sandbox->addDump(goodDump, dumpAt(1705312900), "b.data");
        writeFile(bad, gzipWithBadCheck(readFile(wrapped)));
        std::remove(wrapped.c_str());
        reason = "Failed to read from file";
        break;
    }
    }
    // Read back from disk after the switch, so that one line serves the cases that write the file
    // here and the one where the sandbox writes it.
    const std::string badBytes = readFile(bad);

    const ProcessResult result = convertDeleting(*sandbox, c.format);
    // One bad source makes the whole run end with 2, even when the other sources were converted.
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    // Named, with the reason, on standard error and in the log.
    const std::string named = "The source file \"" + bad + "\" cannot be converted: ";
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
    EXPECT_NE(logText(*sandbox).find(named), std::string::npos);
    // Only the plain text and failing read cases set a reason. For the others it stays empty, and
    // searching for an empty string succeeds at position 0, so those cases are held to the general
    // message alone.
    EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("OpenSource_"), std::string::npos) << result.err;
    // The failed source is released: the next one opens.
    EXPECT_EQ(result.err.find("HaveFileAlready"), std::string::npos) << result.err;
    // The bad file is left alone; the others are handled; the output is theirs only.
    sandbox->expectFiles(sandbox->sourceDir(), {{badName, badBytes}});
    // With no good source there is no clean output to compare with, and the target directory must
    // not have gained anything.
    if (c.alone) {
        EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), targetBefore);
        return;
    }
    const Files clean = cleanTarget(makeSandbox, c.format, good);
    // Guards the comparison after it: two empty maps would be equal and would prove nothing.
    EXPECT_FALSE(clean.empty());
    EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), clean);
    // The next run still names it and touches nothing.
    const ProcessResult again = convertDeleting(*sandbox, c.format);
    EXPECT_EQ(again.exitCode, 2) << again.out;
    EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), clean);
    sandbox->expectFiles(sandbox->sourceDir(), {{badName, badBytes}});
}

// Checks that a file named "Collector-x.make" is passed over by name. It holds a valid dump, so if
// it were taken it would be converted and deleted, and both the source and the target checks would
// notice.
void expectWorkingNamesNeverTaken(const SandboxMaker& makeSandbox, const std::string& format,
                                  const std::string& goodDump) {
    const std::vector<Dump> good = {{goodDump, dumpAt(1705312800), "a.data"}};
    const Files clean = cleanTarget(makeSandbox, format, good);
    // Runs once without a pattern and once with "*", which matches the name too: an explicit
    // pattern must not bring the file in.
    for (const std::vector<std::string>& pattern :
         {std::vector<std::string>{}, std::vector<std::string>{"--srcpattern", "*"}}) {
        const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
        sandbox->addDumps(good);
        const std::string working =
            readFile(sandbox->addDump(goodDump, dumpAt(1705313100, "hostB"), "Collector-x.make"));
        // The good dump beside it is still converted, so the run succeeds and its output equals
        // that of a run over "a.data" alone.
        const ProcessResult result = convertDeleting(*sandbox, format, pattern);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        sandbox->expectFiles(sandbox->sourceDir(), {{"Collector-x.make", working}});
        EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), clean);
    }
    // Chosen by the pattern alone: nothing to convert.
    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    const std::string working = readFile(sandbox->addDump(goodDump, DumpMeta(), "Collector-x.make"));
    const ProcessResult result = convertDeleting(*sandbox, format, {"--srcpattern", "*.make"});
    // Here the pattern selects nothing but the working name, which leaves no source at all. That
    // is an error with exit code 2, unlike above, where one source remained.
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    sandbox->expectFiles(sandbox->sourceDir(), {{"Collector-x.make", working}});
    EXPECT_TRUE(sandbox->names(sandbox->targetDir()).empty());
}

// A signature that does not verify is reported but does not stop the conversion: the run ends with
// 0, the source is deleted, rows are written, and the log holds an entry at error level.
void expectBadSignatureLogged(PollParserSandbox& sandbox, const std::string& format,
                              const std::string& goodDump) {
    const std::string path = sandbox.addDump(goodDump, DumpMeta(), "a.data");
    std::string bytes = readFile(path);
    // A signed byte changed: the host of the meta block.
    const std::size_t host = bytes.find("hostA");
    // Has to end the check and not just record a failure, because the position is used as an index
    // right after it.
    ASSERT_NE(host, std::string::npos);
    // "hostA" becomes "hostZ". One byte is replaced by another, so the lengths in the file stay
    // right and only the signed content differs.
    bytes[host + 4] = 'Z';
    writeFile(path, bytes);
    const ProcessResult result = convertDeleting(sandbox, format);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(sandbox.names(sandbox.sourceDir()).empty());
    EXPECT_GT(rowCount(sandbox), 0u);
    const std::string log = logText(sandbox);
    const std::size_t entry = log.find("The signature of the source file \"" + path + "\" does not verify");
    ASSERT_NE(entry, std::string::npos) << log;
    // Finds the start of the entry's line and compares the level there. If the entry is on the
    // first line, rfind returns npos, and adding 1 wraps it to 0, the start of the text.
    EXPECT_EQ(log.compare(log.rfind('\n', entry) + 1, 5, "ERROR"), 0) << log;
}

// Starts from a journal that claims "a.data" was converted when it had another identity. Finishing
// that journal must not delete the file now at that path, since its contents have not been
// converted; the same run then converts it along with "b.data".
void expectChangedSourceLeftForTheNextRun(const SandboxMaker& makeSandbox, const std::string& format,
                                          const std::string& goodDump) {
    const std::vector<Dump> dumps = {{goodDump, dumpAt(1705312800), "a.data"},
                                     {goodDump, dumpAt(1705313100, "hostB"), "b.data"}};
    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    sandbox->addDumps(dumps);
    const std::string a = sandbox->sourceDir() + "/a.data";
    // A committed run that converted "a.data" as it was before it was written to (another
    // size and time) and has not handled it yet.
    writeFile(sandbox->targetDir() + "/" + sandbox->program() + ".journal",
              "zarvel-output-journal\t1\nhandling\tdelete\nsource\t" + a + "\t7:1\ncommit\n");

    // Warnings are written to the log.
    const ProcessResult next = convertDeleting(*sandbox, format, {"--debug", "warning"});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    const std::string log = logText(*sandbox);
    const std::size_t warning =
        log.find("The source file \"" + a + "\" is no longer the file that was converted");
    ASSERT_NE(warning, std::string::npos) << log;
    EXPECT_EQ(log.compare(log.rfind('\n', warning) + 1, 7, "WARNING"), 0) << log;
    // Left by the completion and on no list: converted as the new file it is, with the
    // other one, as one clean run converts both.
    EXPECT_TRUE(sandbox->names(sandbox->sourceDir()).empty());
    EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), cleanTarget(makeSandbox, format, dumps));
}

namespace {

// Runs the program in the sandbox with an environment of its own.
ProcessResult runWith(const PollParserSandbox& sandbox, const Environment& env,
                      const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {programPath(sandbox.program())};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv, env, sandbox.root(), "", 120);
}

// Gives the arguments as a list, so that a check can use the same ones with a changed environment
// and again for the plain run after it.
std::vector<std::string> deletingArguments(const PollParserSandbox& sandbox, const std::string& format) {
    return {"--srcdir", sandbox.sourceDir(), "--trgdir", sandbox.targetDir(), "--srcfilehandling",
            "delete",   "--format",          format};
}

} // namespace

// Losing the log is a failure of the run and not of a source: it has to end with one message that
// names the log, with sources and target unchanged. This is checked for a log that cannot be
// written and for one that cannot be opened.
void expectLogFailureEndsTheRun(const SandboxMaker& makeSandbox, const std::string& format,
                                const std::string& goodDump) {
    const std::vector<Dump> dumps = {{goodDump, dumpAt(1705312800), "a.data"},
                                     {goodDump, dumpAt(1705313100, "hostB"), "c.data"}};
    for (const bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "the log cannot be opened" : "the log cannot be written");
        const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
        sandbox->addDumps(dumps);
        // The signature of "b.data" does not verify: its error entry, written while it is
        // converted, is the run's first log entry.
        const std::string b = sandbox->addDump(goodDump, dumpAt(1705312900), "b.data");
        std::string bytes = readFile(b);
        // Changes the last letter of the host, five letters long, without moving anything else in
        // the file.
        bytes[bytes.find("hostA") + 4] = 'Z';
        writeFile(b, bytes);
        // Both directories are read after the bad signature is in place and before the first run,
        // so the comparisons below start from exactly what the program was given.
        const Files sources = filesIn(*sandbox, sandbox->sourceDir());
        const Files target = filesIn(*sandbox, sandbox->targetDir());
        const std::vector<std::string> arguments = deletingArguments(*sandbox, format);
        Environment env = sandbox->environment();
        ProcessResult result;
        std::string said;
        if (!opening) {
            // A log beyond the file-size limit cannot grow; the run's other files stay below it.
            writeFile(sandbox->path("logs/" + applicationName(*sandbox) + ".log"),
                      std::string(64 * 1024, 'x'));
            // The existing log of 65536 bytes is already past the limit of 32768, so its next
            // entry fails.
            env.fileSizeLimit = 32 * 1024;
            result = runWith(*sandbox, env, arguments);
            said = "Failed to write to log file";
        } else {
            // The first file step whose failure is the log's open.
            said = "Failed to open log file";
            // Tries failing step 1, then 2 and so on up to 40, until the message about opening the
            // log appears, so the check need not know which step that is. Earlier steps fail for
            // other reasons and all attempts use the same sandbox, hence the sources are compared
            // after each one. If no step fits, the checks below fail on the last result.
            for (int step = 1; step <= 40 && result.err.find(said) == std::string::npos; ++step) {
                env.set["ZARVEL_TEST_FAIL_AT_STEP"] = std::to_string(step) + ":EIO";
                result = runWith(*sandbox, env, arguments);
                ASSERT_EQ(filesIn(*sandbox, sandbox->sourceDir()), sources) << "step " << step;
            }
            // This is the system's text for EIO, the error that was injected, so the message has
            // to pass on the real cause.
            EXPECT_NE(result.err.find("Input/output error"), std::string::npos) << result.err;
        }
        // Said once, naming the log; no source blamed, none touched, nothing published.
        EXPECT_EQ(result.exitCode, 2) << result.err;
        const std::vector<std::string> lines = linesOf(result.err);
        // Ends the check when the count is wrong, because the next line reads the first element.
        ASSERT_EQ(lines.size(), 1u) << result.err;
        // Searching backwards from position 0 can only match at 0, so this tests how the line
        // begins.
        EXPECT_EQ(lines[0].rfind(applicationName(*sandbox) + ": " + said, 0), 0u) << result.err;
        EXPECT_EQ(result.err.find("cannot be converted"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("HaveFileAlready"), std::string::npos) << result.err;
        EXPECT_EQ(filesIn(*sandbox, sandbox->sourceDir()), sources);
        EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), target);
        // With its log back, the next run converts every source.
        std::remove(sandbox->path("logs/" + applicationName(*sandbox) + ".log").c_str());
        const ProcessResult next = sandbox->run(arguments);
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_TRUE(sandbox->names(sandbox->sourceDir()).empty());
    }
}

// Source and target are one directory, and the sources are left in place. The second run therefore
// finds the output of the first beside the real sources and must neither convert it nor complain
// about it.
void expectOwnOutputNeverASource(const SandboxMaker& makeSandbox, const std::string& format,
                                 const std::string& goodDump) {
    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    sandbox->addDumps(
        {{goodDump, dumpAt(1705312800), "a.data"}, {goodDump, dumpAt(1705313100, "hostB"), "c.data"}});
    const std::string source = sandbox->sourceDir();
    // The same directory spelt otherwise.
    const std::vector<std::string> arguments = {"--srcdir",          source,  "--trgdir", source + "/./",
                                                "--srcfilehandling", "leave", "--format", format};
    for (int run = 1; run <= 2; ++run) {
        const ProcessResult result = sandbox->run(arguments);
        EXPECT_EQ(result.exitCode, 0) << "run " << run << ": " << result.err;
        // Exact equality, so that even a harmless looking message about the program's own files
        // fails the check.
        EXPECT_EQ(result.err, "") << "run " << run;
    }
    EXPECT_EQ(logText(*sandbox).find("cannot be converted"), std::string::npos) << logText(*sandbox);
    // The sources are left; the output of both runs is beside them.
    const std::vector<std::string> names = sandbox->names(source);
    // More than the two sources have to be there, otherwise no output was written and the check
    // would have shown nothing.
    EXPECT_GT(names.size(), 2u);
    for (const std::string name : {"a.data", "c.data"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// Covers five directories without a usable source: empty, holding only a pipe, a link or a
// subdirectory, or holding a dump that the pattern misses. Each one has to give the same single
// message and stay as it was.
void expectNoSourceFileSaid(const SandboxMaker& makeSandbox, const std::string& goodDump) {
    struct NoSource {
        // Serves as the trace label and also selects the setup below, so the texts have to match
        // the comparisons there. "empty" matches none of them, which leaves the directory empty.
        const char* name;
        const char* pattern; // "" for none
    };
    for (const NoSource& c : {NoSource{"empty", ""}, NoSource{"pipe", ""}, NoSource{"link", ""},
                              NoSource{"subdirectory", ""}, NoSource{"no match", "*.raw"}}) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
        const std::string source = sandbox->sourceDir();
        const std::string entry = source + "/entry";
        const std::string name = c.name;
        if (name == "pipe") {
            ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
        } else if (name == "link") {
            // The link points to a valid dump moved out of the source directory. If the program
            // followed it there would be something to convert, so it is passed over for being a
            // link and not for its contents.
            const std::string dump = sandbox->addDump(goodDump, DumpMeta(), "a.data");
            ASSERT_EQ(std::rename(dump.c_str(), sandbox->path("a.data").c_str()), 0);
            ASSERT_EQ(symlink(sandbox->path("a.data").c_str(), entry.c_str()), 0);
        } else if (name == "subdirectory") {
            ASSERT_EQ(mkdir(entry.c_str(), 0700), 0);
        } else if (name == "no match") {
            sandbox->addDump(goodDump, DumpMeta(), "a.data");
        }
        const std::vector<std::string> before = sandbox->names(source);
        std::vector<std::string> arguments = deletingArguments(*sandbox, "csv");
        // Without a pattern argument the message is expected to name "*", so the expected text
        // uses it, but the argument itself is not passed.
        const std::string pattern = *c.pattern != '\0' ? c.pattern : "*";
        if (*c.pattern != '\0') {
            arguments.push_back("--srcpattern");
            arguments.push_back(pattern);
        }
        const ProcessResult result = sandbox->run(arguments);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        const std::string said = "No source file in the directory \"" + source + "\" matches the pattern \"" +
                                 pattern + "\" (only regular files are sources)";
        // Compares the whole of standard error, so a second message or a repeated one fails too.
        EXPECT_EQ(result.err, applicationName(*sandbox) + ": " + said + "\n");
        const std::string log = logText(*sandbox);
        const std::size_t entryAt = log.find(said);
        ASSERT_NE(entryAt, std::string::npos) << log;
        EXPECT_EQ(log.compare(log.rfind('\n', entryAt) + 1, 5, "ERROR"), 0) << log;
        EXPECT_EQ(sandbox->names(source), before);
    }
}

// Two sources are waiting, so an error raised for each source would appear twice. It has to appear
// once, with the sources unchanged and the target directory empty. The key path is tried as a
// missing file and as a directory.
void expectUnreadableKeyFileSaidOnce(const SandboxMaker& makeSandbox, const std::string& goodDump) {
    for (const bool directory : {false, true}) {
        const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
        sandbox->addDumps(
            {{goodDump, dumpAt(1705312800), "a.data"}, {goodDump, dumpAt(1705313100, "hostB"), "c.data"}});
        const std::string keys = sandbox->path(directory ? "keys" : "missing.keys");
        if (directory) {
            ASSERT_EQ(mkdir(keys.c_str(), 0700), 0);
        }
        const Files sources = filesIn(*sandbox, sandbox->sourceDir());
        Environment env = sandbox->environment();
        env.set["ZARVEL_SIGNATURE_KEYS"] = keys;
        const ProcessResult result = runWith(*sandbox, env, deletingArguments(*sandbox, "zarvel"));
        EXPECT_EQ(result.exitCode, 2);
        const std::string said = "Cannot read the signature key file \"" + keys +
                                 "\": " + (directory ? "Is a directory" : "No such file or directory");
        EXPECT_EQ(result.err, applicationName(*sandbox) + ": " + said + "\n");
        EXPECT_NE(logText(*sandbox).find(said), std::string::npos);
        EXPECT_EQ(filesIn(*sandbox, sandbox->sourceDir()), sources);
        EXPECT_TRUE(sandbox->names(sandbox->targetDir()).empty());
    }
}

namespace {

// Packs a device into one number, major part in the upper 32 bits: major 8 and minor 1 give
// 34359738369. The cast widens the value first, since shifting a 32-bit value by 32 is undefined.
std::string deviceText(dev_t device) {
    return std::to_string((static_cast<unsigned long long>(major(device)) << 32) | minor(device));
}

// The identity that a run records for a converted source file, and for its directory.
std::string recordedIdentity(const std::string& path) {
    // Joins device, inode, size and modification time as "device:inode:size:seconds.nanoseconds".
    // The text has to match what the program computes for the same file, or the entries written by
    // hand below would look like changed files.
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    char nanoseconds[16];
    // Padded to nine digits, so 5 nanoseconds become "000000005" and not a fraction that reads as
    // half a second.
    std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(info.st_mtim.tv_nsec));
    return deviceText(info.st_dev) + ":" + std::to_string(info.st_ino) + ":" + std::to_string(info.st_size) +
           ":" + std::to_string(info.st_mtim.tv_sec) + "." + nanoseconds;
}

std::string recordedDirectoryIdentity(const std::string& path) {
    // Only device and inode are used here. A directory's times change whenever an entry is added
    // or removed, while its inode stays the same when it is renamed within the file system, which
    // the renaming cases rely on.
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return deviceText(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// The dump at the path compressed to "<path>.gz" (the plain file removed); the new path.
std::string compressed(const std::string& path) {
    const std::string bytes = readFile(path);
    ZarvelCorelib::File file(path + ".gz");
    // The result of the close counts as well, because data still buffered is written then. The
    // plain file is removed afterwards, so that only one source is left.
    EXPECT_TRUE(file.openWrite() && file.writeString(bytes) && file.close()) << path;
    unlink(path.c_str());
    return path + ".gz";
}

// Another file with the same bytes and the same times renamed over the path.
void replaceBySameSizeAndTime(const std::string& path) {
    // The copy exists beside the original until the rename, so the two have different inodes. Size
    // and modification time are made equal, which leaves the inode as the only recorded part that
    // can show the replacement.
    const std::string copy = path + ".copy";
    writeFile(copy, readFile(path));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
    ASSERT_EQ(rename(copy.c_str(), path.c_str()), 0);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const AfterCommitCase& c) {
    return out << c.name;
}

// The second text selects the branch in runAfterCommitCase and has to match the comparisons there.
// The third tells whether "a.data" is compressed.
std::vector<AfterCommitCase> afterCommitCases() {
    return {{"replaced plain", "replaced", false},
            {"replaced gzip", "replaced", true},
            {"source directory renamed", "source directory renamed", false},
            {"target moved", "target moved", false},
            {"link", "link", false},
            {"pending then source directory renamed", "pending renamed", false},
            {"pending of a directory that cannot be seen", "pending gone", false}};
}

// Sets up what a run leaves when it has committed its output but not yet handled its source,
// changes something on disk, and lets the next run finish. The two pending cases use a pending
// list and return early; the others use a journal. Each compares the final target with clean runs,
// so that rows lost or written twice show up.
void runAfterCommitCase(const SandboxMaker& makeSandbox, const std::string& format, const AfterCommitCase& c,
                        const std::string& goodDump) {
    const Dump dumpA = {goodDump, dumpAt(1705312800), "a.data"};
    const Dump dumpB = {goodDump, dumpAt(1705313100, "hostB"), "b.data"};
    // What clean runs, one over each group of dumps in turn, leave ("a.data" compressed
    // when the case's is).
    const auto cleanRuns = [&](const std::vector<std::vector<Dump>>& groups) {
        const std::unique_ptr<PollParserSandbox> clean = makeSandbox();
        for (const std::vector<Dump>& dumps : groups) {
            clean->addDumps(dumps);
            // The existence test is needed because a group may hold only "b.data", as the second
            // one does in the comparison at the end.
            if (c.gzip && std::filesystem::exists(clean->sourceDir() + "/a.data"))
                compressed(clean->sourceDir() + "/a.data");
            // Deleting the sources empties the directory, so the next group is converted alone
            // while its output adds to the same target. Two groups therefore stand for two runs in
            // a row, not for one run over both.
            EXPECT_EQ(convertDeleting(*clean, format).exitCode, 0);
        }
        return filesIn(*clean, clean->targetDir());
    };
    const auto cleanRun = [&](const std::vector<Dump>& dumps) { return cleanRuns({dumps}); };

    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    sandbox->addDumps({dumpA, dumpB});
    std::string a = sandbox->sourceDir() + "/a.data";
    if (c.gzip)
        a = compressed(a);
    std::string sourceDir = sandbox->sourceDir();
    std::string targetDir = sandbox->targetDir();
    // The list and the journal are written here before the program has run in this sandbox, so the
    // directory has to exist by now. The result is not checked, since it may be there already.
    mkdir(targetDir.c_str(), 0755);
    if (c.change == "pending renamed" || c.change == "pending gone") {
        // A converted source whose handling is pending: in the run's directory, renamed
        // since; or in another directory, removed since (which the run cannot tell from one
        // unmounted or moved aside: the entry stays).
        std::string pendingSource = a;
        const std::string gone = sandbox->path("gone");
        if (c.change == "pending gone") {
            mkdir(gone.c_str(), 0755);
            pendingSource = gone + "/c.data";
            writeFile(pendingSource, "c");
        }
        const std::string parent = pendingSource.substr(0, pendingSource.rfind('/'));
        // Both identities are taken now, while the paths still exist: the directory is removed or
        // renamed next, and the entry has to describe it as it was before.
        writeFile(targetDir + "/" + sandbox->program() + ".pending",
                  "zarvel-pending-handling\t2\ndelete\t" + pendingSource + "\t" +
                      recordedIdentity(pendingSource) + "\t" + recordedDirectoryIdentity(parent) + "\n");
        if (c.change == "pending gone") {
            std::filesystem::remove_all(gone);
        } else {
            // The entry keeps the old path. Only the identity of the directory still links it to
            // the renamed one.
            const std::string renamed = sandbox->path("renamed-src");
            ASSERT_EQ(rename(sourceDir.c_str(), renamed.c_str()), 0);
            sourceDir = renamed;
        }
        const ProcessResult run = sandbox->run({"--srcdir", sourceDir, "--trgdir", targetDir,
                                                "--srcfilehandling", "delete", "--format", format, "--debug",
                                                "warning"});
        const std::string message = run.out + run.err + logText(*sandbox);
        EXPECT_EQ(run.exitCode, 0) << message;
        EXPECT_TRUE(sandbox->names(sourceDir).empty()) << message;
        const std::string list = sandbox->program() + ".pending";
        if (c.change == "pending gone") {
            EXPECT_NE(
                run.err.find("\"" + gone + "\" cannot be seen (No such file or directory): 1 converted"),
                std::string::npos)
                << message;
            Files files = filesIn(*sandbox, targetDir);
            // The entry has to survive in the list. If the list is missing, the lookup creates an
            // empty text and the search fails, so that is reported as well.
            EXPECT_NE(files[list].find(pendingSource), std::string::npos) << files[list];
            // A clean run leaves no such list, so it is taken out before the comparison. Here
            // "a.data" was an ordinary source and is converted together with "b.data".
            files.erase(list);
            EXPECT_EQ(files, cleanRun({dumpA, dumpB})) << message;
        } else {
            // The pending entry was carried out, so the list is gone. No output for "a.data" was
            // put into the target, hence the result has to be that of "b.data" alone; rows of
            // "a.data" would mean it was converted again.
            EXPECT_FALSE(std::filesystem::exists(targetDir + "/" + list)) << message;
            // Handled as pending, not converted again.
            EXPECT_EQ(filesIn(*sandbox, targetDir), cleanRun({dumpB})) << message;
        }
        return;
    }
    // The committed run converted "a" and has not handled it yet. Where "a" stays the
    // converted file, its output is that of a clean run over it, with the data logs held.
    std::string journal = "zarvel-output-journal\t3\n";
    // Puts the output of the earlier run in place. For the replaced file none is written, because
    // that file is expected to be converted again with "b.data" in one run.
    if (c.change != "replaced")
        for (const auto& [name, bytes] : cleanRun({dumpA})) {
            const bool dataLog = name.size() > 5 && name.compare(name.size() - 5, 5, ".data") == 0;
            // A data log of a committed run waits under another name, so "x.data" is stored as
            // "x.pending" and listed in the journal. Other files are stored under their own names
            // and are not listed.
            const std::string held = dataLog ? name.substr(0, name.size() - 5) + ".pending" : name;
            writeFile(targetDir + "/" + held, bytes);
            if (dataLog)
                journal += "datalog\t" + targetDir + "/" + held + "\n";
        }
    // The identities are those before the change below, which is what the program has to compare
    // with. The commit line comes last and ends the journal.
    journal += "handling\tdelete\nsource\t" + a + "\t" + recordedIdentity(a) + "\t" +
               recordedDirectoryIdentity(sourceDir) + "\ncommit\n";
    writeFile(targetDir + "/" + sandbox->program() + ".journal", journal);

    if (c.change == "replaced")
        replaceBySameSizeAndTime(a);
    if (c.change == "link") {
        const std::string outside = sandbox->path("outside");
        writeFile(outside, "not a source\n");
        // The old file has to go first, since symlink fails if the name exists.
        unlink(a.c_str());
        ASSERT_EQ(symlink(outside.c_str(), a.c_str()), 0);
    }
    if (c.change == "source directory renamed") {
        const std::string renamed = sandbox->path("renamed-src");
        ASSERT_EQ(rename(sourceDir.c_str(), renamed.c_str()), 0);
        sourceDir = renamed;
    }
    if (c.change == "target moved") {
        const std::string moved = sandbox->path("moved-out");
        // The journal moves along with the directory, but the paths inside it still name the old
        // place, so the held data logs have to be found in the new one.
        ASSERT_EQ(rename(targetDir.c_str(), moved.c_str()), 0);
        targetDir = moved;
    }

    const ProcessResult run = sandbox->run({"--srcdir", sourceDir, "--trgdir", targetDir, "--srcfilehandling",
                                            "delete", "--format", format, "--debug", "warning"});
    const std::string message = run.out + run.err + logText(*sandbox);
    EXPECT_FALSE(std::filesystem::exists(targetDir + "/" + sandbox->program() + ".journal")) << message;
    // The file name alone is taken from the old path, which covers a renamed source directory as
    // well as "a.data.gz".
    const std::string aNow = sourceDir + "/" + a.substr(a.rfind('/') + 1);
    if (c.change == "replaced") {
        // Not the file converted: left by the completion, and converted as the new file it is.
        EXPECT_EQ(run.exitCode, 0) << message;
        EXPECT_NE(message.find("The source file \"" + aNow + "\" is no longer the file that was converted"),
                  std::string::npos)
            << message;
    } else if (c.change == "link") {
        // Only its handling is refused, and named; the rest of the journal is completed.
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_NE(run.err.find("\"" + aNow + "\" is not handled"), std::string::npos) << message;
        struct stat info;
        // Looks at the link itself without following it, which shows that the link was neither
        // deleted nor replaced.
        EXPECT_EQ(lstat(aNow.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        // Removed by the check, so that the test for an empty source directory below holds for
        // this case too.
        unlink(aNow.c_str());
    } else {
        EXPECT_EQ(run.exitCode, 0) << message;
    }
    EXPECT_TRUE(sandbox->names(sourceDir).empty()) << message;
    // Every row once: as one clean run over both where "a" is converted again, else as a
    // clean run over "a" (the journal's) and then one over "b".
    EXPECT_EQ(filesIn(*sandbox, targetDir),
              c.change == "replaced" ? cleanRun({dumpA, dumpB}) : cleanRuns({{dumpA}, {dumpB}}))
        << message;
}

namespace {

// The stand-in runtime of each dumper: the variable naming its machine, and the kind of
// dump it prints.
struct DumperInfo {
    const char* dumper;
    const char* machineVariable;
    // Names the file under "samples" that is used when a run gives no machine text of its own.
    const char* sample;
    // Used in the case names, and in the message saying which kind of dump a source is not.
    const char* kind;
    const char* dataType;
};
const DumperInfo dumpers[] = {
    {"wexlo", "ZARVEL_SIM_WIBUKEY", "wibukey-machine.txt", "WibuKey", "wibukey-dump"},
    {"vintrey", "ZARVEL_SIM_VECTOR", "vector-machine.txt", "Vector", "vector-dump"},
    {"corbly", "ZARVEL_SIM_CODEMETER", "codemeter-machine.txt", "CodeMeter", "codemeter-dump"}};

// An unknown name is recorded as a failure, and the first entry is returned so that the caller
// still has a valid reference.
const DumperInfo& dumperInfo(const std::string& dumper) {
    for (const DumperInfo& info : dumpers)
        if (dumper == info.dumper)
            return info;
    ADD_FAILURE() << "no dumper " << dumper;
    return dumpers[0];
}

} // namespace

std::ostream& operator<<(std::ostream& out, const OtherKindCase& c) {
    return out << c.name;
}

std::string printedDump(const PollParserSandbox& sandbox, const DumperRun& run) {
    // The same run prints the same dump: each is printed once per process.
    static std::mutex lock;
    static std::map<std::string, std::string> printed;
    // The key joins everything in the run that shapes the output: dumper, machine text and
    // arguments. The sandbox is not part of it, so a dump printed in one sandbox is reused in
    // others.
    std::string key = run.dumper + "\n" + run.machine;
    for (const std::string& argument : run.arguments)
        key += "\n" + argument;
    // Held until the dumper has finished, so a second thread asking for the same dump waits and
    // then finds it in the map.
    const std::lock_guard<std::mutex> held(lock);
    const auto known = printed.find(key);
    if (known != printed.end())
        return known->second;
    const DumperInfo& info = dumperInfo(run.dumper);
    const std::string machine = sandbox.path(std::string("machine-") + info.dumper + ".txt");
    writeFile(machine,
              run.machine.empty() ? readFile(sourceDirectory() + "/samples/" + info.sample) : run.machine);
    Environment env = sandbox.environment();
    env.set[info.machineVariable] = machine;
    env.set["ZARVEL_SIM_IPV4_ADDRESSES"] = "192.0.2.10,192.0.2.20";
    std::vector<std::string> argv = {programPath(info.dumper)};
    argv.insert(argv.end(), run.arguments.begin(), run.arguments.end());
    const ProcessResult result = runProcess(argv, env);
    // Only a timeout or a signal counts as a failure. The exit code is not looked at, because
    // several runs ask for a dumper's failure output on purpose.
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    // The output is stored even when it is empty, which one of the failure cases expects.
    return printed[key] = result.out;
}

// Pairs each foreign dumper's sample with both formats and both ways of handling: for a dumper
// from the table that is 2 * 2 * 2 = 8 cases, all of which have to be refused.
std::vector<OtherKindCase> otherKindCases(const std::string& ownDumper) {
    std::vector<OtherKindCase> cases;
    for (const DumperInfo& other : dumpers) {
        if (other.dumper == ownDumper)
            continue;
        for (const std::string format : {"csv", "zarvel"})
            for (const std::string handling : {"delete", "rename"})
                cases.push_back({std::string(other.kind) + " sample " + format + " " + handling,
                                 {other.dumper},
                                 true,
                                 format,
                                 handling});
    }
    return cases;
}

std::vector<OtherKindCase> otherKindFailureCases(const std::string& ownDumper) {
    // The other dumpers' output on their failure paths. The version output of wexlo and
    // vintrey is the same text: either converts the other's.
    const bool codeMeter = ownDumper == "corbly";
    const std::vector<OtherKindCase> all = {
        {"WibuKey usage", {"wexlo", "", {"--bogus"}}, true},
        {"WibuKey version", {"wexlo", "", {"--version"}}, codeMeter},
        {"WibuKey runtime not usable", {"wexlo", "fail check 5\n"}, true},
        {"WibuKey no text and runtime not usable", {"wexlo", "fail text 4\nfail check 5\n"}, true},
        {"WibuKey no dongle", {"wexlo", "dll Version 6.30 of 2023-Nov-07 (Build 3045)\n"}, true},
        {"Vector usage", {"vintrey", "", {"--bogus"}}, true},
        {"Vector version", {"vintrey", "", {"--version"}}, codeMeter},
        {"Vector library not opened", {"vintrey", "fail open 3\n"}, true},
        {"Vector no channels", {"vintrey", "dll 8.2.46\n"}, true},
        {"CodeMeter nothing printed", {"corbly", "fail access 5\n"}, true},
        {"CodeMeter no container", {"corbly", "version 7.60 5625 2023-11-14 1\n"}, true},
        {"CodeMeter version", {"corbly", "", {"--version"}}, true},
        {"CodeMeter usage", {"corbly", "", {"--help"}}, true}};
    // Drops the dumper's own entries, which leaves 8 cases for "wexlo" and 9 each for "vintrey"
    // and "corbly". Format and handling are not set in the table, so they keep their defaults.
    std::vector<OtherKindCase> cases;
    for (const OtherKindCase& c : all)
        if (c.run.dumper != ownDumper)
            cases.push_back(c);
    return cases;
}

// Mixes a foreign dump with two good ones. When it is to be refused, it has to be named and left
// alone while the good ones are handled; when it is not, all three are handled and the run
// succeeds.
void runOtherKindCase(const SandboxMaker& makeSandbox, const OtherKindCase& c, const std::string& ownDumper,
                      const std::string& goodDump) {
    const std::vector<Dump> good = {{goodDump, dumpAt(1705312800), "a.data"},
                                    {goodDump, dumpAt(1705313100, "hostB"), "c.data"}};
    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    sandbox->addDumps(good);
    const DumperInfo& other = dumperInfo(c.run.dumper);
    // Stored by the collection service under its own data type; its host and time sort it
    // after the good ones, so that it would be the last file of the output.
    DumpMeta meta = dumpAt(1705313400, "hostZ");
    meta.dataType = other.dataType;
    const std::string bad = sandbox->addDump(printedDump(*sandbox, c.run), meta, "b.data");
    // Read before the run, since a source that is accepted may be deleted or renamed by it.
    const std::string badBytes = readFile(bad);

    const ProcessResult result = convertHandling(*sandbox, c.format, c.handling);
    const std::vector<std::string> sources = sandbox->names(sandbox->sourceDir());
    const std::string handled = c.handling == "rename" ? ".parsed" : "";
    std::vector<std::string> expected;
    // Works out the names that should remain. For a refused "b", deletion leaves only "b.data",
    // and renaming leaves "a.parsed", "b.data" and "c.parsed". For an accepted one, deletion
    // leaves nothing and renaming leaves three ".parsed" files.
    for (const std::string name : {"a", "b", "c"})
        if (name == "b" && c.refused)
            expected.push_back("b.data");
        else if (!handled.empty())
            expected.push_back(name + handled);
    EXPECT_EQ(sources, expected);
    if (!c.refused) {
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        return;
    }
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    // The message names the kind this program expects, not the kind that was found, so it is
    // looked up by the program's own dumper.
    const std::string named = "The source file \"" + bad +
                              "\" cannot be converted: it is no " +
                              dumperInfo(ownDumper).kind + " dump: ";
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
    // Left byte for byte; the output is exactly that of a clean run over the good ones.
    EXPECT_EQ(readFile(bad), badBytes);
    // The clean run uses the same handling as the case, so that the two runs differ only in the
    // foreign dump.
    EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), cleanTarget(makeSandbox, c.format, good, c.handling));
}

} // namespace ZarvelTest
