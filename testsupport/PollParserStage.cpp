/*
 * Runs a poll parser again and again from one saved state, kills it or makes it fail at a chosen
 * step, and checks that the next run puts everything right. A stage prepares its sandbox once and
 * saves the source and target directories; restore() puts those two copies back before the next
 * try. The checks take a stage and the outcome of an undisturbed run, break a run, let another one
 * finish the work and compare the files byte for byte. Logs are not restored, so a check of what
 * one run logged first notes how long the log already is. Counting steps runs the program too, so
 * a stage must be restored afterwards.
 */
#include "PollParserStage.h"

#include "FileContents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace ZarvelTest {

namespace {

// The old tree goes first: a plain copy over it would leave files that a run has added or renamed.
// The copies are new files, so their identities and times differ from those of the tree copied.
void copyTree(const std::string& from, const std::string& to) {
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

// A sandbox in memory when /dev/shm can be used, since the stages copy and run so often; otherwise
// one in the usual temporary directory.
std::unique_ptr<PollParserSandbox> memorySandbox(const std::string& program,
                                                 const std::string& dumpDataType) {
    if (access("/dev/shm", W_OK | X_OK) != 0)
        return std::make_unique<PollParserSandbox>(program, dumpDataType);
    // TMPDIR is changed just while the sandbox is made: the return value is constructed before
    // this guard goes out of scope and puts the old value back.
    const ScopedVariable temporary("TMPDIR", "/dev/shm");
    return std::make_unique<PollParserSandbox>(program, dumpDataType);
}

// The program's path in the build given.
std::string stageProgramPath(const std::string& program, ProgramBuild build) {
    // An unset and an empty variable mean the same: there is no other build, and the program of
    // this build is used.
    const char* const fast = std::getenv("ZARVEL_TEST_FAST_BIN_DIR");
    if (build == ProgramBuild::ThisBuild || fast == nullptr || *fast == '\0')
        return programPath(program);
    const std::string path = std::string(fast) + "/" + program;
    // A directory named but not built would fail every run with a puzzling exit code.
    EXPECT_EQ(access(path.c_str(), X_OK), 0)
        << path << " cannot be run: ZARVEL_TEST_FAST_BIN_DIR names a build without " << program
        << " (scripts/test.sh builds it)";
    // The path is returned even when the check above has failed, as EXPECT_EQ notes the failure
    // without ending the test.
    return path;
}

} // namespace

// Compares in both directions, so that a missing, a changed and an additional target file are each
// named. Contents are compared inside EXPECT_TRUE because EXPECT_EQ would print whole files on a
// difference.
void expectSameOutcome(const Outcome& actual, const Outcome& expected) {
    EXPECT_EQ(actual.target.size(), expected.target.size());
    for (const auto& file : expected.target) {
        const auto found = actual.target.find(file.first);
        if (found == actual.target.end())
            ADD_FAILURE() << "missing in the target: " << file.first;
        else
            EXPECT_TRUE(found->second == file.second) << "differs: " << file.first;
    }
    for (const auto& file : actual.target)
        EXPECT_EQ(expected.target.count(file.first), 1u) << "more in the target: " << file.first;
    EXPECT_TRUE(actual.sources == expected.sources) << "the source files differ";
}

// Keeps the pointer to the name, not a copy, so the name must outlive the object; string literals
// do.
ScopedVariable::ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* const old = std::getenv(name);
    had_ = old != nullptr;
    // Copied before setenv, which may invalidate the text that getenv pointed to. Whether the
    // variable was set is kept apart, because a variable set to an empty text must come back as
    // that and not be removed.
    old_ = had_ ? old : "";
    setenv(name, value.c_str(), 1);
}

ScopedVariable::~ScopedVariable() {
    if (had_)
        setenv(name_, old_.c_str(), 1);
    else
        unsetenv(name_);
}

