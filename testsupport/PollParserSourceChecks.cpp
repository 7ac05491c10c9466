#include "PollParserSourceChecks.h"

#include "FileContents.h"
#include "PollParserHandling.h"

#include <map>
#include <mutex>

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
    const std::unique_ptr<PollParserSandbox> clean = makeSandbox();
    clean->addDumps(dumps);
    const ProcessResult result = convertHandling(*clean, format, handling);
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

namespace {

// The stand-in runtime of each dumper: the variable naming its machine, and the kind of
// dump it prints.
struct DumperInfo {
    const char* dumper;
    const char* machineVariable;
    const char* sample;
    const char* kind;
    const char* dataType;
};
const DumperInfo dumpers[] = {
    {"wexlo", "ZARVEL_SIM_WIBUKEY", "wibukey-machine.txt", "WibuKey", "wibukey-dump"},
    {"vintrey", "ZARVEL_SIM_VECTOR", "vector-machine.txt", "Vector", "vector-dump"},
    {"corbly", "ZARVEL_SIM_CODEMETER", "codemeter-machine.txt", "CodeMeter", "codemeter-dump"}};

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
    std::string key = run.dumper + "\n" + run.machine;
    for (const std::string& argument : run.arguments)
        key += "\n" + argument;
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
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    return printed[key] = result.out;
}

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
    std::vector<OtherKindCase> cases;
    for (const OtherKindCase& c : all)
        if (c.run.dumper != ownDumper)
            cases.push_back(c);
    return cases;
}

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
    const std::string badBytes = readFile(bad);

    const ProcessResult result = convertHandling(*sandbox, c.format, c.handling);
    const std::vector<std::string> sources = sandbox->names(sandbox->sourceDir());
    const std::string handled = c.handling == "rename" ? ".parsed" : "";
    std::vector<std::string> expected;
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
    const std::string named = "The source file \"" + bad +
                              "\" cannot be converted: Convert_OtherKind: it is no " +
                              dumperInfo(ownDumper).kind + " dump: ";
    EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
    // Left byte for byte; the output is exactly that of a clean run over the good ones.
    EXPECT_EQ(readFile(bad), badBytes);
    EXPECT_EQ(filesIn(*sandbox, sandbox->targetDir()), cleanTarget(makeSandbox, c.format, good, c.handling));
}

} // namespace ZarvelTest
