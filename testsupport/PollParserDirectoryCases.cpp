/*
 * Disturbs conversion runs by kills at chosen steps or by moved directories, then runs again and
 * checks that sources and target end as undisturbed runs leave them. The checks built on a kill
 * first search for the step that commits the journal, put the files back, kill a fresh run there
 * or before it, and only then disturb something and run on. A stage holds one source directory and
 * its target, TwoDirectories two source directories sharing a target; runs change both, so the
 * order of restoring, killing and looking matters. The case lists give the combinations, and the
 * run functions play one each.
 */
#include "PollParserDirectoryCases.h"

#include "DataLog.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace ZarvelTest {

namespace {

// The base of the dumps' times: the first dump of a scenario has it, later ones lie a multiple of
// 300 above it, so no two dumps of one scenario share a time.
const long long jan15 = 1705312800;

// The size is compared first because the subtraction is unsigned: for a text shorter than the
// ending it would wrap round, and compare would throw for a position past the end.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Both ends of the name are needed: the list of pending handlings also ends in ".pending", but
// begins with the program's name.
bool isHeldDataLog(const std::string& name) {
    return name.compare(0, 7, "Zarvel-") == 0 && endsWith(name, ".pending");
}

// The record lines of every published data log, sorted.
std::vector<std::string> publishedRecords(const Snapshot& target) {
    std::vector<std::string> records;
    for (const auto& file : target)
        if (endsWith(file.first, ".data")) {
            const std::vector<std::string> lines = recordLines(file.second);
            records.insert(records.end(), lines.begin(), lines.end());
        }
    // Sorted, the records of two targets can be compared even when they are spread over data logs
    // of other names. Duplicates stay in, so a record published twice shows as a difference.
    std::sort(records.begin(), records.end());
    return records;
}

// Every published data log in the directory verifies with the sandbox's keys.
void expectPublishedDataLogsVerify(const Environment& environment, const std::string& directory) {
    // The reader below works in this process, not in a child, so the sandbox's two settings go
    // into this process's environment. They stay set after the return, and at() throws when the
    // sandbox lacks one of them.
    for (const char* name : {"ZARVEL_REGISTRY_ROOT", "ZARVEL_SIGNATURE_KEYS"})
        setenv(name, environment.set.at(name).c_str(), 1);
    for (const std::string& name : listDirectory(directory)) {
        if (!endsWith(name, ".data"))
            continue;
        SCOPED_TRACE(name);
        ZarvelCorelib::DataLog reader;
        // A failed assertion here leaves only this function: the data logs after this one go
        // unchecked, and the caller goes on.
        ASSERT_TRUE(reader.openFileForReading(directory + "/" + name));
        EXPECT_FALSE(reader.isSignatureInvalid());
        reader.closeFile(true);
    }
}

// A run that ends normally: 0, or 2 when every source file had been handled already.
void expectRunEnded(const ProcessResult& result, const std::vector<std::string>& sources) {
    if (result.exitCode == 2) {
        // Exit code 2 alone does not tell "nothing left to do" from a real failure, so the names
        // decide. They must be listed after the run, since the run itself may have renamed the
        // last sources.
        for (const std::string& name : sources)
            EXPECT_TRUE(endsWith(name, ".parsed")) << name << "\n" << result.out << result.err;
        return;
    }
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

std::vector<std::string> namesOf(const Snapshot& snapshot) {
    std::vector<std::string> names;
    for (const auto& file : snapshot)
        names.push_back(file.first);
    return names;
}

} // namespace

// Kills a run where held data logs exist but are not committed, takes away the journal that names
// them, and checks that later runs convert everything anew while leaving those files exactly as
// they were.
void expectUnnamedHeldDataLogNeverPublished(const PollParserStage& stage, const Outcome& clean) {
    // The sandbox's root is the parent of the source directory, and the target directory "out"
    // lies beside it.
    const std::string target = std::filesystem::path(stage.sourceDir()).parent_path() / "out";
    const long long steps = stage.countSteps();
    // The steps at which a kill leaves a held data log and a journal that did not commit:
    // from the first step that leaves a held data log up to the commit, since a held data
    // log stays until the commit publishes it. Both ends are searched, not every step tried.
    const long long commit = firstStepAfterCommit(stage, steps);
    const auto leavesHeldDataLog = [&stage](long long step) {
        // Each probe starts from restored files; otherwise a held data log left by the probe
        // before would be taken for one of this step.
        stage.restore();
        stage.run(step);
        const std::vector<std::string> names = namesOf(stage.outcome().target);
        return std::any_of(names.begin(), names.end(), isHeldDataLog);
    };
    long long before = 0;           // no held data log when killed here
    long long firstHeld = commit;   // a held data log (the commit names them all)
    // Halves the range while keeping both ends true to their meaning. With the commit at 8 and the
    // first held data log at 6 it tries 4 (none), 6 (held) and 5 (none), and stops with 5 and 6.
    // This needs the answer to change only once between 0 and the commit.
    while (firstHeld - before > 1) {
        const long long middle = (before + firstHeld) / 2;
        (leavesHeldDataLog(middle) ? firstHeld : before) = middle;
    }
    // Were no held data log found before the commit, the steps chosen below would not lie between
    // the two and the check would show nothing.
    ASSERT_LT(firstHeld, commit);
    // The first, a middle and the last step of the range: 30 and 40 give 30, 35 and 39. In a range
    // of one step all three are the same, which only repeats the check.
    const std::vector<long long> chosen = {firstHeld, firstHeld + (commit - firstHeld) / 2, commit - 1};
    for (const long long step : chosen) {
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        stage.restore();
        // The signal proves that the run got as far as the step; a run that ended by itself would
        // leave nothing to test.
        ASSERT_EQ(stage.run(step).signal, SIGKILL);
        // The journal removed by hand: the held files it named are no run's any more.
        Snapshot held;
        // The loop walks a snapshot in memory, so removing the journal from the directory does not
        // disturb it. The held files are kept with their contents for the comparison at the end.
        for (const auto& file : stage.outcome().target) {
            if (endsWith(file.first, ".journal"))
                std::filesystem::remove(target + "/" + file.first);
            if (isHeldDataLog(file.first))
                held.insert(file);
        }
        stage.runToTheEnd();
        const Outcome after = stage.outcome();
        EXPECT_TRUE(after.sources == clean.sources);
        // The targets are compared by their records, because the held files left over would make a
        // comparison file by file fail.
        EXPECT_EQ(publishedRecords(after.target), publishedRecords(clean.target));
        expectPublishedDataLogsVerify(stage.environment(), target);
        // Besides published data logs only the files held before may remain: a journal, a list of
        // pending handlings or a held data log of the later runs fails here.
        for (const auto& file : after.target)
            EXPECT_TRUE(endsWith(file.first, ".data") || held.count(file.first) != 0) << file.first;
        // The files must also still exist with the same bytes: a later run may neither publish,
        // remove nor overwrite what no journal names.
        for (const auto& file : held) {
            const auto found = after.target.find(file.first);
            ASSERT_NE(found, after.target.end()) << file.first;
            EXPECT_TRUE(found->second == file.second) << file.first;
        }
    }
}

// Google Test prints a parameter through this operator, so a failure shows the case's name instead
// of its bytes.
std::ostream& operator<<(std::ostream& out, const SpellingCase& c) {
    return out << c.name;
}

// Every format with every spelling, killed before and after the commit: 2 x 4 x 2 = 16 cases,
// named such as "csv double slash committed".
std::vector<SpellingCase> spellingCases() {
    std::vector<SpellingCase> cases;
    for (const char* format : {"csv", "zarvel"})
        for (const char* spelling : {"relative", "trailing slash", "double slash", "link"})
            for (const bool committed : {false, true})
                cases.push_back(
                    {std::string(format) + " " + spelling + (committed ? " committed" : " uncommitted"),
                     format, spelling, committed});
    return cases;
}

// Kills a run given the plain source directory and runs again with another spelling of the same
// directory. The second run must find the first one's journal to be about its own sources, or the
// result would differ from the clean one.
void runSpellingCase(const std::string& program, const std::string& dumpDataType, const std::string& dumpText,
                     const SpellingCase& c) {
    // The same dump text twice, told apart by time and host, so that the journal has more than one
    // source to name.
    const Scenario scenario{
        c.format, {}, {{dumpText, dumpAt(jan15)}, {dumpText, dumpAt(jan15 + 300, "hostB")}}};
    const Outcome& clean = cleanOutcome(program, dumpDataType, "spelling " + c.format, scenario);
    const PollParserStage stage(program, dumpDataType, scenario);
    const std::filesystem::path root = std::filesystem::path(stage.sourceDir()).parent_path();
    std::string spelled = "src"; // the runs start in the sandbox's root
    // With the root "/r" the spellings are "src", "/r/src/", "/r//src//" and, through a symbolic
    // link made here, "/r/srclink".
    if (c.spelling == "trailing slash")
        spelled = stage.sourceDir() + "/";
    else if (c.spelling == "double slash")
        spelled = root.string() + "//src//";
    else if (c.spelling == "link") {
        spelled = (root / "srclink").string();
        ASSERT_EQ(symlink(stage.sourceDir().c_str(), spelled.c_str()), 0);
    }
    const long long steps = stage.countSteps();
    // Half of all steps is only assumed to lie after the journal is begun and before it commits;
    // the assertions after the kill check both, so a program whose steps shift fails there and not
    // with a puzzling result later.
    const long long killStep = c.committed ? firstStepAfterCommit(stage, steps) : steps / 2;
    // Counting and searching run the program on this same stage, so it is put back before the kill
    // that counts.
    stage.restore();
    ASSERT_EQ(stage.run(killStep).signal, SIGKILL);
    const std::string journal = journalText(stage.outcome());
    ASSERT_FALSE(journal.empty()) << "killed at step " << killStep;
    ASSERT_EQ(isCommitted(journal), c.committed) << journal;

    const ProcessResult rerun = stage.runOver(spelled);
    // Exit code 2 is fine here too: after a committed kill the rerun may only have had the
    // renaming left to do.
    expectRunEnded(rerun, namesOf(stage.outcome().sources));
    expectSameOutcome(stage.outcome(), clean);
}

std::ostream& operator<<(std::ostream& out, const WorkingDirectoryCase& c) {
    return out << c.name;
}

// Two formats, two events and three spellings make 12 cases; the backslash directory adds one for
// each format, 14 in all.
std::vector<WorkingDirectoryCase> workingDirectoryCases() {
    std::vector<WorkingDirectoryCase> cases;
    for (const char* format : {"csv", "zarvel"})
        for (const char* event : {"killed committed", "rename blocked"})
            for (const char* spelling : {"absolute", "relative", "dot"})
                cases.push_back({std::string(format) + " " + event + " then " + spelling + " elsewhere",
                                 format, event, spelling});
    // The first run started in a directory whose name holds a backslash, with a relative
    // target directory: its journal names its files with the backslash, and reads back so.
    for (const char* format : {"csv", "zarvel"})
        cases.push_back({std::string(format) + " killed committed in a backslash directory", format,
                         "killed committed", "backslash"});
    return cases;
}

// The first run and the rerun start in different working directories and name the same source and
// target differently. Names recorded by the first must therefore still lead to the right files
// when the second reads them from elsewhere.
void runWorkingDirectoryCase(const std::string& program, const std::string& dumpDataType,
                             const std::string& dumpText, const WorkingDirectoryCase& c) {
    const Scenario scenario{
        c.format, {}, {{dumpText, dumpAt(jan15)}, {dumpText, dumpAt(jan15 + 300, "hostB")}}};
    const Outcome& clean = cleanOutcome(program, dumpDataType, "working directory " + c.format, scenario);
    const PollParserStage stage(program, dumpDataType, scenario);
    const std::filesystem::path root = std::filesystem::path(stage.sourceDir()).parent_path();
    const std::filesystem::path elsewhere = root / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    // A place is the working directory, then the source and the target as given to the program.
    // From the root "src" and "out" mean the same directories as "../src/" and "../out" from
    // "elsewhere", while "src" read from there would lead nowhere.
    PollParserStage::Place first{root.string(), "src", "out"};
    PollParserStage::Place later{elsewhere.string(), "../src/", "../out"};
    if (c.spelling == "backslash") {
        // The name is "w\d" with one backslash, which is an ordinary character in a file name here
        // and no separator. From inside it "../out" is still the usual target.
        const std::filesystem::path odd = root / "w\\d";
        std::filesystem::create_directory(odd);
        first = {odd.string(), stage.sourceDir(), "../out"};
    }
    if (c.spelling == "absolute" || c.spelling == "backslash")
        later = {elsewhere.string(), stage.sourceDir(), (root / "out").string()};
    else if (c.spelling == "dot")
        later = {stage.sourceDir(), ".", "../out"};

    // The step is searched with the stage's usual arguments but used for a run started at another
    // place; the two assertions after the kill check that it commits there as well.
    const long long killStep = firstStepAfterCommit(stage, stage.countSteps());
    stage.restore();
    const ProcessResult killed = stage.runAt(first, killStep);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.exitCode << "\n" << killed.out << killed.err << stage.logText();
    ASSERT_TRUE(isCommitted(journalText(stage.outcome()))) << "killed at step " << killStep;
    if (c.event == "rename blocked") {
        // Completing the journal cannot rename the source files: they go onto the list of
        // pending handlings, under the names this run gives them.
        std::vector<std::filesystem::path> blockers;
        // A file cannot be renamed onto an existing directory, so one is put at each name a source
        // would get: "a.data" loses its five last characters and gives "a.parsed".
        for (const auto& source : stage.outcome().sources)
            if (endsWith(source.first, ".data"))
                blockers.push_back(root / "src" /
                                   (source.first.substr(0, source.first.size() - 5) + ".parsed"));
        // Without a blocker the completing run would simply succeed, and the case would no longer
        // test the list.
        ASSERT_FALSE(blockers.empty());
        for (const auto& blocker : blockers)
            std::filesystem::create_directory(blocker);
        const ProcessResult completing = stage.runAt(first);
        EXPECT_EQ(completing.exitCode, 2) << completing.out << completing.err;
        const Outcome completed = stage.outcome();
        // The journal is done with once its sources are on the list; from here on the list alone
        // knows that they were converted.
        EXPECT_EQ(journalText(completed), "");
        EXPECT_EQ(completed.target.count(program + ".pending"), 1u);
        // The names must be free again before the rerun, which is to do the renaming that failed
        // here.
        for (const auto& blocker : blockers)
            std::filesystem::remove(blocker);
    }

    const ProcessResult rerun = stage.runAt(later);
    expectRunEnded(rerun, namesOf(stage.outcome().sources));
    // Source files converted a second time would show in the target, and forgotten ones would
    // still end in ".data".
    expectSameOutcome(stage.outcome(), clean);
}

namespace {

// One sandbox, two source directories: "src" with a dump of hostA, "src2" with two of hostB.
class TwoDirectories {
public:
    // Leaves the three directories ready for save(). The target is made here and not left to the
    // first run, since save() and restore() copy it even when it is still empty.
    TwoDirectories(const std::string& program, const std::string& dumpDataType, const std::string& dumpText,
                   const std::string& format)
        : sandbox_(program, dumpDataType), format_(format) {
        std::filesystem::create_directory(second());
        sandbox_.addDump(dumpText, dumpAt(jan15), "a0.data");
        for (int n = 0; n < 2; ++n) {
            const std::string name = "b" + std::to_string(n) + ".data";
            // The sandbox makes each dump, which is then moved over: b0 is 300 after the base time
            // and b1 600, both of hostB.
            std::filesystem::rename(sandbox_.addDump(dumpText, dumpAt(jan15 + 300 * (n + 1), "hostB"), name),
                                    second() + "/" + name);
        }
        std::filesystem::create_directory(sandbox_.targetDir());
    }