// The order matters: the earlier dumps are converted by a complete run, then the new dumps are
// added unconverted, and this state is what is saved. A scenario without earlier dumps skips the
// first run, which would find no source.
PollParserStage::PollParserStage(const std::string& program, const std::string& dumpDataType,
                                 const Scenario& scenario, ProgramBuild build)
    : programPath_(stageProgramPath(program, build)), scenario_(scenario),
      sandbox_(memorySandbox(program, dumpDataType)) {
    sandbox_->addDumps(scenario.earlier);
    if (!scenario.earlier.empty())
        runToTheEnd();
    sandbox_->addDumps(scenario.dumps);
    copyTree(sandbox_->sourceDir(), saved("src"));
    copyTree(sandbox_->targetDir(), saved("out"));
    // The outcome that a failed run must leave behind, read from the same state that was just
    // saved.
    before_ = outcome();
}

// Must not run while the program does, as both directories are removed and copied anew.
void PollParserStage::restore() const {
    copyTree(saved("src"), sandbox_->sourceDir());
    copyTree(saved("out"), sandbox_->targetDir());
}

// Zero or less means no kill. The variables not wanted are unset and not just left out, so that a
// value inherited from the test's own environment cannot disturb the run.
Environment PollParserStage::killedAt(long long killStep) const {
    Environment environment = sandbox_->environment();
    if (killStep > 0)
        environment.set["ZARVEL_TEST_KILL_AT_STEP"] = std::to_string(killStep);
    else
        environment.unset.push_back("ZARVEL_TEST_KILL_AT_STEP");
    environment.unset.push_back("ZARVEL_TEST_FAIL_AT_STEP");
    return environment;
}

ProcessResult PollParserStage::run(long long killStep, long long fileSizeLimit) const {
    Environment environment = killedAt(killStep);
    environment.fileSizeLimit = fileSizeLimit;
    return runWith(environment);
}

// The variable holds the step alone, such as "12", or the step and the error after a colon, such
// as "12:" followed by the error given. The kill variable is unset so that the run reaches its
// failure.
ProcessResult PollParserStage::runFailingAt(long long failStep, const std::string& error) const {
    Environment environment = sandbox_->environment();
    environment.unset.push_back("ZARVEL_TEST_KILL_AT_STEP");
    environment.set["ZARVEL_TEST_FAIL_AT_STEP"] =
        std::to_string(failStep) + (error.empty() ? "" : ":" + error);
    return runWith(environment);
}

ProcessResult PollParserStage::runOver(const std::string& sourceDirectory, long long killStep) const {
    return runAt({"", sourceDirectory, ""}, killStep);
}

ProcessResult PollParserStage::runAt(const Place& place, long long killStep) const {
    return runWith(killedAt(killStep), place);
}

// An empty member of the place stands for the sandbox's own directory, so a caller names just what
// differs.
ProcessResult PollParserStage::runWith(Environment environment, const Place& place) const {
    const auto given = [](const std::string& spelled, const std::string& otherwise) {
        return spelled.empty() ? otherwise : spelled;
    };
    // Sources are renamed and not deleted, so an outcome still shows which of them were handled. A
    // renamed source no longer matches "*.data", and a rerun takes up just those that are left.
    return runProcess({programPath_, "--srcdir", given(place.sourceDirectory, sandbox_->sourceDir()),
                       "--trgdir", given(place.targetDirectory, sandbox_->targetDir()), "--format",
                       scenario_.format, "--srcfilehandling", "rename", "--srcpattern", "*.data"},
                      environment, given(place.workingDirectory, sandbox_->root()), "", 120);
}

// Accepts two endings: exit code 0, or 2 when every source already carries the ending ".parsed".
// The second arises when the interrupted run had handled all sources, or the recovery handled the
// last ones, and no file matches the pattern any more.
void PollParserStage::runToTheEnd() const {
    const ProcessResult result = run();
    if (result.exitCode == 2) {
        for (const auto& source : outcome().sources)
            EXPECT_EQ(source.first.substr(source.first.size() - 7), ".parsed") << result.out << result.err;
        return;
    }
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
}

