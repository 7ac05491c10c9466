/*
 * Runs real poll parser processes through events that hit a source directory between the
 * conversion of its files and their renaming, and compares what is left with the outcome of an
 * undisturbed run. One path kills a run just after its commit, may turn the journal into a pending
 * list, applies an event and runs on; the other moves the directory while a run is working. The
 * files on disk carry the state from one run to the next, so the order of restoring, killing,
 * renaming and running is part of each test. The source snapshot is taken from wherever the
 * directory ended up, which need not be where it began.
 */
#include "PollParserKeptCases.h"

#include "FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

namespace ZarvelTest {

namespace {

// The same second as DumpMeta's default time. The second dump of each scenario lies 300 seconds
// later, which is DumpMeta's default interval of 300000 milliseconds.
const long long jan15 = 1705312800;

// The size test comes first because the subtraction is unsigned: for "c" and ".data" it would
// compute 1 - 5 and wrap round to a huge position.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The keys are bare names without the directory, so a snapshot of "src.old" can equal one of
// "src".
Snapshot directoryFiles(const std::string& directory) {
    Snapshot snapshot;
    for (const std::string& name : listDirectory(directory))
        snapshot[name] = readFile(directory + "/" + name);
    return snapshot;
}

// The contents of the files, sorted: the same files under any names.
std::vector<std::string> contents(const Snapshot& files) {
    // Equal contents stay in the list as often as they occur, so a lost or doubled file shows even
    // when two files hold the same bytes.
    std::vector<std::string> found;
    for (const auto& file : files)
        found.push_back(file.second);
    std::sort(found.begin(), found.end());
    return found;
}

// The search goes on one character after the start of a match, so overlapping matches count: "aa"
// occurs twice in "aaa". The callers pass a part that is not empty.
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
    // Both codes pass here, so this check does not show that the sources were handled; the
    // comparison of the files at the end of the case does.
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 2) << result.exitCode << result.out << result.err;
}

// The line a run says on standard error for a source directory it cannot see.
std::string awayLine(const std::string& directory, const std::string& reason, int count) {
    // Callers look for this text as a substring of standard error, so its wording and punctuation
    // must match the program's message exactly. A count of 2 ends the line with "2 converted".
    return "\"" + directory + "\" cannot be seen (" + reason + "): " + std::to_string(count) + " converted";
}

// The device numbers in the identities of the record's entries (a journal's "source" lines,
// the list's entries) made another, as a remount does.
void changeDevices(const std::string& path) {
    // The file is read whole before the same path is written at the end.
    std::istringstream lines(readFile(path));
    std::string text;
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits at tabs and keeps empty fields. The loop pushes what stands before each tab; the
        // push after it adds the rest of the line, so three tabs give four fields.
        for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        // Other lines, with another number of fields or "csv" in front, go back as they were.
        if (fields.size() == 4 && fields[0] != "csv")
            for (const std::size_t field : {std::size_t(2), std::size_t(3)}) {
                // The part before the colon is replaced and the rest kept, so "51:900" becomes
                // "4242:900". A field without a colon is left alone.
                const std::size_t colon = fields[field].find(':');
                if (colon != std::string::npos)
                    fields[field] = "4242" + fields[field].substr(colon);
            }
        for (std::size_t i = 0; i < fields.size(); ++i)
            text += (i == 0 ? "" : "\t") + fields[i];
        // getline removed the line end, so it is put back here; a last line that had none gains
        // one.
        text += "\n";
    }
    writeFile(path, text);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const KeptCase& c) {
    return out << c.name;
}

// Two formats, two records and five events give 20 cases, named like "csv pending away".
// runKeptCase compares the event text literally, so a new event needs a branch there: without one
// the case would pass through with nothing changed.
std::vector<KeptCase> keptCases() {
    std::vector<KeptCase> cases;
    for (const char* format : {"csv", "zarvel"})
        for (const char* record : {"journal", "pending"})
            for (const char* event :
                 {"away", "rotated", "rotated, third directory", "remounted", "renamed by hand"})
                cases.push_back({std::string(format) + " " + record + " " + event, format, record, event});
    return cases;
}

