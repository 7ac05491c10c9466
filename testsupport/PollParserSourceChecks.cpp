#include "PollParserSourceChecks.h"

#include "FileContents.h"
#include "PollParserHandling.h"

#include <map>

namespace ZarvelTest {
namespace {

using Files = std::map<std::string, std::string>;

Files filesIn(const PollParserSandbox& sandbox, const std::string& directory) {
    Files files;
    for (const std::string& name : sandbox.names(directory))
        files[name] = readFile(directory + "/" + name);
    return files;
}

std::string logText(const PollParserSandbox& sandbox) {
    std::string text;
    for (const std::string& name : sandbox.names(sandbox.path("logs")))
        text += readFile(sandbox.path("logs/" + name));
    return text;
}

std::vector<std::string> deleting(const std::string& format) {
    return {"--srcfilehandling", "delete", "--format", format};
}

ProcessResult convertDeleting(const PollParserSandbox& sandbox, const std::string& format,
                              const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"--srcdir", sandbox.sourceDir(), "--trgdir", sandbox.targetDir()};
    for (const std::vector<std::string>& part : {deleting(format), more})
        arguments.insert(arguments.end(), part.begin(), part.end());
    return sandbox.run(arguments);
}

// The target files of a clean run that deletes its sources over the dumps.
Files cleanTarget(const SandboxMaker& makeSandbox, const std::string& format,
                  const std::vector<Dump>& dumps) {
    const std::unique_ptr<PollParserSandbox> clean = makeSandbox();
    clean->addDumps(dumps);
    const ProcessResult result = convertDeleting(*clean, format);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    return filesIn(*clean, clean->targetDir());
}

// A record data log as the program itself writes it: the output of a clean run.
std::string recordsDataLog(const SandboxMaker& makeSandbox, const std::string& goodDump) {
    const std::unique_ptr<PollParserSandbox> writer = makeSandbox();
    writer->addDump(goodDump, DumpMeta(), "a.data");
    EXPECT_EQ(convertDeleting(*writer, "zarvel").exitCode, 0);
    for (const auto& [name, bytes] : filesIn(*writer, writer->targetDir()))
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".data") == 0)
            return bytes;
    ADD_FAILURE() << "no data log written";
    return std::string();
}

} // namespace

std::ostream& operator<<(std::ostream& out, const UnconvertibleCase& c) {
    return out << c.name;
}

std::vector<UnconvertibleCase> unconvertibleCases(const std::vector<std::string>& badDumps) {
    std::vector<UnconvertibleCase> cases;
    for (const std::string format : {"csv", "zarvel"}) {
        cases.push_back({"text file " + format, format, BadSource::PlainText});
        cases.push_back({"empty file " + format, format, BadSource::Empty});
        cases.push_back({"record data log " + format, format, BadSource::RecordsDataLog});
        cases.push_back({"only source text file " + format, format, BadSource::PlainText, "", true});
        for (std::size_t n = 0; n < badDumps.size(); ++n)
            cases.push_back({"dump " + std::to_string(n + 1) + " " + format, format, BadSource::WrappedDump,
                             badDumps[n]});
    }
    return cases;
}

void runUnconvertibleCase(const SandboxMaker& makeSandbox, const UnconvertibleCase& c,
                          const std::string& goodDump) {
    const std::vector<Dump> good = {{goodDump, dumpAt(1705312800), "a.data"},
                                    {goodDump, dumpAt(1705313100, "hostB"), "c.data"}};
    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    const Files targetBefore = filesIn(*sandbox, sandbox->targetDir());
    if (!c.alone)
        sandbox->addDumps(good);
    const std::string bad = sandbox->sourceDir() + "/b.data";
    switch (c.bad) {
    case BadSource::PlainText:
        writeFile(bad, "plain text, no data log\n");
        break;
    case BadSource::Empty:
        writeFile(bad, "");
        break;
    case BadSource::RecordsDataLog:
        writeFile(bad, recordsDataLog(makeSandbox, goodDump));
        break;
    case BadSource::WrappedDump:
        sandbox->addDump(c.dump, dumpAt(1705312900), "b.data");
        break;
    }
    const std::string badBytes = readFile(bad);

    const ProcessResult result = convertDeleting(*sandbox, c.format);
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    // Named, with the reason, on standard error and in the log.
    const std::string named = "The source file \"" + bad + "\" cannot be converted: ";
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
    EXPECT_NE(logText(*sandbox).find(named), std::string::npos);
    // The bad file is left alone; the others are handled; the output is theirs only.
    sandbox->expectFiles(sandbox->sourceDir(), {{"b.data", badBytes}});
    if (c.alone) {
        EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), targetBefore);
        return;
    }
    const Files clean = cleanTarget(makeSandbox, c.format, good);
    EXPECT_FALSE(clean.empty());
    EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), clean);
    // The next run still names it and touches nothing.
    const ProcessResult again = convertDeleting(*sandbox, c.format);
    EXPECT_EQ(again.exitCode, 2) << again.out;
    EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), clean);
    sandbox->expectFiles(sandbox->sourceDir(), {{"b.data", badBytes}});
}

void expectWorkingNamesNeverTaken(const SandboxMaker& makeSandbox, const std::string& format,
                                  const std::string& goodDump) {
    const std::vector<Dump> good = {{goodDump, dumpAt(1705312800), "a.data"}};
    const Files clean = cleanTarget(makeSandbox, format, good);
    for (const std::vector<std::string>& pattern :
         {std::vector<std::string>{}, std::vector<std::string>{"--srcpattern", "*"}}) {
        const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
        sandbox->addDumps(good);
        const std::string working =
            readFile(sandbox->addDump(goodDump, dumpAt(1705313100, "hostB"), "Collector-x.make"));
        const ProcessResult result = convertDeleting(*sandbox, format, pattern);
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        sandbox->expectFiles(sandbox->sourceDir(), {{"Collector-x.make", working}});
        EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), clean);
    }
    // Chosen by the pattern alone: nothing to convert.
    const std::unique_ptr<PollParserSandbox> sandbox = makeSandbox();
    const std::string working = readFile(sandbox->addDump(goodDump, DumpMeta(), "Collector-x.make"));
    const ProcessResult result = convertDeleting(*sandbox, format, {"--srcpattern", "*.make"});
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    sandbox->expectFiles(sandbox->sourceDir(), {{"Collector-x.make", working}});
    EXPECT_TRUE(sandbox->names(sandbox->targetDir()).empty());
}

void expectBadSignatureLogged(PollParserSandbox& sandbox, const std::string& format,
                              const std::string& goodDump) {
    const std::string path = sandbox.addDump(goodDump, DumpMeta(), "a.data");
    std::string bytes = readFile(path);
    // A signed byte changed: the host of the meta block.
    const std::size_t host = bytes.find("hostA");
    ASSERT_NE(host, std::string::npos);
    bytes[host + 4] = 'Z';
    writeFile(path, bytes);
    const ProcessResult result = convertDeleting(sandbox, format);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(sandbox.names(sandbox.sourceDir()).empty());
    EXPECT_GT(rowCount(sandbox), 0u);
    const std::string log = logText(sandbox);
    const std::size_t entry = log.find("The signature of the source file \"" + path + "\" does not verify");
    ASSERT_NE(entry, std::string::npos) << log;
    EXPECT_EQ(log.compare(log.rfind('\n', entry) + 1, 5, "ERROR"), 0) << log;
}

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

} // namespace ZarvelTest