// Doubles the guess until the condition holds, then halves the interval. The condition must stay
// true once it is true, the guess must be at least 1, and 0 is taken as not holding without being
// tried. With guess 32 and a first step of 50: 32 fails, 64 holds, then 48 fails, 56, 52 and 50
// hold, 49 fails, and 50 is returned.
long long firstStepWhere(const std::function<bool(long long)>& holds, long long guess) {
    long long before = 0;
    long long from = guess;
    while (!holds(from)) {
        before = from;
        from *= 2;
    }
    // Throughout the loop the condition fails at `before` and holds at `from`, so the answer is
    // `from` once they are neighbours.
    while (from - before > 1) {
        const long long middle = (before + from) / 2;
        (holds(middle) ? from : before) = middle;
    }
    return from;
}

long long PollParserStage::countSteps() const {
    // The first step at which the run is no longer killed is one past its last step.
    return firstStepWhere(
               [this](long long step) {
                   // Each probe needs the same starting state, or the number of steps would change
                   // from one probe to the next.
                   restore();
                   return run(step).signal != SIGKILL;
               },
               32) -
           1;
}

// Reads all files into memory, so the result stays valid after the directories are restored or
// removed.
Outcome PollParserStage::outcome() const {
    return {files(sandbox_->targetDir()), files(sandbox_->sourceDir())};
}

// Joins the logs of all runs in this sandbox so far. Callers that want one run's entries cut off
// the length read before it, which relies on the log growing at its end.
std::string PollParserStage::logText() const {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_->path("logs")))
        if (entry.is_regular_file())
            text += readFile(entry.path().string());
    return text;
}

Snapshot PollParserStage::files(const std::string& directory) const {
    Snapshot snapshot;
    for (const std::string& name : sandbox_->names(directory))
        snapshot[name] = readFile(directory + "/" + name);
    return snapshot;
}

// The undisturbed run is done once per process and its outcome shared by the tests that need it.
// The key is the program and the name alone, so one name must stand for one scenario and dump
// type. The reference stays valid because a std::map does not move its entries when others are
// added.
const Outcome& cleanOutcome(const std::string& program, const std::string& dumpDataType,
                            const std::string& name, const Scenario& scenario) {
    static std::map<std::string, Outcome> outcomes;
    const std::string key = program + "/" + name;
    auto found = outcomes.find(key);
    if (found == outcomes.end()) {
        const PollParserStage stage(program, dumpDataType, scenario, ProgramBuild::ThisBuild);
        // The stage is still in its starting state here, so no restore() is needed.
        stage.runToTheEnd();
        found = outcomes.emplace(key, stage.outcome()).first;
    }
    return found->second;
}

// Splits what was appended to the CSV file into byte ranges of whole lines, the end exclusive. The
// old content must still be the beginning of the new. If 10 bytes grow by three lines of 2 bytes,
// with 2 lines per part, the parts are 10 to 14 and 14 to 16.
std::vector<Part> appendedParts(const Outcome& before, const Outcome& after, const std::string& csvName,
                                std::size_t linesPerPart) {
    std::vector<Part> parts;
    const auto old = before.target.find(csvName);
    const std::string& text = after.target.at(csvName);
    std::size_t start = old == before.target.end() ? 0 : old->second.size();
    std::size_t lines = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        // The last line closes a part even when that part is not full. Bytes after the last
        // newline belong to no part.
        if (text[i] == '\n' && (++lines % linesPerPart == 0 || i + 1 == text.size())) {
            parts.push_back({start, i + 1});
            start = i + 1;
        }
    }
    return parts;
}

// A range here runs from the size of the previous new file to the size of this one, in the order
// of names. New files of 100, 300 and 700 bytes give 0 to 100, 100 to 300 and 300 to 700. A size
// limit inside the second range lets the first file be written whole and stops the second.
std::vector<Part> addedFileParts(const Outcome& before, const Outcome& after) {
    std::vector<Part> parts;
    for (const auto& file : after.target)
        if (before.target.count(file.first) == 0)
            parts.push_back({parts.empty() ? 0 : parts.back().second, file.second.size()});
    return parts;
}