    std::string first() const { return sandbox_.sourceDir(); }
    std::string second() const { return sandbox_.path("src2"); }

    // A kill step of 0 lets the run go to its end. The kill setting goes into a copy of the
    // environment, so it does not leak into later runs.
    ProcessResult runOver(const std::string& directory, long long killStep = 0) const {
        Environment environment = sandbox_.environment();
        if (killStep > 0)
            environment.set["ZARVEL_TEST_KILL_AT_STEP"] = std::to_string(killStep);
        return runProcess({programPath(sandbox_.program()), "--srcdir", directory, "--trgdir",
                           sandbox_.targetDir(), "--format", format_, "--srcfilehandling", "rename"},
                          environment, sandbox_.root(), "", 120);
    }

    Snapshot files(const std::string& directory) const {
        Snapshot snapshot;
        for (const std::string& name : sandbox_.names(directory))
            snapshot[name] = readFile(directory + "/" + name);
        return snapshot;
    }

    // To be called once, before the first restore(): the copies lie beside the originals as
    // "src-saved" and so on, and copying onto files already there throws.
    void save() const {
        for (const std::string& directory : {first(), second(), sandbox_.targetDir()})
            std::filesystem::copy(directory, directory + "-saved", std::filesystem::copy_options::recursive);
    }
    // Each directory is removed first, so files that a run added go as well. Target and sources go
    // back together, so no journal outlives the files it names.
    void restore() const {
        for (const std::string& directory : {first(), second(), sandbox_.targetDir()}) {
            std::filesystem::remove_all(directory);
            std::filesystem::copy(directory + "-saved", directory, std::filesystem::copy_options::recursive);
        }
    }
    // Empty when the target holds no journal, which the checks read as "completed or undone".
    std::string journal() const {
        const Snapshot target = files(sandbox_.targetDir());
        for (const auto& file : target)
            if (endsWith(file.first, ".journal"))
                return file.second;
        return "";
    }

