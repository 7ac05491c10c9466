/*
 * Builds a throwaway directory with its own settings, keys and folders, fills it with dumps
 * wrapped by the real writer program, runs a poll parser there and compares the files left behind.
 * The constructor prepares the folders and the environment that later child processes share, so a
 * test first adds dumps, then runs, then checks. The table-case functions chain these steps and
 * take the expected bytes from disk before the run. Failures are recorded on the current test and
 * not returned, so after a non-fatal one the code goes on.
 */
#include "PollParserSandbox.h"

#include "FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <utility>

namespace ZarvelTest {

namespace {

// Seconds from 1900-01-01 to 1970-01-01; DateTime milliseconds count from the day before
// 1900-01-01 (1900-01-01T00:00:00.000 is 86400000).
const std::int64_t epochDifferenceSeconds = 2209075200;

// Removes any run of line ends, so "x\r\n" becomes "x". The result is used as a path, where a
// trailing line end would name another file.
std::string trimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

// The time text stays empty, so addDump works out the header's time from unixSeconds.
DumpMeta dumpAt(long long unixSeconds, const std::string& host) {
    DumpMeta meta;
    meta.unixSeconds = unixSeconds;
    meta.host = host;
    return meta;
}

// The constant already contains the extra day: 1705312800 + 2209075200 = 3914388000 seconds,
// written as "3914388000000". The value does not fit 32 bits, hence the 64-bit types.
std::string metaTime(std::int64_t unixSeconds) {
    return std::to_string((unixSeconds + epochDifferenceSeconds) * 1000);
}

// The result is returned even when the exit code differs, so a caller that uses the output goes on
// with whatever the failed program printed.
ProcessResult runChecked(const std::vector<std::string>& argv, const Environment& env, int expectedExitCode,
                         const std::string& stdinText) {
    ProcessResult result = runProcess(argv, env, "", stdinText, 60);
    EXPECT_EQ(result.exitCode, expectedExitCode)
        << argv[0] << "\nout: " << result.out << "\nerr: " << result.err;
    return result;
}

PollParserSandbox::PollParserSandbox(const std::string& program, const std::string& dumpDataType)
    : program_(program), dumpDataType_(dumpDataType) {
    // The environment must be complete before the setSetting calls below, which start a program
    // with it.
    environment_ = isolatedEnvironment(root(), "UTC");
    environment_.set["ZARVEL_SIGNATURE_KEYS"] =
        sourceDirectory() + "/libraries/datahandling/keys/default.keys";
    // mkdir makes one level at a time, so "staging" has to exist before addDump creates its
    // numbered directories inside it.
    for (const char* name : {"src", "out", "logs", "conf", "staging"})
        mkdir(path(name).c_str(), 0755);
    // Start-up log, and a configuration directory without a configuration file.
    setSetting("StartupLogDir", path("logs"));
    setSetting("ConfigurationDir", path("conf"));
}

// Lets zarvel-rawlog write the log into a fresh staging directory, reads the path it prints, and
// moves the file into the source directory under its final name.
std::string PollParserSandbox::addDump(const std::string& dumpText, const DumpMeta& meta,
                                       const std::string& name) {
    // Each dump is staged in a directory of its own, so that the writer's name is free.
    const std::string staging = path("staging/" + std::to_string(++dumpCount_));
    mkdir(staging.c_str(), 0755);
    // A time given as text goes into the header unchanged, even if it is no number; otherwise it
    // is computed from unixSeconds.
    const std::string time = meta.time.empty() ? metaTime(meta.unixSeconds) : meta.time;
    // The dump text goes to the writer's standard input; the header values travel as key=value
    // arguments.
    const ProcessResult result = runChecked({programPath("zarvel-rawlog"),
                                             "--savedir",
                                             staging,
                                             "--application",
                                             "Collector",
                                             "--module",
                                             "license",
                                             "--datatype",
                                             meta.dataType.empty() ? dumpDataType_ : meta.dataType,
                                             "--interval",
                                             meta.intervalMilliseconds,
                                             "--meta",
                                             "host=" + meta.host,
                                             "--meta",
                                             "time=" + time,
                                             "--meta",
                                             "tz=" + meta.tz,
                                             "--meta",
                                             "os=" + meta.os,
                                             "--meta",
                                             "domain=" + meta.domain},
                                            environment_, 0, dumpText);
    const std::string written = trimmedLine(result.out);
    // Dumps of one time get one name from the writer: a number in front keeps them apart
    // (and in the order they were added).
    char number[8];
    // The first dump gets "001-". Dumps with a name of their own count as well, so an unnamed one
    // added after a named one starts with "002-". snprintf cuts the text off at the buffer's size.
    std::snprintf(number, sizeof number, "%03d-", dumpCount_);
    // If the printed path has no slash, rfind gives npos, and adding 1 wraps to 0, so the whole
    // text is taken as the name.
    const std::string fileName = name.empty() ? number + written.substr(written.rfind('/') + 1) : name;
    const std::string target = sourceDir() + "/" + fileName;
    struct stat info;
    // stat must fail here, because rename would silently replace a source of the same name.
    EXPECT_NE(stat(target.c_str(), &info), 0) << target << " exists already";
    // Staging and source directory lie under the same root, so the file can be moved by a rename.
    EXPECT_EQ(std::rename(written.c_str(), target.c_str()), 0) << written;
    return target;
}

// The dumps are added in list order, which the number prefixes then preserve for unnamed ones.
void PollParserSandbox::addDumps(const std::vector<Dump>& dumps) {
    for (const Dump& d : dumps)
        addDump(d.text, d.meta, d.name);
}

// The setting is stored by zarvel-reg and not in this object, so the method can be const; programs
// started later with the same environment find it.
void PollParserSandbox::setSetting(const std::string& name, const std::string& value) const {
    runChecked(
        {programPath("zarvel-reg"), "set", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\Resources", name, value},
        environment_);
}

// The exit code is not checked here, since many cases expect a failure; callers compare it
// themselves. The program's working directory is the sandbox root.
ProcessResult PollParserSandbox::run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {programPath(program_)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv, environment_, root(), "", 120);
}

ProcessResult PollParserSandbox::convert(const std::string& format,
                                         const std::vector<std::string>& more) const {
    std::vector<std::string> arguments = {"--srcdir",  sourceDir(), "--trgdir",
                                          targetDir(), "--format",  format};
    // Further arguments come after the standard ones.
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run(arguments);
}

void PollParserSandbox::convertRenaming(const std::string& directory,
                                        const std::vector<std::string>& sourcesAfterwards) const {
    const ProcessResult result = run({"--srcdir", sourceDir(), "--trgdir", directory, "--format", "zarvel",
                                      "--srcfilehandling", "rename"});
    // A failed ASSERT leaves this method alone: the names are then not compared, but the calling
    // test goes on.
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(names(sourceDir()), sourcesAfterwards);
}

void PollParserSandbox::shareKeysWithThisProcess() const {
    // This overwrites the variables of the test process itself, and they stay set after the
    // sandbox is gone, so a test with another sandbox has to call it again. at() throws if the
    // environment lacks one of the names.
    for (const char* name : {"ZARVEL_REGISTRY_ROOT", "ZARVEL_SIGNATURE_KEYS"})
        setenv(name, environment_.set.at(name).c_str(), 1);
}

std::vector<std::string> PollParserSandbox::names(const std::string& directory) const {
    struct stat info;
    // A missing directory gives the same empty list as an empty one, so a check for no files
    // passes for both.
    if (stat(directory.c_str(), &info) != 0)
        return {};
    return listDirectory(directory);
}

// Contents are compared file by file, and then the full list of names, which also catches files
// nobody expected. The expected names come out of the map in sorted order, and the listing has to
// match that order.
void PollParserSandbox::expectFiles(const std::string& directory,
                                    const std::map<std::string, std::string>& files) const {
    std::vector<std::string> expectedNames;
    for (const auto& file : files) {
        expectedNames.push_back(file.first);
        EXPECT_EQ(readFile(directory + "/" + file.first), file.second) << file.first;
    }
    EXPECT_EQ(names(directory), expectedNames) << directory;
}

std::vector<std::string> PollParserSandbox::withDirectories(const std::vector<std::string>& arguments) const {
    std::vector<std::string> result;
    // The loop takes each argument by value because it is changed in place; the caller's list
    // stays as it is.
    for (std::string argument : arguments) {
        // Only the start of an argument is looked at: "{out}/x" becomes the target directory
        // followed by "/x", while "a{out}" stays as it is.
        for (const auto& name : {std::make_pair(std::string("{src}"), sourceDir()),
                                 std::make_pair(std::string("{out}"), targetDir())})
            if (argument.compare(0, name.first.size(), name.first) == 0)
                argument = name.second + argument.substr(name.first.size());
        result.push_back(argument);
    }
    return result;
}

// For the lines "@DATA:", "columns", "r1", "r2" and an empty one the result is "r1" and "r2".
// Without a line that is exactly "@DATA:" the first loop uses up the text and the result is empty.
std::vector<std::string> recordLines(const std::string& text) {
    std::vector<std::string> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line) && line != "@DATA:") {
    }
    std::getline(lines, line); // the column line
    // Stops at the first empty line, so whatever follows the records in the log is not returned.
    while (std::getline(lines, line) && !line.empty())
        records.push_back(line);
    return records;
}