// Expects the stage in its starting state, since it does not restore it and compares the failed
// run's outcome with before().
void expectFailedWriteUndoneAndRerunComplete(const PollParserStage& stage, const Outcome& clean,
                                             const Part& part) {
    // Also catches new files whose sizes do not grow in the order of their names, for which no
    // limit would fall between them.
    ASSERT_LT(part.first, part.second);
    // The limit counts from the beginning of a file, so the middle of the range stops the write
    // part way through: a part from 1000 to 1600 gives 1300.
    const long long limit = static_cast<long long>(part.first + part.second) / 2;
    const ProcessResult failed = stage.run(0, limit);
    EXPECT_EQ(failed.signal, 0);
    EXPECT_EQ(failed.exitCode, 2) << failed.out << failed.err;
    // Printed, or (a failure of the last lines) logged.
    EXPECT_NE((failed.out + stage.logText()).find("write"), std::string::npos) << failed.out;
    {
        SCOPED_TRACE("after the failed run");
        expectSameOutcome(stage.outcome(), stage.before());
    }
    // Nothing is restored before the rerun: it has to work from what the failed run really left.
    stage.runToTheEnd();
    SCOPED_TRACE("after the rerun");
    expectSameOutcome(stage.outcome(), clean);
}

// Kills a run at many of its steps and expects the next run to reach the clean outcome each time.
void expectKilledRunsCompleted(const PollParserStage& stage, const Outcome& clean, const StepShare& share) {
    const long long steps = stage.countSteps();
    long long place = -1;
    for (long long step = 1; step <= steps && !testing::Test::HasFailure(); ++step) {
        // The first 15 and the last 30 steps are all tried, and every fifth in between. Of 100
        // steps these are 1 to 15, then 20, 25 and so on to 70, then 71 to 100. With 45 steps or
        // fewer none is left out.
        if (step > 15 && step <= steps - 30 && step % 5 != 0)
            continue;
        // Counts the steps chosen and not all steps, so that the thinning above does not make the
        // shares uneven.
        if (!share.takes(++place))
            continue;
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        stage.restore();
        ASSERT_EQ(stage.run(step).signal, SIGKILL);
        stage.runToTheEnd();
        expectSameOutcome(stage.outcome(), clean);
    }
}

void expectEachFailedStepUndone(const PollParserStage& stage, const Outcome& clean, const StepShare& share) {
    const long long steps = stage.countSteps();
    const std::string root = stage.environment().set.at("ZARVEL_LOCK_DIR");
    // Every step is tried even when the message of one lacks something; a run that loses
    // or repeats output ends the test.
    bool undone = true;
    for (long long step = 1; step <= steps && undone; ++step) {
        if (!share.takes(step - 1))
            continue;
        SCOPED_TRACE("step " + std::to_string(step) + " of " + std::to_string(steps) + " failed");
        stage.restore();
        // Taken after restore() and before the run, since the log still holds the entries of
        // earlier tries.
        const std::size_t logged = stage.logText().size();
        const ProcessResult failed = stage.runFailingAt(step);
        // What the run said: on its output, or in its log.
        const std::string said = failed.out + failed.err + stage.logText().substr(logged);
        EXPECT_EQ(failed.exitCode, 2) << said;
        undone = failed.exitCode == 2;
        // Said on standard error, where a scheduler sees it, not only in the log: the
        // system's reason and a file of the run (in the sandbox, whose directories all lie
        // beside the lock directory).
        EXPECT_NE(failed.err.find("No space left on device"), std::string::npos) << said;
        // The lock directory's path up to its last slash: "/tmp/x/locks" gives "/tmp/x/", which
        // any path in the sandbox begins with.
        EXPECT_NE(failed.err.find(root.substr(0, root.rfind('/') + 1)), std::string::npos) << said;
        stage.runToTheEnd();
        const Outcome rerun = stage.outcome();
        expectSameOutcome(rerun, clean);
        // Repeats the comparison as a plain value, because the EXPECT checks inside
        // expectSameOutcome do not tell the loop whether to stop.
        undone = undone && rerun.target == clean.target && rerun.sources == clean.sources;
    }
}

