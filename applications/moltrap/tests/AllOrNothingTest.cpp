// A run publishes all of its output or none of it. Runs whose writes fail part-way (a
// file-size limit) and runs killed at each step of their file work, each followed by a
// rerun: the rerun must leave the target exactly as one clean run leaves it, with every
// source file handled once. And one run at a time: a second instance says so.

#include "FileContents.h"
#include "MoltrapSandbox.h"
#include "ProcessLock.h"
#include "WibuKeyFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace MoltrapTest {
namespace {

using ZarvelTest::ProcessResult;
using Snapshot = std::map<std::string, std::string>; // file name -> bytes

// The run under test converts `dumps`, after a clean run has converted `earlier` (so that
// CSV files are appended to, data-log names are taken and a status file is there).
struct Scenario {
    std::string format;
    std::vector<Dump> earlier;
    std::vector<Dump> dumps;
};

// What a run leaves: the target files, and the source files.
struct Outcome {
    Snapshot target;
    Snapshot sources;
};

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

// An environment variable of this process set for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        const char* const old = std::getenv(name);
        had_ = old != nullptr;
        old_ = had_ ? old : "";
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// A sandbox on a memory file system where the machine has one: the many runs of these
// tests then sync nothing to a disk that other work shares.
std::unique_ptr<Sandbox> memorySandbox() {
    if (access("/dev/shm", W_OK | X_OK) != 0)
        return std::make_unique<Sandbox>();
    const ScopedVariable temporary("TMPDIR", "/dev/shm");
    return std::make_unique<Sandbox>();
}

// A sandbox with the earlier dumps converted and the dumps of the run under test added;
// the source and target directories are saved so that each run starts from them.
class Stage {
public:
    explicit Stage(const Scenario& scenario) : scenario_(scenario), sandbox_(memorySandbox()) {
        sandbox_->addDumps(scenario.earlier);
        if (!scenario.earlier.empty()) {
            runToTheEnd();
        }
        sandbox_->addDumps(scenario.dumps);
        copy(sandbox_->sourceDir(), saved("src"));
        copy(sandbox_->targetDir(), saved("out"));
        before_ = outcome();
    }

    // The source and target directories back as they were before the run under test.
    void restore() const {
        copy(saved("src"), sandbox_->sourceDir());
        copy(saved("out"), sandbox_->targetDir());
    }

    // moltrap over the stage, killed at a file step (0: not) and with a file-size limit
    // (-1: none).
    ProcessResult run(long long killStep = 0, long long fileSizeLimit = -1) const {
        ZarvelTest::Environment environment = sandbox_->environment();
        if (killStep > 0)
            environment.set["ZARVEL_TEST_KILL_AT_STEP"] = std::to_string(killStep);
        else
            environment.unset.push_back("ZARVEL_TEST_KILL_AT_STEP");
        environment.fileSizeLimit = fileSizeLimit;
        return ZarvelTest::runProcess({ZarvelTest::programPath("moltrap"), "--srcdir", sandbox_->sourceDir(),
                                       "--trgdir", sandbox_->targetDir(), "--format", scenario_.format,
                                       "--srcfilehandling", "rename", "--srcpattern", "*.data"},
                                      environment, sandbox_->root(), "", 120);
    }

    // A run that must end normally: exit code 0, or 2 when a run before had handled every
    // source file already and nothing is left to convert.
    void runToTheEnd() const {
        const ProcessResult result = run();
        if (result.exitCode == 2) {
            for (const auto& source : outcome().sources)
                EXPECT_EQ(source.first.substr(source.first.size() - 7), ".parsed")
                    << result.out << result.err;
            return;
        }
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    }

    // The number of file steps of a whole run from the saved state: the last step at which
    // a run can be killed.
    long long countSteps() const {
        const auto killedAt = [this](long long step) {
            restore();
            return run(step).signal == SIGKILL;
        };
        long long killed = 0;
        long long finished = 32;
        while (killedAt(finished)) {
            killed = finished;
            finished *= 2;
        }
        while (finished - killed > 1) {
            const long long middle = (killed + finished) / 2;
            (killedAt(middle) ? killed : finished) = middle;
        }
        return killed;
    }

    Outcome outcome() const { return {files(sandbox_->targetDir()), files(sandbox_->sourceDir())}; }
    // As the run under test found it.
    const Outcome& before() const { return before_; }
    const ZarvelTest::Environment& environment() const { return sandbox_->environment(); }
    // Everything in the log files of the sandbox's programs.
    std::string logText() const {
        std::string text;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_->path("logs")))
            if (entry.is_regular_file())
                text += ZarvelTest::readFile(entry.path().string());
        return text;
    }