    // The first step at which a kill of the run over the second directory leaves its
    // journal committed.
    long long firstCommittedStep() const {
        // A run that ended without being killed counts as past the commit too: steps beyond the
        // last one must answer yes, or the search could miss the change. Every probe changes the
        // directories, so a caller restores them afterwards.
        const auto doneBy = [this](long long step) {
            restore();
            const bool killed = runOver(second(), step).signal == SIGKILL;
            return !killed || isCommitted(journal());
        };
        return firstStepWhere(doneBy, 16);
    }

    const PollParserSandbox& sandbox() const { return sandbox_; }

private:
    PollParserSandbox sandbox_;
    std::string format_;
};

} // namespace

std::ostream& operator<<(std::ostream& out, const TwoDirectoriesCase& c) {
    return out << c.name;
}

// Two formats and three events make six cases.
std::vector<TwoDirectoriesCase> twoDirectoriesCases() {
    std::vector<TwoDirectoriesCase> cases;
    for (const char* format : {"csv", "zarvel"})
        for (const char* event : {"killed uncommitted", "killed committed", "rename blocked"})
            cases.push_back({std::string(format) + " " + event, format, event});
    return cases;
}

// Kills a run over the second directory, then runs over the first and last over the second again.
// The run in between may complete or undo the journal in the shared target, but must leave the
// other directory's files alone.
void runTwoDirectoriesCase(const std::string& program, const std::string& dumpDataType,
                           const std::string& dumpText, const TwoDirectoriesCase& c) {
    // What clean runs leave: the second directory's output first, unless the killed run's
    // was undone.
    const bool secondFirst = c.event != "killed uncommitted";
    const TwoDirectories clean(program, dumpDataType, dumpText, c.format);
    // The targets are compared byte for byte at the end, so the clean runs go in the order in
    // which the disturbed ones bring their output into the target.
    for (const std::string& directory : secondFirst ? std::vector<std::string>{clean.second(), clean.first()}
                                                    : std::vector<std::string>{clean.first(), clean.second()})
        ASSERT_EQ(clean.runOver(directory).exitCode, 0);

    const TwoDirectories runs(program, dumpDataType, dumpText, c.format);
    // Must come before the search, whose probes restore from these copies.
    runs.save();
    const long long committedStep = runs.firstCommittedStep();
    // A commit at step 20 gives a kill at step 10. The assertion on the journal below checks that
    // this is really before the commit.
    const long long killStep = c.event == "killed uncommitted" ? committedStep / 2 : committedStep;
    runs.restore();
    ASSERT_EQ(runs.runOver(runs.second(), killStep).signal, SIGKILL);
    ASSERT_EQ(isCommitted(runs.journal()), c.event != "killed uncommitted") << runs.journal();
    const std::string blocked = runs.second() + "/b0.parsed";
    if (c.event == "rename blocked") {
        // Completing the journal cannot rename b0: it goes onto the list of pending handlings.
        std::filesystem::create_directory(blocked);
        const ProcessResult completing = runs.runOver(runs.second());
        EXPECT_EQ(completing.exitCode, 2) << completing.out << completing.err;
        EXPECT_EQ(runs.journal(), "");
    }

    // What the other directory's run left does not stop the run over the first one.
    const ProcessResult overFirst = runs.runOver(runs.first());
    EXPECT_EQ(overFirst.exitCode, 0) << overFirst.out << overFirst.err;
    EXPECT_EQ(runs.journal(), "");
    if (secondFirst) {
        // The second directory's files are untouched: their handling waits for a run over it.
        EXPECT_EQ(namesOf(runs.files(runs.second())),
                  c.event == "rename blocked"
                      ? (std::vector<std::string>{"b0.data", "b0.parsed", "b1.parsed"})
                      : (std::vector<std::string>{"b0.data", "b1.data"}));
    }
    // Needs no condition: removing a path that does not exist is no error, and in the other cases
    // nothing is there yet.
    std::filesystem::remove(blocked);
    const ProcessResult overSecond = runs.runOver(runs.second());
    expectRunEnded(overSecond, namesOf(runs.files(runs.second())));

    for (const std::string& directory : {std::string("src"), std::string("src2"), std::string("out")}) {
        SCOPED_TRACE(directory);
        const Snapshot actual = runs.files(runs.sandbox().path(directory));
        const Snapshot expected = clean.files(clean.sandbox().path(directory));
        // The names are compared first because a difference in them prints readably; the contents
        // are compared as a plain truth value, which keeps whole files out of the message.
        EXPECT_EQ(namesOf(actual), namesOf(expected));
        EXPECT_TRUE(actual == expected);
    }
    expectPublishedDataLogsVerify(runs.sandbox().environment(), runs.sandbox().targetDir());
}

namespace {

Snapshot directoryFiles(const std::string& directory) {
    Snapshot snapshot;
    for (const std::string& name : listDirectory(directory))
        snapshot[name] = readFile(directory + "/" + name);
    return snapshot;
}

// The contents of the files, sorted: the same files under any names.
std::vector<std::string> contents(const Snapshot& files) {
    std::vector<std::string> found;
    for (const auto& file : files)
        found.push_back(file.second);
    std::sort(found.begin(), found.end());
    return found;
}

// Moves on by one character after each find, so overlapping places count: "aa" is in "aaa" twice.
// The checks use it to tell a line said once from one repeated.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A run that ends without a kill: 0, or 2 when it found nothing left to convert or could
// not list its (missing or empty) source directory.
void expectEnded(const ProcessResult& result) {
    EXPECT_EQ(result.signal, 0) << result.out << result.err;
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 2) << result.exitCode << result.out << result.err;
}

// The line a run says on standard error for a source directory it cannot see.
std::string awayLine(const std::string& directory, const std::string& reason, int count) {
    // For "/r/src", "No such file or directory" and 2 this gives: "/r/src" cannot be seen (No such
    // file or directory): 2 converted. The directory stands in quotes, spelled as the run that
    // converted the files was given it.
    return "\"" + directory + "\" cannot be seen (" + reason + "): " + std::to_string(count) + " converted";
}

// The device numbers in the identities of the record's entries (a journal's "source" lines,
// the list's entries) made another, as a remount does.
void changeDevices(const std::string& path) {
    std::istringstream lines(readFile(path));
    std::string text;
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits at each tab and keeps empty fields; what follows the last tab is added after the
        // loop, so a line without tabs is one field.
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        // Only lines of four fields not led by "csv" are entries with identities; the others are
        // written back as they were. In fields 2 and 3, counted from 0, "64:100" becomes
        // "4242:100": the part after the colon stays, and both get the same new device.
        if (fields.size() == 4 && fields[0] != "csv")
            for (const std::size_t field : {std::size_t(2), std::size_t(3)}) {
                const std::size_t colon = fields[field].find(':');
                if (colon != std::string::npos)
                    fields[field] = "4242" + fields[field].substr(colon);
            }
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i == 0 ? "" : "\t") + fields[i];
        text += "\n";
    }
    writeFile(path, text);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const KeptCase& c) {
    return out << c.name;
}