// Returns an empty text when there is no journal, so a caller cannot tell that from an empty
// journal.
std::string journalText(const Outcome& outcome) {
    const std::string ending = ".journal";
    for (const auto& file : outcome.target)
        if (file.first.size() > ending.size() &&
            file.first.compare(file.first.size() - ending.size(), ending.size(), ending) == 0)
            return file.second;
    return "";
}

// The commit must be a whole last line: the newline before it rules out a longer word with that
// ending, and the one after it a line written only in part.
bool isCommitted(const std::string& journal) {
    const std::string commit = "\ncommit\n";
    return journal.size() >= commit.size() &&
           journal.compare(journal.size() - commit.size(), commit.size(), commit) == 0;
}

namespace {

// The bytes of the target file whose name ends in `suffix` (the run journal, the list of
// pending handlings), or nullptr when there is none.
const std::string* targetFileEndingIn(const Outcome& outcome, const std::string& suffix) {
    // The pointer leads into the outcome passed in and is valid only as long as that outcome
    // lives.
    for (const auto& file : outcome.target)
        if (file.first.size() > suffix.size() &&
            file.first.compare(file.first.size() - suffix.size(), suffix.size(), suffix) == 0)
            return &file.second;
    return nullptr;
}

bool saysAny(const std::string& said, const std::vector<std::string>& messages) {
    for (const std::string& message : messages)
        if (said.find(message) != std::string::npos)
            return true;
    return false;
}

} // namespace

// Finds the smallest step at which a kill leaves a committed journal, by halving. The two ends are
// taken as given and not tried. A step after the journal's removal would read as not committed and
// mislead the search, so the upper end must lie before that.
long long firstStepAfterCommit(const PollParserStage& stage, long long steps) {
    const auto committedAt = [&stage](long long step) {
        stage.restore();
        stage.run(step);
        return isCommitted(journalText(stage.outcome()));
    };
    long long before = 1;    // not committed yet when killed here
    long long after = steps; // committed, the journal not yet removed
    while (after - before > 1) {
        const long long middle = (before + after) / 2;
        (committedAt(middle) ? after : before) = middle;
    }
    return after;
}

void expectEachFailedRecoveryStepReported(const PollParserStage& stage, const Outcome& clean,
                                          bool committed) {
    const long long steps = stage.countSteps();
    // Half way through the run is merely assumed to lie before the commit; the check of the
    // journal below confirms it for the program at hand.
    const long long killStep = committed ? firstStepAfterCommit(stage, steps) : steps / 2;
    stage.restore();
    ASSERT_EQ(stage.run(killStep).signal, SIGKILL);
    {
        const std::string journal = journalText(stage.outcome());
        // A journal must exist here, or the comparison in the loop would take two missing journals
        // for one left behind.
        ASSERT_FALSE(journal.empty()) << "killed at step " << killStep;
        ASSERT_EQ(isCommitted(journal), committed) << journal;
    }

    // What the recovery says when one of its steps fails (a source file it cannot handle
    // goes onto the list of pending handlings, the run goes on).
    const std::vector<std::string> recoveryMessages =
        committed ? std::vector<std::string>{"Could not publish the output", "could not be handled",
                                             "Could not make the output", "Could not remove the run journal"}
                  : std::vector<std::string>{"Could not undo the output", "Could not make the output",
                                             "Could not remove the run journal"};
    // Step 1 of the next run is its recovery's first; the recovery is over at the first
    // failed step that leaves neither the journal nor a handling to retry. Bounded, in case
    // a recovery never ends.
    long long recoverySteps = 0;
    // Every step needs two broken runs: one killed to leave a journal, and the next one failing at
    // this step while it recovers.
    for (long long step = 1; step <= 100 && !testing::Test::HasFailure(); ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(killStep) + " of " + std::to_string(steps) +
                     ", the next run failed at step " + std::to_string(step));
        stage.restore();
        ASSERT_EQ(stage.run(killStep).signal, SIGKILL);
        // Its source files' identities are of this copy of them.
        const std::string journal = journalText(stage.outcome());
        const std::size_t logged = stage.logText().size();
        const ProcessResult failed = stage.runFailingAt(step);
        const std::string said = failed.out + failed.err + stage.logText().substr(logged);
        const Outcome left = stage.outcome();
        // Compares the whole text, so a journal of other content, such as one the failing run
        // began for itself after recovering, does not count as the old one.
        const bool journalLeft = journalText(left) == journal;
        const bool handlingLeft = said.find("could not be handled") != std::string::npos;
        if (!journalLeft && !handlingLeft) {
            // A step after the recovery: that recovery was done, and said nothing of failing.
            EXPECT_FALSE(saysAny(said, {"Could not undo", "Could not publish"})) << said;
            break;
        }
        ++recoverySteps;
        EXPECT_EQ(failed.signal, 0);
        EXPECT_EQ(failed.exitCode, 2) << said;
        EXPECT_TRUE(saysAny(said, recoveryMessages)) << said;
        EXPECT_NE(failed.err.find("No space left on device"), std::string::npos) << said;
        // A source file not handled is on the list of pending handlings, unless the retry of
        // that list in the same run handled it after all.
        if (!journalLeft) {
            EXPECT_TRUE(targetFileEndingIn(left, ".pending") != nullptr || left.sources == clean.sources)
                << said;
        }
        // The third run must finish both what the killed run began and what the failed recovery
        // left undone.
        stage.runToTheEnd();
        expectSameOutcome(stage.outcome(), clean);
    }
    // At least the removal of the journal and the sync before it.
    EXPECT_GE(recoverySteps, 2);
}

