/*
 * Plants hand-written run journals in a sandbox, starts a poll parser program on them, and checks
 * the exit code, the messages and the files left behind. Case builders return plain descriptions;
 * the run functions turn a description into journal text with real paths, write the files it
 * names, start the program and compare. The state that passes between these steps lies on disk in
 * the caller's PollParserSandbox, so the order of writing, running and reading matters. Further
 * checks cover a source directory that is gone, the sync calls strace sees, and how failed runs
 * are reported.
 */
#include "PollParserJournalCases.h"

#include "FileContents.h"
#include "PollParserHandling.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ZarvelTest {

namespace {

// Fills the outside file, so that a run that cuts, replaces or removes it shows as a difference.
// The link case overwrites it with journal text.
const std::string victimBytes = "not the program's file\n";

// The DateTime milliseconds (1900 epoch, one day ahead) of a file's last write, as the
// journal records it with the size.
std::string identityOf(const std::string& path) {
    struct stat info;
    // A file that stat cannot reach gives "0:0" and no test failure, so the caller has to write
    // the file first.
    if (stat(path.c_str(), &info) != 0)
        return "0:0";
    // 2209075200 is the 2208988800 seconds from 1900 to 1970 plus 86400 for the extra day. The
    // cast comes before the addition so that the sum is made in long long. Nanoseconds are cut to
    // whole milliseconds, not rounded.
    const long long milliseconds =
        (static_cast<long long>(info.st_mtim.tv_sec) + 2209075200LL) * 1000 + info.st_mtim.tv_nsec / 1000000;
    // A 23-byte file last written 1.5 seconds after the Unix epoch gives "23:2209075201500".
    return std::to_string(info.st_size) + ":" + std::to_string(milliseconds);
}

// The path of the outside file in a form, seen from the directory the line belongs to.
std::string pathIn(const PollParserSandbox& sandbox, const std::string& form, const std::string& directory,
                   const std::string& name) {
    if (form == "absolute")
        return sandbox.path(name);
    if (form == "relative") // the run's working directory is the sandbox
        return name;
    // For the directory /s/out and the name victim this gives /s/out/../victim, which begins with
    // the directory's own path and still leads out of it.
    if (form == "dot dot")
        return directory + "/../" + name;
    // A link in the directory to the sandbox.
    const std::string link = directory + "/link";
    struct stat info;
    // lstat looks at the link itself and does not follow it. The link is made only when it is not
    // there yet, because symlink fails on an existing name.
    if (lstat(link.c_str(), &info) != 0) {
        EXPECT_EQ(symlink(sandbox.root().c_str(), link.c_str()), 0);
    }
    // With /s/out/link pointing to /s, the path /s/out/link/victim looks like a file below the
    // directory but reaches the outside one. The text holds no ".." that would show it; the link
    // has to be resolved.
    return link + "/" + name;
}

// Builds tab-separated journal lines after a first line with the version. The "source" kind reads
// the victim's size and time, and the linked form makes a link on disk, so the victim must be
// written before this is called. A kind without a branch, such as "link", gets the first line
// alone and the caller adds the rest.
std::string journalText(const PollParserSandbox& sandbox, const PlantedJournalCase& c) {
    const std::string head = "zarvel-output-journal\t1\n";
    const std::string out = sandbox.targetDir();
    // The last field is the old length: undoing this line would cut the outside file back to 0
    // bytes, while "new" in the next kind stands for a file to be removed.
    if (c.kind == "csv old length")
        return head + "csv\t" + pathIn(sandbox, c.form, out, "victim") + "\t0\n";
    if (c.kind == "csv new")
        return head + "csv\t" + pathIn(sandbox, c.form, out, "victim") + "\tnew\n";
    // The handling line comes first, which makes the status line the third of the journal; the
    // expected message counts on that.
    if (c.kind == "status remove")
        return head + "handling\tleave\nstatus\t" + pathIn(sandbox, c.form, out, "victim") +
               "\tremove\ncommit\n";
    // The entry carries the victim's real size and time, so a mismatch with the file on disk
    // cannot be the reason why the file survives.
    if (c.kind == "source")
        return head + "handling\tdelete\nsource\t" + pathIn(sandbox, c.form, sandbox.sourceDir(), "victim") +
               "\t" + identityOf(sandbox.path("victim")) + "\ncommit\n";
    // This kind names a directory and two parts of a file name instead of one file. The empty name
    // makes pathIn return the directory alone, such as /s/out/../ for the "dot dot" form.
    if (c.kind == "datalogs") {
        std::string directory = pathIn(sandbox, c.form, out, "");
        // pathIn returns the bare name for this form, which is empty here; "." names the working
        // directory instead.
        if (c.form == "relative")
            directory = ".";
        return head + "datalogs\t" + directory + "\tZarvel\tApp\n";
    }
    return head;
}

} // namespace