// Two formats, two kinds of record and five events: 20 cases.
std::vector<KeptCase> keptCases() {
    std::vector<KeptCase> cases;
    for (const char* format : {"csv", "zarvel"})
        for (const char* record : {"journal", "pending"})
            for (const char* event :
                 {"away", "rotated", "rotated, third directory", "remounted", "renamed by hand"})
                cases.push_back({std::string(format) + " " + record + " " + event, format, record, event});
    return cases;
}

// Brings the target to where a record, journal or list, says that both sources are converted but
// not yet renamed, then makes the source directory or its files look different. The record must be
// kept until the sources are found again, and then end in the clean result.
void runKeptCase(const std::string& program, const std::string& dumpDataType, const std::string& dumpText,
                 const KeptCase& c) {
    const Scenario scenario{
        c.format, {}, {{dumpText, dumpAt(jan15)}, {dumpText, dumpAt(jan15 + 300, "hostB")}}};
    const Outcome& clean = cleanOutcome(program, dumpDataType, "kept " + c.format, scenario);
    const PollParserStage stage(program, dumpDataType, scenario);
    const std::filesystem::path root = std::filesystem::path(stage.sourceDir()).parent_path();
    const std::string source = stage.sourceDir();
    const std::string target = (root / "out").string();

    const long long killStep = firstStepAfterCommit(stage, stage.countSteps());
    stage.restore();
    ASSERT_EQ(stage.run(killStep).signal, SIGKILL);
    ASSERT_TRUE(isCommitted(journalText(stage.outcome()))) << "killed at step " << killStep;
    std::vector<std::string> sources;
    for (const auto& file : stage.outcome().sources)
        if (endsWith(file.first, ".data"))
            sources.push_back(file.first);
    // The code below uses both names by index, so exactly two sources must still wait under their
    // first names.
    ASSERT_EQ(sources.size(), 2u);
    std::string record = target + "/" + program + ".journal";
    if (c.record == "pending") {
        // Completing the journal cannot rename the sources: both go onto the list.
        const std::string blockers[] = {
            source + "/" + sources[0].substr(0, sources[0].size() - 5) + ".parsed",
            source + "/" + sources[1].substr(0, sources[1].size() - 5) + ".parsed"};
        for (const std::string& blocker : blockers)
            std::filesystem::create_directory(blocker);
        const ProcessResult completing = stage.run();
        EXPECT_EQ(completing.exitCode, 2) << completing.out << completing.err;
        // With the blockers gone, only the record still tells that these sources need no second
        // conversion.
        for (const std::string& blocker : blockers)
            std::filesystem::remove(blocker);
        record = target + "/" + program + ".pending";
        ASSERT_TRUE(std::filesystem::exists(record));
        ASSERT_EQ(journalText(stage.outcome()), "");
    }

    // Where the sources are in the end.
    std::string finalSources = source;
    if (c.event == "away") {
        const std::string away = (root / "src.away").string();
        std::filesystem::rename(source, away);
        // The second run shows that the first one kept the record although it could do nothing
        // with it.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run) + " while the directory is away");
            const ProcessResult result = stage.run();
            EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
            EXPECT_EQ(occurrences(result.err, awayLine(source, "No such file or directory", 2)), 1u)
                << result.err;
            // Together with the check before, this allows one such line in all: the expected one
            // and no other.
            EXPECT_EQ(occurrences(result.err, "cannot be seen"), 1u) << result.err;
        }
        std::filesystem::rename(away, source);
    } else if (c.event == "rotated" || c.event == "rotated, third directory") {
        // The old directory lives on under another name, and a new, empty one takes its path. A
        // run that trusted the path alone would look for the sources in the wrong directory.
        finalSources = (root / "src.old").string();
        std::filesystem::rename(source, finalSources);
        std::filesystem::create_directory(source);
        if (c.event == "rotated, third directory") {
            const std::string third = (root / "third").string();
            std::filesystem::create_directory(third);
            // A run over an unrelated directory must report the waiting sources as well, and must
            // not drop them from the record.
            const ProcessResult overThird = stage.runOver(third);
            EXPECT_EQ(overThird.exitCode, 2) << overThird.out << overThird.err;
            EXPECT_EQ(
                occurrences(overThird.err, awayLine(source, "another directory is at that path now", 2)), 1u)
                << overThird.err;
        }
        const ProcessResult overNew = stage.run();
        EXPECT_EQ(overNew.exitCode, 2) << overNew.out << overNew.err;
        EXPECT_EQ(occurrences(overNew.err, awayLine(source, "another directory is at that path now", 2)), 1u)
            << overNew.err;
    } else if (c.event == "remounted") {
        // The files stay untouched, but the device numbers recorded for them no longer match, so
        // the following run has to know them by the rest.
        changeDevices(record);
    } else if (c.event == "renamed by hand") {
        // The file itself is the same after the rename; only the name in the record no longer
        // leads to it.
        std::filesystem::rename(source + "/" + sources[0], source + "/renamed.data");
    }
    // This run does the handling that was left. Either exit code will do, since it may find
    // nothing to convert besides.
    expectEnded(stage.runOver(finalSources));
    // Once handled, nothing is said of them any more.
    const ProcessResult last = stage.runOver(finalSources);
    expectEnded(last);
    EXPECT_EQ(last.err.find("cannot be seen"), std::string::npos) << last.err;

    // Only the target is taken from the stage: after a rotation the sources lie in another
    // directory than the stage's own.
    const Outcome after{stage.outcome().target, directoryFiles(finalSources)};
    if (c.event == "renamed by hand") {
        // The renamed source is handled under its new name: the same files, one named so.
        EXPECT_EQ(after.target, clean.target);
        // One name differs from the clean run on purpose, so the sources are compared by their
        // contents alone.
        EXPECT_EQ(contents(after.sources), contents(clean.sources));
        EXPECT_EQ(after.sources.count("renamed.parsed"), 1u);
    } else {
        expectSameOutcome(after, clean);
    }
}