private:
    std::string saved(const std::string& name) const { return sandbox_->path("saved-" + name); }

    static void copy(const std::string& from, const std::string& to) {
        std::filesystem::remove_all(to);
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    }

    Snapshot files(const std::string& directory) const {
        Snapshot snapshot;
        for (const std::string& name : sandbox_->names(directory))
            snapshot[name] = ZarvelTest::readFile(directory + "/" + name);
        return snapshot;
    }

    Scenario scenario_;
    std::unique_ptr<Sandbox> sandbox_;
    Outcome before_;
};

// What one clean run of the scenario leaves; made once per scenario name and test program.
const Outcome& cleanOutcome(const std::string& name, const Scenario& scenario) {
    static std::map<std::string, Outcome> outcomes;
    auto found = outcomes.find(name);
    if (found == outcomes.end()) {
        const Stage stage(scenario);
        stage.runToTheEnd();
        found = outcomes.emplace(name, stage.outcome()).first;
    }
    return found->second;
}

DumpMeta at(long long unixSeconds, const std::string& host) {
    return dumpAt(unixSeconds, host);
}

// CSV: 2500 rows in one month after an earlier run, written in batches of 1000; the last
// file is of another host, so the status file changes.
Scenario csvBatches() {
    Scenario scenario{"csv", {{twoBoxes, at(jan15, "hostA")}}, {}};
    for (int n = 1; n <= 5; ++n)
        scenario.dumps.push_back({manyEntries(50), at(jan15 + 300 * n, n == 5 ? "hostB" : "hostA")});
    return scenario;
}

// Data logs: three host groups of growing size in the hour of an earlier run's data log,
// so that they take the numbers after it.
Scenario dataLogGroups() {
    return {"zarvel",
            {{twoBoxes, at(jan15, "hostA")}},
            {{manyEntries(2), at(jan15 + 300, "hostA")},
             {manyEntries(6), at(jan15 + 600, "hostB")},
             {manyEntries(12), at(jan15 + 900, "hostC")}}};
}

// The byte ranges that the run under test writes, one per CSV batch or data-log group, in
// the order they are written: a limit inside a range makes that batch or group fail.
std::vector<std::pair<std::size_t, std::size_t>> writtenParts(const std::string& format,
                                                              const Outcome& before, const Outcome& after) {
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    if (format == "csv") {
        const std::string january = "WibuKey-1-2024.csv";
        const std::string& text = after.target.at(january);
        std::size_t start = before.target.at(january).size();
        std::size_t rows = 0;
        for (std::size_t i = start; i < text.size(); ++i) {
            if (text[i] == '\n' && (++rows % 1000 == 0 || i + 1 == text.size())) {
                parts.push_back({start, i + 1});
                start = i + 1;
            }
        }
        return parts;
    }
    // Each group is one data log; they are numbered in the order they were written.
    for (const auto& file : after.target)
        if (before.target.count(file.first) == 0)
            parts.push_back({parts.empty() ? 0 : parts.back().second, file.second.size()});
    return parts;
}

struct FailurePoint {
    std::string name;
    std::string format;
    std::size_t part; // index of the batch or group that fails
};

std::ostream& operator<<(std::ostream& out, const FailurePoint& c) {
    return out << c.name;
}

std::vector<FailurePoint> failurePoints() {
    return {{"csv first batch", "csv", 0},          {"csv middle batch", "csv", 1},
            {"csv last batch", "csv", 2},           {"data log first group", "zarvel", 0},
            {"data log middle group", "zarvel", 1}, {"data log last group", "zarvel", 2}};
}

class FailedWrite : public testing::TestWithParam<FailurePoint> {};

// A write beyond the file-size limit fails: the run reports it with exit code 2 and leaves
// every file as it was; a rerun with room leaves what one clean run leaves.
TEST_P(FailedWrite, LeavesEverythingAsItWasAndTheRerunCompletes) {
    const FailurePoint& c = GetParam();
    const Scenario scenario = c.format == "csv" ? csvBatches() : dataLogGroups();
    const Outcome& clean = cleanOutcome(c.format, scenario);
    const Stage stage(scenario);
    const auto parts = writtenParts(c.format, stage.before(), clean);
    ASSERT_EQ(parts.size(), 3u);
    ASSERT_LT(parts[c.part].first, parts[c.part].second);
    const long long limit = static_cast<long long>(parts[c.part].first + parts[c.part].second) / 2;

    const ProcessResult failed = stage.run(0, limit);
    EXPECT_EQ(failed.signal, 0);
    EXPECT_EQ(failed.exitCode, 2) << failed.out << failed.err;
    // Printed, or (a failure of the last lines) logged.
    EXPECT_NE((failed.out + stage.logText()).find("write"), std::string::npos) << failed.out;
    SCOPED_TRACE("after the failed run");
    expectSameOutcome(stage.outcome(), stage.before());

    stage.runToTheEnd();
    SCOPED_TRACE("after the rerun");
    expectSameOutcome(stage.outcome(), clean);
}