std::ostream& operator<<(std::ostream& out, const SourceHandlingCase& c) {
    return out << c.name;
}

// The last map of a case leads from the name after the run to the name before it: {"a.parsed",
// "a.data"} says that "a.parsed" must hold the bytes "a.data" had. A source missing from the map
// must be gone.
std::vector<SourceHandlingCase> sourceHandlingCases() {
    // Cases that leave out the last two values expect exit code 0 and some output. In the clash
    // case "a.data" and "a.raw" would both become "a.parsed", so it expects code 2, untouched
    // sources and an empty target directory.
    return {
        {"leave",
         {"--format", "csv", "--srcfilehandling", "leave"},
         {"a.data", "b.data"},
         {{"a.data", "a.data"}, {"b.data", "b.data"}}},
        {"delete", {"--format", "csv", "--srcfilehandling", "delete"}, {"a.data", "b.data"}, {}},
        {"delete after data logs",
         {"--format", "zarvel", "--srcfilehandling", "delete"},
         {"a.data", "b.data"},
         {}},
        {"rename replaces the last extension",
         {"--format", "csv", "--srcfilehandling", "rename"},
         {"a.data", "b.x.data", "c"},
         {{"a.parsed", "a.data"}, {"b.x.parsed", "b.x.data"}, {"c.parsed", "c"}}},
        {"rename after data logs",
         {"--format", "zarvel", "--srcfilehandling", "rename"},
         {"a.data"},
         {{"a.parsed", "a.data"}}},
        {"a file named parsed is not listed again",
         {"--format", "csv", "--srcfilehandling", "rename"},
         {"a.parsed", "b.data"},
         {{"a.parsed", "a.parsed"}, {"b.parsed", "b.data"}}},
        {"a file named parsed chosen by the pattern keeps its name",
         {"--format", "csv", "--srcfilehandling", "rename", "--srcpattern", "*.parsed"},
         {"a.parsed", "b.data"},
         {{"a.parsed", "a.parsed"}, {"b.data", "b.data"}}},
        {"two sources with one new name stop the run before any output",
         {"--format", "csv", "--srcfilehandling", "rename"},
         {"a.data", "a.raw"},
         {{"a.data", "a.data"}, {"a.raw", "a.raw"}},
         2,
         false},
        {"pattern selects the files",
         {"--format", "csv", "--srcfilehandling", "delete", "--srcpattern", "*.data"},
         {"a.data", "b.keep"},
         {{"b.keep", "b.keep"}}},
    };
}