// Moves the source directory away while a run is converting the long dump. That dump must be
// published once and its renaming kept for later, while the short one waits for a run over the
// moved directory.
void expectRenamedDuringRunKept(const std::string& program, const std::string& dumpDataType,
                                const std::string& longDump, const std::string& shortDump,
                                const std::string& format, bool remade) {
    const Scenario scenario{
        format,
        {},
        {{longDump, dumpAt(jan15), "a.data"}, {shortDump, dumpAt(jan15 + 300, "hostB"), "b.data"}}};
    const Outcome& clean = cleanOutcome(program, dumpDataType, "renamed during the run " + format, scenario);
    const PollParserStage stage(program, dumpDataType, scenario);
    const std::filesystem::path root = std::filesystem::path(stage.sourceDir()).parent_path();
    const std::string source = stage.sourceDir();
    const std::string moved = (root / "src.old").string();
    stage.restore();

    Environment environment = stage.environment();
    const ProcessResult renamed =
        runProcess({programPath(program), "--srcdir", source, "--trgdir", (root / "out").string(), "--format",
                    format, "--srcfilehandling", "rename", "--srcpattern", "*.data"},
                   environment, root.string(), "", 120, [&](int) {
                       // The rename must fall after the long dump is opened and before the short
                       // one is. The long dump therefore has to be big enough to keep the program
                       // busy for more than this second.
                       std::this_thread::sleep_for(std::chrono::seconds(1));
                       std::filesystem::rename(source, moved);
                       if (remade)
                           std::filesystem::create_directory(source);
                   });
    // The short dump could not be opened any more; the long one is published and kept.
    EXPECT_EQ(renamed.exitCode, 2) << renamed.out << renamed.err;
    // The count is 1 because only the long dump was converted; whether a new directory was made at
    // the old path decides the reason given.
    EXPECT_NE(renamed.err.find(awayLine(
                  source, remade ? "another directory is at that path now" : "No such file or directory", 1)),
              std::string::npos)
        << renamed.err;
    EXPECT_TRUE(std::filesystem::exists(root / "out" / (program + ".pending")));
    // Both files still have their first names: the run could not rename the one it converted and
    // never handled the other.
    EXPECT_EQ(listDirectory(moved), (std::vector<std::string>{"a.data", "b.data"}));

    // Exit code 0 and not 2, because the short dump is still there to convert; the long one only
    // needs its renaming.
    const ProcessResult overMoved = stage.runOver(moved);
    EXPECT_EQ(overMoved.exitCode, 0) << overMoved.out << overMoved.err;
    expectSameOutcome({stage.outcome().target, directoryFiles(moved)}, clean);
}

} // namespace ZarvelTest