// A new target file may be absent after a kill, but if it stands under its final name it must
// already have its complete content. Files that were there before are not checked, as they may be
// changed in place.
void expectNoPartWrittenDataLog(const PollParserStage& stage, const Outcome& clean, const StepShare& share) {
    const long long steps = stage.countSteps();
    std::vector<std::string> added;
    for (const auto& file : clean.target)
        if (stage.before().target.count(file.first) == 0)
            added.push_back(file.first);
    // Without a new file the loop below would pass without checking anything.
    ASSERT_FALSE(added.empty());
    for (long long step = 1; step <= steps && !testing::Test::HasFailure(); ++step) {
        if (!share.takes(step - 1))
            continue;
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        stage.restore();
        ASSERT_EQ(stage.run(step).signal, SIGKILL);
        const Outcome left = stage.outcome();
        for (const std::string& name : added) {
            const auto found = left.target.find(name);
            if (found != left.target.end()) {
                EXPECT_TRUE(found->second == clean.target.at(name)) << "published part-written: " << name;
            }
        }
        stage.runToTheEnd();
        expectSameOutcome(stage.outcome(), clean);
    }
}

std::ostream& operator<<(std::ostream& out, const FailurePoint& c) {
    return out << c.name;
}

void expectFailurePointUndone(const std::string& program, const std::string& dumpDataType,
                              const FailurePoint& c, const std::string& csvName,
                              const std::string& statusName) {
    const Outcome& clean = cleanOutcome(program, dumpDataType, c.name, c.scenario);
    const PollParserStage stage(program, dumpDataType, c.scenario);
    // Outside the CSV format the limit falls between the sizes of new files. With at least three
    // ranges the middle one has a file before it and one after it: of three, index 1.
    if (c.scenario.format != "csv") {
        const std::vector<Part> parts = addedFileParts(stage.before(), clean);
        ASSERT_GE(parts.size(), 3u);
        expectFailedWriteUndoneAndRerunComplete(stage, clean, parts[parts.size() / 2]);
        return;
    }
    const auto status = stage.before().target.find(statusName);
    ASSERT_NE(status, stage.before().target.end());
    // The run has to change the status file, or the comparison with before() could not show that
    // such a change was undone.
    ASSERT_NE(clean.target.at(statusName), status->second);
    // With so large a number of lines per part everything appended becomes one part, and the write
    // is stopped in the middle of it.
    const std::vector<Part> parts = appendedParts(stage.before(), clean, csvName, SIZE_MAX);
    ASSERT_EQ(parts.size(), 1u);
    expectFailedWriteUndoneAndRerunComplete(stage, clean, parts[0]);
}

} // namespace ZarvelTest
