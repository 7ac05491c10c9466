#pragma once
// What a poll parser's run knows was converted (a committed journal's sources, the list of
// pending handlings) stays known until a run sees the source directory and the file is not
// there, end to end for every poll parser: the source directory moved away for runs and
// back, rotated (`mv src src.old; mkdir src`), mounted again with other device numbers
// (simulated in the recorded entries), a converted source renamed by hand, and the source
// directory renamed while a run converts. Each ends with the rows of one clean run, every
// row once.

#include "PollParserStage.h"

#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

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