void runSourceHandlingCase(PollParserSandbox& sandbox, const SourceHandlingCase& c,
                           const std::string& dumpText) {
    // The bytes are read back from the wrapped files before the run, because a wrapped log is not
    // the same as the dump text.
    std::map<std::string, std::string> contents;
    for (const std::string& name : c.dumps)
        contents[name] = readFile(sandbox.addDump(dumpText, DumpMeta(), name));
    std::vector<std::string> arguments = {"--srcdir", sandbox.sourceDir(), "--trgdir", sandbox.targetDir()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

    const ProcessResult result = sandbox.run(arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;

    // Translates the case's names into bytes. The second name must be one of the case's dumps,
    // since operator[] would quietly supply an empty text for another.
    std::map<std::string, std::string> afterwards;
    for (const auto& file : c.afterwards)
        afterwards[file.first] = contents[file.second];
    sandbox.expectFiles(sandbox.sourceDir(), afterwards);
    // This checks whether the target directory holds anything at all, not what it holds.
    EXPECT_EQ(!sandbox.names(sandbox.targetDir()).empty(), c.output);
}

std::ostream& operator<<(std::ostream& out, const FailedRunCase& c) {
    return out << c.name;
}

void runFailedRunCase(PollParserSandbox& sandbox, const FailedRunCase& c, const std::string& goodDump,
                      const std::vector<std::string>& wrappedDumps, const std::string& statusName) {
    std::map<std::string, std::string> contents;
    DumpMeta meta;
    meta.intervalMilliseconds = c.intervalMilliseconds;
    for (const auto& file : c.files) {
        const std::string path = sandbox.sourceDir() + "/" + file.first;
        // The content decides how a file is made: empty text stands for the good dump, a text
        // found in wrappedDumps is wrapped with the case's interval, and any other is written as
        // raw bytes.
        if (file.second.empty())
            sandbox.addDump(goodDump, meta, file.first);
        else if (std::find(wrappedDumps.begin(), wrappedDumps.end(), file.second) != wrappedDumps.end())
            sandbox.addDump(file.second, meta, file.first);
        else
            writeFile(path, file.second);
        // Read back from disk in all three cases, so the check at the end compares with what the
        // program really saw.
        contents[file.first] = readFile(path);
    }
    std::string target = sandbox.targetDir();
    // With a plain file as the target the program cannot create anything below it. Any other value
    // than the two tested here leaves the normal target directory.
    if (c.target == "file") {
        target = sandbox.path("target-file");
        writeFile(target, "");
    } else if (c.target == "status dir") {
        // A directory takes the status file's name, so the program cannot put a file there. The
        // check is fatal because without this obstacle the run might succeed.
        ASSERT_EQ(mkdir((target + "/" + statusName).c_str(), 0755), 0);
    }

    const ProcessResult result = sandbox.run({"--srcdir", sandbox.sourceDir(), "--trgdir", target, "--format",
                                              c.format, "--srcfilehandling", "delete"});
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    // The run was asked to delete its sources, so a deletion made before the output was finished
    // shows up here as a missing file.
    sandbox.expectFiles(sandbox.sourceDir(), contents);
}

// Other leftovers are allowed, but a name with ".data" anywhere in it fails, not just one that
// ends so. A missing target directory passes.
void expectNoFinishedOutput(const PollParserSandbox& sandbox, const std::string& statusName) {
    for (const std::string& name : sandbox.names(sandbox.targetDir())) {
        EXPECT_EQ(name.find(".data"), std::string::npos) << name;
        EXPECT_NE(name, statusName);
    }
}

std::ostream& operator<<(std::ostream& out, const ExitCase& c) {
    return out << c.name;
}

void runExitCase(PollParserSandbox& sandbox, const ExitCase& c, const std::string& dumpText) {
    sandbox.addDump(dumpText, DumpMeta(), "a.data");
    const ProcessResult result = sandbox.run(sandbox.withDirectories(c.arguments));
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    // Compares the start of the output. If the output is shorter than the expected text, compare
    // gives a value other than 0 and the check fails.
    EXPECT_EQ(result.out.compare(0, c.out.size(), c.out), 0) << result.out;
    // An empty prefix matches any output, so emptiness needs a check of its own. Standard error
    // has none: an empty `err` accepts whatever was printed there.
    if (c.out.empty()) {
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(result.err.compare(0, c.err.size(), c.err), 0) << result.err;
    EXPECT_TRUE(sandbox.names(sandbox.targetDir()).empty());
    EXPECT_EQ(sandbox.names(sandbox.sourceDir()), std::vector<std::string>{"a.data"});
}

std::ostream& operator<<(std::ostream& out, const CsvCase& c) {
    return out << c.name;
}

void runCsvCase(PollParserSandbox& sandbox, const CsvCase& c, const std::vector<std::string>& more) {
    sandbox.addDumps(c.dumps);
    // These files are put there before the run, so a case can show what the program does with an
    // existing target.
    for (const auto& file : c.before)
        writeFile(sandbox.targetDir() + "/" + file.first, file.second);

    const ProcessResult result = sandbox.convert("csv", more);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    // The expected list is complete: a file from `before` that the run should leave alone must be
    // listed in `after` too.
    sandbox.expectFiles(sandbox.targetDir(), c.after);
}

} // namespace ZarvelTest