void runKeptCase(const std::string& program, const std::string& dumpDataType, const std::string& dumpText,
                 const KeptCase& c) {
    // Both dumps have the same text and differ in host and time.
    const Scenario scenario{
        c.format, {}, {{dumpText, dumpAt(jan15)}, {dumpText, dumpAt(jan15 + 300, "hostB")}}};
    // The label names the format alone, because the scenario does not depend on the record or the
    // event.
    const Outcome& clean = cleanOutcome(program, dumpDataType, "kept " + c.format, scenario);
    const PollParserStage stage(program, dumpDataType, scenario);
    // The parent of the source directory also holds "out" and the places the source directory is
    // moved to, so moving it is a plain rename that keeps the directory and its files the same
    // objects.
    const std::filesystem::path root = std::filesystem::path(stage.sourceDir()).parent_path();
    const std::string source = stage.sourceDir();
    const std::string target = (root / "out").string();

    // The step is looked up first; restore() then separates that search from the killed run whose
    // leftovers the rest of the case works on.
    const long long killStep = firstStepAfterCommit(stage, stage.countSteps());
    stage.restore();
    ASSERT_EQ(stage.run(killStep).signal, SIGKILL);
    // Without a committed journal the runs below could simply convert the dumps afresh, and the
    // case would prove nothing about remembered sources.
    ASSERT_TRUE(isCommitted(journalText(stage.outcome()))) << "killed at step " << killStep;
    std::vector<std::string> sources;
    for (const auto& file : stage.outcome().sources)
        if (endsWith(file.first, ".data"))
            sources.push_back(file.first);
    // Two ".data" names mean that no source had been renamed when the run was killed. The check is
    // fatal because both elements are indexed below.
    ASSERT_EQ(sources.size(), 2u);
    std::string record = target + "/" + program + ".journal";
    if (c.record == "pending") {
        // Completing the journal cannot rename the sources: both go onto the list.
        const std::string blockers[] = {
            source + "/" + sources[0].substr(0, sources[0].size() - 5) + ".parsed",
            source + "/" + sources[1].substr(0, sources[1].size() - 5) + ".parsed"};
        // The names drop the five characters of ".data", so "x.data" is blocked by a directory
        // "x.parsed": a file cannot be renamed onto a directory.
        for (const std::string& blocker : blockers)
            std::filesystem::create_directory(blocker);
        const ProcessResult completing = stage.run();
        EXPECT_EQ(completing.exitCode, 2) << completing.out << completing.err;
        // The blockers go before the event, so that later runs can rename the sources. They are
        // empty, which remove() needs.
        for (const std::string& blocker : blockers)
            std::filesystem::remove(blocker);
        record = target + "/" + program + ".pending";
        ASSERT_TRUE(std::filesystem::exists(record));
        // With the journal empty, the pending list is what the later runs have to go by.
        ASSERT_EQ(journalText(stage.outcome()), "");
    }

    // Where the sources are in the end.
    std::string finalSources = source;
    if (c.event == "away") {
        const std::string away = (root / "src.away").string();
        std::filesystem::rename(source, away);
        // The second run shows that the first one neither forgot the waiting sources nor changed
        // their count.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run) + " while the directory is away");
            const ProcessResult result = stage.run();
            EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
            EXPECT_EQ(occurrences(result.err, awayLine(source, "No such file or directory", 2)), 1u)
                << result.err;
            // The shorter phrase is counted too, so a second message with another reason or count
            // would fail the case.
            EXPECT_EQ(occurrences(result.err, "cannot be seen"), 1u) << result.err;
        }
        // The directory returns to its old path, so finalSources stays as it was.
        std::filesystem::rename(away, source);
    } else if (c.event == "rotated" || c.event == "rotated, third directory") {
        finalSources = (root / "src.old").string();
        std::filesystem::rename(source, finalSources);
        // The old path exists again but is a different, empty directory, so a test for the path
        // alone would not notice the change.
        std::filesystem::create_directory(source);
        if (c.event == "rotated, third directory") {
            const std::string third = (root / "third").string();
            std::filesystem::create_directory(third);
            // The run is given an unrelated empty directory, yet it must still report the sources
            // that wait under the first path.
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
        // Here `record` is the journal or the pending list, as chosen above; the directory and its
        // files stay untouched.
        changeDevices(record);
    } else if (c.event == "renamed by hand") {
        std::filesystem::rename(source + "/" + sources[0], source + "/renamed.data");
    }
    // This run has to finish the handling; the one after it checks that nothing is left to report.
    expectEnded(stage.runOver(finalSources));
    // Once handled, nothing is said of them any more.
    const ProcessResult last = stage.runOver(finalSources);
    expectEnded(last);
    EXPECT_EQ(last.err.find("cannot be seen"), std::string::npos) << last.err;

    // The sources are read from finalSources because after a rotation the stage's own source
    // directory is the new, empty one.
    const Outcome after{stage.outcome().target, directoryFiles(finalSources)};
    if (c.event == "renamed by hand") {
        // The renamed source is handled under its new name: the same files, one named so.
        EXPECT_EQ(after.target, clean.target);
        // Only the source names are compared loosely; the target files must still match the clean
        // run by name and content.
        EXPECT_EQ(contents(after.sources), contents(clean.sources));
        EXPECT_EQ(after.sources.count("renamed.parsed"), 1u);
    } else {
        expectSameOutcome(after, clean);
    }
}