// GoogleTest prints a case through this operator when it reports a parameter. It has to stay in
// the namespace of the type to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const PlantedJournalCase& c) {
    return out << c.name;
}

std::vector<PlantedJournalCase> plantedJournalCases() {
    std::vector<PlantedJournalCase> cases;
    // Five kinds times four forms make 20 cases, with names such as "csv new, dot dot"; the link
    // case below is the 21st. The strings are compared literally: a form that pathIn does not know
    // is treated as the linked one, and an unknown kind yields a journal of one line.
    for (const char* kind : {"csv old length", "csv new", "status remove", "source", "datalogs"})
        for (const char* form : {"absolute", "relative", "dot dot", "linked directory"})
            cases.push_back({std::string(kind) + ", " + form, kind, form});
    // The form has no effect for this kind, since journalText returns before it builds a path.
    cases.push_back({"the journal is a link", "link", "absolute"});
    return cases;
}

// The steps depend on each other: the victim is written first because journalText may read its
// size and time, then the journal is planted, then the victim is read once more for the
// comparison, and only then does the program run.
void runPlantedJournalCase(PollParserSandbox& sandbox, const PlantedJournalCase& c) {
    // The file a planted line names: for data logs a held data log of the lines' names.
    const std::string victim = sandbox.path(c.kind == "datalogs" ? "Zarvel-App.m.d-5-00.pending" : "victim");
    writeFile(victim, victimBytes);
    writeFile(sandbox.sourceDir() + "/a.data", "a source file\n");
    const std::string journal = sandbox.targetDir() + "/" + sandbox.program() + ".journal";
    std::string text = journalText(sandbox, c);
    if (c.kind == "link") {
        // A journal elsewhere that undoes a CSV file of the target, reached through a link.
        writeFile(sandbox.targetDir() + "/x.csv", "h\nrow\n");
        // x.csv lies inside the target directory, so its path gives no ground for a refusal; the
        // link is the only thing wrong with this journal.
        text += "csv\t" + sandbox.targetDir() + "/x.csv\t0\n";
        writeFile(victim, text);
        ASSERT_EQ(symlink(victim.c_str(), journal.c_str()), 0);
    } else {
        writeFile(journal, text);
    }
    // Read after the planting, because in the link case the victim now holds the journal text and
    // no longer victimBytes.
    const std::string victimBefore = readFile(victim);

    // With "delete", a run that went on to convert a.data would also remove it, which the checks
    // of a.data below would notice.
    const ProcessResult result = sandbox.convert("csv", {"--srcfilehandling", "delete"});
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_EQ(readFile(victim), victimBefore);
    if (c.kind == "source") {
        // A source file of another directory is no business of this run: the journal is
        // completed, and the file's handling kept on the list of pending handlings for a
        // run over its own directory. (The run then fails on its own source file.)
        EXPECT_FALSE(std::filesystem::exists(journal));
        const std::string pending = readFile(sandbox.targetDir() + "/" + sandbox.program() + ".pending");
        // The name followed by a tab is the end of the path field, so the search works for every
        // form in which the directory was spelled.
        EXPECT_NE(pending.find("victim\t"), std::string::npos) << pending;
        EXPECT_EQ(readFile(sandbox.sourceDir() + "/a.data"), "a source file\n");
        return;
    }
    // In the link case this reads through the link and so compares the text in the victim.
    EXPECT_EQ(readFile(journal), text);
    const std::string message = result.out + result.err;
    EXPECT_NE(message.find(journal), std::string::npos) << message;
    const std::string line = c.kind == "link"                                  ? "not a regular file"
                             : c.kind == "source" || c.kind == "status remove" ? "at line 3"
                                                                               : "at line 2";
    EXPECT_NE(message.find(line), std::string::npos) << message;
    if (c.kind == "link") {
        // Undoing the planted line would have cut these six bytes to length 0.
        EXPECT_EQ(readFile(sandbox.targetDir() + "/x.csv"), "h\nrow\n");
    }
    EXPECT_EQ(readFile(sandbox.sourceDir() + "/a.data"), "a source file\n");
}

