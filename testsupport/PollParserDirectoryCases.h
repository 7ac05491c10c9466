#pragma once
// What a poll parser's run publishes and handles, end to end, when an earlier run left its
// journal or list of pending handlings: only the held data logs that a journal names are
// published; the source directory named another way, also by a run started in another
// working directory, is the same directory; and the runs over two source directories into
// one target keep each other's source files apart. And what a run knows was converted (a
// committed journal's sources, the list of pending handlings) stays known until a run sees
// the source directory and the file is not there: the source directory moved away for runs
// and back, rotated (`mv src src.old; mkdir src`), mounted again with other device numbers
// (simulated in the recorded entries), a converted source renamed by hand, and the source
// directory renamed while a run converts. Each ends with the rows of one clean run, every
// row once.

#include "PollParserStage.h"

#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

// A data-log run killed while it writes a held data log, its journal then removed by
// hand, and a clean run: every published data log verifies, no record is there twice
// (the records are those of one clean run), and the half-written held file is never
// published.
void expectUnnamedHeldDataLogNeverPublished(const PollParserStage& stage, const Outcome& clean);

// A run killed (committed or not), then the run over the source directory spelled another
// way (relative, with a trailing slash, "//", through a link): it completes or undoes the
// journal and leaves what one clean run leaves.
struct SpellingCase {
    std::string name;
    std::string format;   // "csv" or "zarvel"
    std::string spelling; // "relative", "trailing slash", "double slash", "link"
    bool committed;
};
std::ostream& operator<<(std::ostream& out, const SpellingCase& c);
std::vector<SpellingCase> spellingCases();
void runSpellingCase(const std::string& program, const std::string& dumpDataType, const std::string& dumpText,
                     const SpellingCase& c);

// A run started in the sandbox's root with its directories relative ("src", "out"), killed
// after it committed, or whose renames fail once its output is published (its source files
// then on the list of pending handlings), then a run started in another working directory
// that names the directories another way (absolute, or relative from there): it completes
// the journal or the pending handlings as its own and leaves what one clean run leaves (no
// row twice, each source file handled once).
struct WorkingDirectoryCase {
    std::string name;
    std::string format; // "csv" or "zarvel"
    std::string event;  // "killed committed", "rename blocked"
    // The later run: started in "elsewhere" beside the directories, naming them "absolute"
    // or "relative" ("../src/", "../out"); or "dot": started in the source directory,
    // naming it "." and the target "../out".
    std::string spelling;
};
std::ostream& operator<<(std::ostream& out, const WorkingDirectoryCase& c);
std::vector<WorkingDirectoryCase> workingDirectoryCases();
void runWorkingDirectoryCase(const std::string& program, const std::string& dumpDataType,
                             const std::string& dumpText, const WorkingDirectoryCase& c);

// Two source directories converted into one target, renaming: a run over the second one
// that is killed (before or after it committed) or whose rename fails after its output is
// published, then a run over the first one, which must not be stopped by what the other
// left, then the obstacle removed and a run over the second: each source file converted
// once, every file as a clean run over the second and then the first leaves it.
struct TwoDirectoriesCase {
    std::string name;
    std::string format; // "csv" or "zarvel"
    std::string event;  // "killed uncommitted", "killed committed", "rename blocked"
};
std::ostream& operator<<(std::ostream& out, const TwoDirectoriesCase& c);
std::vector<TwoDirectoriesCase> twoDirectoriesCases();
void runTwoDirectoriesCase(const std::string& program, const std::string& dumpDataType,
                           const std::string& dumpText, const TwoDirectoriesCase& c);

// A run over two dumps of two hosts, renaming, killed after it committed; its sources then
// recorded by the journal ("journal") or, their renames blocked by a directory at the
// ".parsed" names while a run completed it, on the list of pending handlings ("pending");
// then the event, and runs until every source is handled.
struct KeptCase {
    std::string name;
    std::string format; // "csv" or "zarvel"
    std::string record; // "journal" or "pending"
    // "away": the source directory moved aside for two runs, each saying once on standard
    //   error that it cannot be seen and how many sources wait for it, then moved back;
    // "rotated": `mv src src.old; mkdir src`, a run over the new "src", then one over
    //   "src.old";
    // "rotated, third directory": the same with a run over a third source directory first;
    // "remounted": the device numbers in the recorded entries changed;
    // "renamed by hand": the first source renamed within the source directory.
    std::string event;
};
std::ostream& operator<<(std::ostream& out, const KeptCase& c);
std::vector<KeptCase> keptCases();
void runKeptCase(const std::string& program, const std::string& dumpDataType, const std::string& dumpText,
                 const KeptCase& c);

// A run over a long dump "a.data" and a short one "b.data" whose source directory is
// renamed ("src" to "src.old") about a second in, while the long one is converted, and (when
// `remade`) a new "src" made: the run publishes the long dump's rows, keeps it on the list
// of pending handlings and says so on standard error; the run over "src.old" then handles
// it without converting it again and converts the short one: the rows of one clean run.
void expectRenamedDuringRunKept(const std::string& program, const std::string& dumpDataType,
                                const std::string& longDump, const std::string& shortDump,
                                const std::string& format, bool remade);

} // namespace ZarvelTest