void expectRenamedDuringRunKept(const std::string& program, const std::string& dumpDataType,
                                const std::string& longDump, const std::string& shortDump,
                                const std::string& format, bool remade) {
    // The names are fixed because the checks below rely on "a.data" being the long dump and
    // "b.data" the short one.
    const Scenario scenario{
        format,
        {},
        {{longDump, dumpAt(jan15), "a.data"}, {shortDump, dumpAt(jan15 + 300, "hostB"), "b.data"}}};
    // The label leaves out `remade`, since an undisturbed run is the same for both values.
    const Outcome& clean = cleanOutcome(program, dumpDataType, "renamed during the run " + format, scenario);
    const PollParserStage stage(program, dumpDataType, scenario);
    const std::filesystem::path root = std::filesystem::path(stage.sourceDir()).parent_path();
    const std::string source = stage.sourceDir();
    const std::string moved = (root / "src.old").string();
    stage.restore();

    Environment environment = stage.environment();
    // The run is started through runProcess and not through the stage, because the callback has to
    // act while the program is working.
    const ProcessResult renamed =
        runProcess({programPath(program), "--srcdir", source, "--trgdir", (root / "out").string(), "--format",
                    format, "--srcfilehandling", "rename", "--srcpattern", "*.data"},
                   environment, root.string(), "", 120, [&](int) {
                       // The delay lets the program start on the long dump. That dump must take
                       // clearly longer than a second to convert, or the run would be over before
                       // the directory moves.
                       std::this_thread::sleep_for(std::chrono::seconds(1));
                       std::filesystem::rename(source, moved);
                       if (remade)
                           std::filesystem::create_directory(source);
                   });
    // The short dump could not be opened any more; the long one is published and kept.
    EXPECT_EQ(renamed.exitCode, 2) << renamed.out << renamed.err;
    EXPECT_NE(renamed.err.find(awayLine(
                  source, remade ? "another directory is at that path now" : "No such file or directory", 1)),
              std::string::npos)
        << renamed.err;
    EXPECT_TRUE(std::filesystem::exists(root / "out" / (program + ".pending")));
    // Both files still have their first names: neither the converted nor the unopened one was
    // renamed.
    EXPECT_EQ(listDirectory(moved), (std::vector<std::string>{"a.data", "b.data"}));

    // Code 0 alone is accepted here, unlike in expectEnded, because the short dump is still there
    // to be converted.
    const ProcessResult overMoved = stage.runOver(moved);
    EXPECT_EQ(overMoved.exitCode, 0) << overMoved.out << overMoved.err;
    expectSameOutcome({stage.outcome().target, directoryFiles(moved)}, clean);
}

} // namespace ZarvelTest