namespace {

// What a poll parser's own files are called in a target directory.
struct ProgramFiles {
    std::string program;
    std::string application;
    std::string csvDevice;
    std::string statusFile;
};

// Built on the first call and returned by reference, so a loop can hold references to the entries.
// A row added here gives the cases of every other program one more round against the new program's
// files.
const std::vector<ProgramFiles>& programFiles() {
    static const std::vector<ProgramFiles> files = {{"moltrap", "Moltrap", "WibuKey", "wibukey.status"},
                                                    {"vennick", "Vennick", "Vector", "vector.status"},
                                                    {"caddow", "Caddow", "CodeMeter", "codemeter.status"}};
    return files;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const AnotherProgramsFilesCase& c) {
    return out << c.name;
}

std::vector<AnotherProgramsFilesCase> anotherProgramsFilesCases() {
    // "{out}" is the target directory; "{app}", "{device}" and "{status}" the other
    // program's application name, CSV device and status file.
    return {
        {"held data logs of a version 1 journal, undone", "1", "datalogs\t{out}/\tZarvel\t{app}\n", 2},
        {"held data logs of a version 1 journal, published", "1",
         "datalogs\t{out}/\tZarvel\t{app}\nhandling\tleave\ncommit\n", 2},
        {"held data log, published", "3",
         "datalog\t{out}/Zarvel-{app}.license.x-2024011510-00.pending\nhandling\tleave\ncommit\n", 2},
        {"CSV file cut back", "3", "csv\t{out}/{device}-1-2024.csv\t0\n", 2},
        {"CSV file removed", "3", "csv\t{out}/{device}-1-2024.csv\tnew\n", 2},
        {"status file removed", "3", "handling\tleave\nstatus\t{out}/{status}\tremove\ncommit\n", 3},
        {"status file replaced", "3", "handling\tleave\nstatus\t{out}/{status}\treplace\ncommit\n", 3},
        {"temporary status file removed", "3", "status-temporary\t{out}/{status}\n", 2},
    };
}

// Makes one round for each program in programFiles() other than the sandbox's own: fill the shared
// target directory, plant the journal, run, compare, and empty the directory again.
void runAnotherProgramsFilesCase(PollParserSandbox& sandbox, const AnotherProgramsFilesCase& c) {
    // Written once before the loop, since each refused run has to leave it in place for the next
    // round.
    writeFile(sandbox.sourceDir() + "/a.data", "a source file\n");
    const std::string journal = sandbox.targetDir() + "/" + sandbox.program() + ".journal";
    for (const ProgramFiles& other : programFiles()) {
        if (other.program == sandbox.program())
            continue;
        SCOPED_TRACE(other.program);
        // The other program's output in the target directory that both share.
        const std::map<std::string, std::string> files = {
            {"Zarvel-" + other.application + ".license.x-2024011510-00.pending", "held data log\n"},
            {other.csvDevice + "-1-2024.csv", "h\nrow\n"},
            {other.statusFile, "status\n"},
            {other.statusFile + ".tmp", "new status\n"}};
        // All four files are written whichever of them the case names, so damage to the ones it
        // does not name is looked for as well.
        for (const auto& file : files)
            writeFile(sandbox.targetDir() + "/" + file.first, file.second);
        std::string text = "zarvel-output-journal\t" + c.version + "\n" + c.lines;
        // Each mark is replaced until none is left, and the search starts from the beginning every
        // time; this ends as long as no replacement contains its own mark. With the target
        // directory /t and the device D, "{out}/{device}-1-2024.csv" becomes /t/D-1-2024.csv, one
        // of the files written above.
        for (const auto& mark :
             std::vector<std::pair<std::string, std::string>>{{"{out}", sandbox.targetDir()},
                                                              {"{app}", other.application},
                                                              {"{device}", other.csvDevice},
                                                              {"{status}", other.statusFile}})
            for (std::size_t at = text.find(mark.first); at != std::string::npos; at = text.find(mark.first))
                text.replace(at, mark.first.size(), mark.second);
        writeFile(journal, text);

        const ProcessResult result = sandbox.convert("csv", {"--srcfilehandling", "delete"});
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        // Refused before anything is done: the journal, the other program's files and the
        // source as they were; the message names the journal and the line.
        std::map<std::string, std::string> expected = files;
        // The refused journal is part of the expected state, in the form with the marks already
        // replaced.
        expected[sandbox.program() + ".journal"] = text;
        sandbox.expectFiles(sandbox.targetDir(), expected);
        EXPECT_EQ(readFile(sandbox.sourceDir() + "/a.data"), "a source file\n");
        EXPECT_NE(result.err.find("The run journal \"" + journal + "\" is refused at line " +
                                  std::to_string(c.line)),
                  std::string::npos)
            << result.err;
        // The next round plants files of another program and a journal of the same name, so it has
        // to start from an empty directory.
        std::filesystem::remove_all(sandbox.targetDir());
        std::filesystem::create_directory(sandbox.targetDir());
    }
}

// Three runs share one target directory: the first completes the planted journal, the second
// converts a new dump while the old entry is still pending, and the third runs after the entry has
// been taken off the list. Each needs the list as the step before left it, so they cannot be
// reordered.
void expectJournalOfAGoneSourceDirectoryCompleted(PollParserSandbox& sandbox, const std::string& dumpText,
                                                  const std::string& statusName) {
    // Only the path is made up here; the directory is not created, which is what the first run has
    // to cope with.
    const std::string gone = sandbox.path("gone");
    const std::string status = sandbox.targetDir() + "/" + statusName;
    writeFile(status, "old status\n");
    const std::string journal = sandbox.targetDir() + "/" + sandbox.program() + ".journal";
    // The commit line makes this a run to be completed, not undone. 10:20 is an invented size and
    // time in the shape that identityOf returns; it needs no real file and is looked for again in
    // the pending list.
    writeFile(journal, "zarvel-output-journal\t1\nhandling\tdelete\nsource\t" + gone +
                           "/a.data\t10:20\nstatus\t" + status + "\tremove\ncommit\n");

    // The source directory is passed by hand, because this run has to be given the missing one and
    // not the sandbox's own.
    const ProcessResult first = sandbox.run({"--srcdir", gone, "--trgdir", sandbox.targetDir(), "--format",
                                             "csv", "--srcfilehandling", "delete"});
    EXPECT_EQ(first.exitCode, 2) << first.out << first.err;
    // Its source is not proven gone: it is kept on the list of pending handlings, said once.
    const std::string away = "The source directory \"" + gone +
                             "\" cannot be seen (No such file or directory): 1 converted source file(s)";
    EXPECT_NE(first.err.find(away), std::string::npos) << first.out << first.err;
    const std::string list = sandbox.program() + ".pending";
    EXPECT_EQ(sandbox.names(sandbox.targetDir()), std::vector<std::string>{list})
        << "journal and status file gone";

    sandbox.addDump(dumpText, DumpMeta(), "b.data");
    const ProcessResult next = sandbox.convert("csv", {"--srcfilehandling", "delete"});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_NE(next.err.find(away), std::string::npos) << next.out << next.err;
    // The new dump is converted and deleted as usual, although the warning about the old entry is
    // repeated in the same run.
    EXPECT_EQ(sandbox.names(sandbox.sourceDir()), std::vector<std::string>{});
    // Path, size and time come unchanged from the planted journal. The entry ends in an empty
    // field, hence the tab before the newline.
    EXPECT_NE(readFile(sandbox.targetDir() + "/" + list).find(gone + "/a.data\t10:20\t\n"),
              std::string::npos);

    // The directory gone for good: its entries removed from the list as the README says.
    const ProcessResult removed =
        runProcess({"/bin/sh", "-c",
                    "awk -F '\\t' -v dir=\"$1/\" 'NR == 1 || index($2, dir) != 1' \"$2\" > \"$2.new\" && mv "
                    "\"$2.new\" \"$2\"",
                    "sh", gone, list},
                   {}, sandbox.targetDir());
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    sandbox.addDump(dumpText, DumpMeta(), "c.data");
    const ProcessResult last = sandbox.convert("csv", {"--srcfilehandling", "delete"});
    EXPECT_EQ(last.exitCode, 0) << last.out << last.err;
    // With the entry taken out there is nothing left to warn about. The list file, which awk left
    // with its first line, is expected to be gone after this run too.
    EXPECT_EQ(last.err.find("cannot be seen"), std::string::npos) << last.err;
    EXPECT_EQ(sandbox.names(sandbox.targetDir()).size(), 2u) << "the CSV and the status file, no list";
}

void expectSyncsOnlyWhatTheRunWrote(PollParserSandbox& sandbox, const std::string& dumpText,
                                    const std::string& format) {
    const std::string strace = "/usr/bin/strace";
    // GTEST_SKIP returns from the function, as the ASSERT macros do, so this function has to stay
    // void.
    if (access(strace.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no strace here";
    sandbox.addDump(dumpText, DumpMeta(), "a.data");
    // Kept outside the target and source directories, so the trace does not lie among the files
    // the run works on.
    const std::string trace = sandbox.path("trace.txt");
    Environment environment = sandbox.environment();
    // The leak check cannot run under a tracer.
    environment.set["ASAN_OPTIONS"] = "detect_leaks=0";
    // -f follows child processes and puts the process id at the start of each line, -y prints the
    // path behind a descriptor, and -qq drops strace's own notices; the parsing below relies on
    // all three. Renaming changes the source directory, which gives the run a reason to sync it.
    const ProcessResult result =
        runProcess({strace, "-f", "-qq", "-y", "-e", "trace=sync,syncfs,fsync,fdatasync", "-o", trace,
                    programPath(sandbox.program()), "--srcdir", sandbox.sourceDir(), "--trgdir",
                    sandbox.targetDir(), "--format", format, "--srcfilehandling", "rename"},
                   environment, sandbox.root(), "", 120);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string text = readFile(trace);
    EXPECT_EQ(text.find("syncfs("), std::string::npos) << text;
    // The leading space, which follows the process id, keeps this from matching inside "fsync(".
    EXPECT_EQ(text.find(" sync("), std::string::npos) << text;
    bool targetFile = false;
    bool targetDirectory = false;
    bool sourceDirectory = false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The path stands between angle brackets: from a line with fsync(5</t/out/x.csv>) this
        // takes /t/out/x.csv. Without a "<", open is npos and the search for ">" fails as well, so
        // the one check of close covers both.
        const std::size_t open = line.find('<');
        const std::size_t close = line.find('>', open);
        ASSERT_NE(close, std::string::npos) << line;
        const std::string path = line.substr(open + 1, close - open - 1);
        const std::string out = sandbox.targetDir();
        targetDirectory = targetDirectory || path == out;
        sourceDirectory = sourceDirectory || path == sandbox.sourceDir();
        // The slash limits this to entries below the target directory. The journal does not count,
        // or its sync alone would satisfy the check for a written output file.
        targetFile = targetFile || (path.compare(0, out.size() + 1, out + "/") == 0 &&
                                    path.find(".journal") == std::string::npos);
        // Compared without a slash, so that the target directory itself passes along with its
        // files. On the source side only the directory is allowed, not a file in it.
        EXPECT_TRUE(path.compare(0, out.size(), out) == 0 || path == sandbox.sourceDir()) << line;
    }
    // An empty trace would pass the loop without a single check; the three flags demand that the
    // needed syncs took place.
    EXPECT_TRUE(targetFile && targetDirectory && sourceDirectory) << text;
}

// Joins the files in the order the directory iterator gives, which the standard leaves open. The
// logs directory must exist, since this form of the iterator throws on a missing one.
std::string sandboxLogText(const PollParserSandbox& sandbox) {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.path("logs")))
        if (entry.is_regular_file())
            text += readFile(entry.path().string());
    return text;
}