INSTANTIATE_TEST_SUITE_P(Moltrap, FailedWrite, testing::ValuesIn(failurePoints()), caseName<FailurePoint>);

// The run is killed at its first steps (the journal begun), its last ones (commit,
// publication, source files) and at every fifth step between (the output written). The
// scenarios are small, but each has an output file larger than one write buffer, so that
// some kills cut a file part-way.
struct KillCase {
    std::string name;
    Scenario scenario;
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) {
    return out << c.name;
}

// A dump of boxes with one entry each and long serials: wide rows, few write steps.
std::string wideRows(int boxes) {
    std::string lines;
    for (int box = 0; box < boxes; ++box)
        lines += "port=USB; serial=1-" + std::to_string(box) + std::string(300, '7') +
                 "; hardware_version=2; standard_firmcode_usercode[0]=" + std::to_string(box) + ":1; \n";
    return dump(lines);
}

std::vector<KillCase> killCases() {
    return {{"csv, two months",
             {"csv",
              {{twoBoxes, at(jan15, "hostA")}},
              {{wideRows(16), at(jan15 + 300, "hostA")}, {twoBoxes, at(1706747400, "hostB")}}}},
            {"data logs, a group over two hours",
             {"zarvel",
              {{twoBoxes, at(jan15, "hostA")}},
              {{wideRows(16), at(jan15 + 300, "hostA")},
               {twoBoxes, at(jan15 + 3900, "hostA")},
               {twoBoxes, at(jan15 + 600, "hostB")}}}}};
}

class KilledRun : public testing::TestWithParam<KillCase> {};

// A run killed at a step, then a rerun: exactly what one clean run leaves.
TEST_P(KilledRun, RerunLeavesWhatOneCleanRunLeaves) {
    const KillCase& c = GetParam();
    const Outcome& clean = cleanOutcome(c.name, c.scenario);
    const Stage stage(c.scenario);
    const long long steps = stage.countSteps();
    for (long long step = 1; step <= steps && !testing::Test::HasFailure(); ++step) {
        if (step > 15 && step <= steps - 30 && step % 5 != 0)
            continue;
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        stage.restore();
        ASSERT_EQ(stage.run(step).signal, SIGKILL);
        stage.runToTheEnd();
        expectSameOutcome(stage.outcome(), clean);
    }
}

// Runs killed one after the other, the later ones while they complete or undo what the
// one before left: the last rerun still leaves what one clean run leaves.
TEST_P(KilledRun, RepeatedKillsLeaveWhatOneCleanRunLeaves) {
    const KillCase& c = GetParam();
    const Outcome& clean = cleanOutcome(c.name, c.scenario);
    const Stage stage(c.scenario);
    const long long steps = stage.countSteps();
    const std::vector<std::vector<long long>> chains = {{steps / 3, 1, 2, 3},
                                                        {steps / 2, 5, 8},
                                                        {steps - 20, 13, 4},
                                                        {steps - 8, 21, 34},
                                                        {steps - 1, 9, 2, 55}};
    for (const std::vector<long long>& chain : chains) {
        SCOPED_TRACE("kills at steps " + testing::PrintToString(chain));
        stage.restore();
        for (long long step : chain)
            stage.run(step);
        stage.runToTheEnd();
        expectSameOutcome(stage.outcome(), clean);
    }
}

INSTANTIATE_TEST_SUITE_P(Moltrap, KilledRun, testing::ValuesIn(killCases()), caseName<KillCase>);

// While another instance holds the single-instance lock, a run says so on standard error,
// ends with exit code 2 and touches nothing.
TEST(SecondInstance, SaysSoAndTouchesNothing) {
    const Stage stage({"csv", {}, {{twoBoxes, at(jan15, "hostA")}}});
    // This process holds the lock as a running moltrap would.
    const ScopedVariable lockDirectory("ZARVEL_LOCK_DIR", stage.environment().set.at("ZARVEL_LOCK_DIR"));
    ZarvelCorelib::ProcessLock lock("Moltrap_Single");
    ASSERT_TRUE(lock.lock(0));

    const ProcessResult result = stage.run();
    EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
    EXPECT_NE(result.err.find("Another instance of the application is already running"), std::string::npos)
        << result.err;
    expectSameOutcome(stage.outcome(), stage.before());
}

} // namespace
} // namespace MoltrapTest
