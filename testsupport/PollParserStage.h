#pragma once
// A poll parser's run under test, repeatable from one saved state: for the tests that a run
// publishes all of its output or none of it (runs that fail part-way or are killed at a file
// step, each followed by a rerun that must leave exactly what one clean run leaves).

#include "PollParserSandbox.h"

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ZarvelTest {

using Snapshot = std::map<std::string, std::string>; // file name -> bytes

// The run under test converts `dumps`, after a clean run has converted `earlier` (so that
// CSV files are appended to, data-log names are taken and a status file is there).
struct Scenario {
    std::string format; // "csv" or "zarvel"
    std::vector<Dump> earlier;
    std::vector<Dump> dumps;
};

// What a run leaves: the target files, and the source files.
struct Outcome {
    Snapshot target;
    Snapshot sources;
};

// Fails the current test unless both have the same files with the same bytes.
void expectSameOutcome(const Outcome& actual, const Outcome& expected);

// An environment variable of this process set for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value);
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable();

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// Which build of the program a stage runs. The stage's runs are repeated at every step of a
// run, thousands of process starts: where ZARVEL_TEST_FAST_BIN_DIR names the bin directory of
// a build without sanitizers (scripts/test.sh makes one), they run the program from there,
// else from this build. The clean runs that the repeated runs are compared with run the
// program of this build (with the sanitizers where it has them).
enum class ProgramBuild { Fast, ThisBuild };

// The first step (from 1) at which `holds` is true, for a property that, once true at a
// step, stays true at every later one: doubled from `guess`, then halved down.
long long firstStepWhere(const std::function<bool(long long)>& holds, long long guess);

// The program's poll-parser sandbox (on a memory file system where the machine has one, so
// that the many runs sync nothing to a shared disk) with the earlier dumps converted and the
// dumps of the run under test added; the source and target directories are saved so that
// each run starts from them.
class PollParserStage {
public:
    PollParserStage(const std::string& program, const std::string& dumpDataType, const Scenario& scenario,
                    ProgramBuild build = ProgramBuild::Fast);

    // The source and target directories back as they were before the run under test.
    void restore() const;
    // The program over the stage (source files renamed, "*.data" only), killed at a file
    // step (0: not) and with a file-size limit (-1: none).
    ProcessResult run(long long killStep = 0, long long fileSizeLimit = -1) const;
    // The program over the stage with file step `failStep` failing with `error` (the
    // system's error name; empty: the hook's default, "No space left on device").
    ProcessResult runFailingAt(long long failStep, const std::string& error = "") const;
    // The program over the stage with its source directory given as spelled (relative to
    // the sandbox's root, through a link, with extra separators), killed at a file step
    // (0: not).
    ProcessResult runOver(const std::string& sourceDirectory, long long killStep = 0) const;
    // Where a run starts and how it names its directories: its working directory and the
    // source and target directories as given to it (relative to that working directory, or
    // absolute); empty: the sandbox's root, and the directories named absolute.
    struct Place {
        std::string workingDirectory;
        std::string sourceDirectory;
        std::string targetDirectory;
    };
    // The program over the stage started at the place, killed at a file step (0: not).
    ProcessResult runAt(const Place& place, long long killStep = 0) const;
    // A run that must end normally: exit code 0, or 2 when a run before had handled every
    // source file already and nothing is left to convert.
    void runToTheEnd() const;
    // The number of file steps of a whole run from the saved state: the last step at which
    // a run can be killed.
    long long countSteps() const;

    Outcome outcome() const;
    // As the run under test found it.
    const Outcome& before() const { return before_; }
    const Environment& environment() const { return sandbox_->environment(); }
    std::string sourceDir() const { return sandbox_->sourceDir(); }
    // Everything in the log files of the sandbox's programs.
    std::string logText() const;

private:
    std::string saved(const std::string& name) const { return sandbox_->path("saved-" + name); }
    // The sandbox's environment with the kill hook at that step (none for 0) and no failure hook.
    Environment killedAt(long long killStep) const;
    ProcessResult runWith(Environment environment, const Place& place = Place()) const;
    Snapshot files(const std::string& directory) const;

    std::string programPath_;
    Scenario scenario_;
    std::unique_ptr<PollParserSandbox> sandbox_;
    Outcome before_;
};

// What one clean run of the scenario leaves; made once per program and name.
const Outcome& cleanOutcome(const std::string& program, const std::string& dumpDataType,
                            const std::string& name, const Scenario& scenario);

// The run journal in the outcome's target ("" when there is none), and whether it committed.
std::string journalText(const Outcome& outcome);
bool isCommitted(const std::string& journal);

// The first file step of a run from the saved state at which a kill leaves the journal
// committed (nothing published yet), of the run's `steps`.
long long firstStepAfterCommit(const PollParserStage& stage, long long steps);

// One share of a loop over the file steps of a run. The loops that try every step are long:
// a test takes one share of one (the steps whose place in the loop, counted from 0, leaves
// `index` when divided by `count`), and each share is a test of its own, so that the shards
// of a test program spread the loop over their CTest entries. The shares of a loop together
// take every one of its steps; the default takes them all.
struct StepShare {
    int index = 0;
    int count = 1;
    bool takes(long long place) const { return place % count == index; }
};

// A table case split into `count` step shares, each a case of its own named after the case
// and the share ("<name> part 2 of 4").
template <class Case> struct SharedCase {
    Case base;
    StepShare share;
    std::string name;
};
template <class Case> std::ostream& operator<<(std::ostream& out, const SharedCase<Case>& c) {
    return out << c.name;
}
template <class Case> std::vector<SharedCase<Case>> inStepShares(const std::vector<Case>& cases, int count) {
    std::vector<SharedCase<Case>> shared;
    for (const Case& c : cases)
        for (int index = 0; index < count; ++index)
            shared.push_back(
                {c,
                 {index, count},
                 c.name + " part " + std::to_string(index + 1) + " of " + std::to_string(count)});
    return shared;
}

// A byte range [first, second) that a run writes into one file.
using Part = std::pair<std::size_t, std::size_t>;
// The bytes the run appended to a CSV file, in parts of `linesPerPart` lines (the last one
// shorter).
std::vector<Part> appendedParts(const Outcome& before, const Outcome& after, const std::string& csvName,
                                std::size_t linesPerPart);
// The files the run added, in name order (data logs are numbered in the order they were
// written): each from the size of the one before to its own size, so that a file-size limit
// inside a part makes that file fail and none before it.
std::vector<Part> addedFileParts(const Outcome& before, const Outcome& after);

// A write beyond a file-size limit in the middle of the part fails: the run must report it
// with exit code 2 and leave every file as it was; a rerun with room must leave what one
// clean run leaves.
void expectFailedWriteUndoneAndRerunComplete(const PollParserStage& stage, const Outcome& clean,
                                             const Part& part);

// The run killed at each of its file steps (every step of the first 15 and the last 30,
// every fifth between; those of the share), each time followed by a rerun that must leave
// what one clean run leaves.
void expectKilledRunsCompleted(const PollParserStage& stage, const Outcome& clean,
                               const StepShare& share = StepShare());

// The run with each of its file steps (of the share) made to fail in turn: each such run
// must end with exit code 2 and say on standard error a file of the sandbox and the
// system's reason ("No space left on device"), and a clean rerun must leave what one
// clean run leaves.
void expectEachFailedStepUndone(const PollParserStage& stage, const Outcome& clean,
                                const StepShare& share = StepShare());

// A run killed with its journal left, uncommitted (in the middle of its output: the next
// run undoes it) or committed (before anything is published: the next run completes it),
// then the next run with each step of that recovery made to fail in turn: it must end with
// exit code 2 and a message of the recovery's own with the system's reason ("No space left
// on device"), leave the journal (or, for a source file it could not handle, the list of
// pending handlings) to the run after it, and a clean rerun must leave what one clean run
// leaves.
void expectEachFailedRecoveryStepReported(const PollParserStage& stage, const Outcome& clean, bool committed);

// The run killed at every one of its file steps (of the share): no data log that the run
// adds is ever there under its published name with other bytes than the clean run's (none
// is published part-written), and a rerun leaves what one clean run leaves.
void expectNoPartWrittenDataLog(const PollParserStage& stage, const Outcome& clean,
                                const StepShare& share = StepShare());

// A table case of a program's run that fails part-way, then the rerun (see
// expectFailedWriteUndoneAndRerunComplete): for CSV output the limit falls in the middle of
// what the run appends to the CSV file `csvName`, and the run must change the status file
// `statusName`; for data logs it falls in the middle data log of the run's (of at least
// three, each larger than the one before).
struct FailurePoint {
    std::string name;
    Scenario scenario;
};
std::ostream& operator<<(std::ostream& out, const FailurePoint& c);
void expectFailurePointUndone(const std::string& program, const std::string& dumpDataType,
                              const FailurePoint& c, const std::string& csvName,
                              const std::string& statusName);

} // namespace ZarvelTest