namespace {

// The search goes on one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// The steps share three source dumps. The runs that get as far as the sources use "leave", and the
// one with "delete" must be refused first, so each step still finds all three files.
void expectFailuresReported(PollParserSandbox& sandbox, const std::string& dumpText) {
    sandbox.addDump(dumpText, dumpAt(1705312800), "a.data");
    sandbox.addDump(dumpText, dumpAt(1705312800 + 300, "hostB"), "b.data");
    sandbox.addDump(dumpText, dumpAt(1705312800 + 600, "hostC"), "c.data");
    {
        SCOPED_TRACE("no journal can be written in the target");
        // An immutable target directory: no file can be made in it, not even by root.
        mkdir(sandbox.targetDir().c_str(), 0755);
        // The inner braces end the lifetime of this object before the later steps, the last of
        // which uses the same target directory. If the entry could not be made immutable, the
        // checks are passed over.
        ImmutableEntry locked(sandbox.targetDir());
        if (locked.isSet()) {
            for (const char* format : {"csv", "zarvel"}) {
                SCOPED_TRACE(format);
                // The length before the run marks where its own log text begins, so a report from
                // the other format's run is not counted again. This relies on new text being added
                // at the end of the joined logs.
                const std::size_t logged = sandboxLogText(sandbox).size();
                const ProcessResult result = sandbox.convert(format, {"--srcfilehandling", "leave"});
                EXPECT_EQ(result.exitCode, 2) << result.out << result.err << sandboxLogText(sandbox);
                const std::string log = sandboxLogText(sandbox).substr(logged);
                EXPECT_EQ(occurrences(log, "Could not write the run journal"), 1u) << log;
                EXPECT_NE(log.find("Operation not permitted"), std::string::npos) << log;
                // Once on standard error too, where a scheduler sees it.
                EXPECT_EQ(occurrences(result.err, "Could not write the run journal \"" + sandbox.targetDir() +
                                                      "/" + sandbox.program() +
                                                      ".journal\": Operation not permitted"),
                          1u)
                    << result.err;
            }
        }
    }
    {
        SCOPED_TRACE("a default target directory that does not exist");
        // No --trgdir is given, so the program has to choose its default. The expected text stops
        // after the path of the logs directory without a closing quote, which leaves the rest of
        // the default's name open.
        const ProcessResult result =
            sandbox.run({"--srcdir", sandbox.sourceDir(), "--format", "csv", "--srcfilehandling", "leave"});
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        const std::string log = sandboxLogText(sandbox);
        EXPECT_NE(log.find("The target directory \"" + sandbox.path("logs")), std::string::npos) << log;
        EXPECT_NE(log.find("No such file or directory"), std::string::npos) << log;
        EXPECT_NE(result.err.find("The target directory \"" + sandbox.path("logs")), std::string::npos)
            << result.err;
    }
    for (const char* format : {"csv", "zarvel"}) {
        SCOPED_TRACE(std::string("a --trgdir whose parent is missing, ") + format);
        // Both missing and missing/out are absent, so using this target would mean making its
        // parent too.
        const std::string target = sandbox.path("missing/out");
        const ProcessResult result = sandbox.run({"--srcdir", sandbox.sourceDir(), "--trgdir", target,
                                                  "--format", format, "--srcfilehandling", "delete"});
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        // One newline means that standard error holds one line: the refusal and nothing beside it.
        EXPECT_EQ(occurrences(result.err, "\n"), 1u) << result.err;
        EXPECT_NE(result.err.find("The target directory \"" + target +
                                  "/\" cannot be used: No such file or "
                                  "directory; it is made only when its parent directory exists\n"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(sandbox.path("missing")));
        // All three dumps are still there although the run was told to delete, so the refusal came
        // before any source was handled.
        EXPECT_EQ(sandbox.names(sandbox.sourceDir()),
                  (std::vector<std::string>{"a.data", "b.data", "c.data"}));
    }
    {
        SCOPED_TRACE("an empty source file");
        // Only b.data is emptied, between two good dumps, and the run must still end with exit
        // code 2. This stands last because it destroys a dump that the steps above use.
        writeFile(sandbox.sourceDir() + "/b.data", "");
        const ProcessResult result = sandbox.convert("csv", {"--srcfilehandling", "leave"});
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        const std::string log = sandboxLogText(sandbox);
        EXPECT_NE(log.find("The source file \"" + sandbox.sourceDir() + "/b.data\" cannot be converted"),
                  std::string::npos)
            << log;
    }
}

} // namespace ZarvelTest
