#pragma once
// Run journals that an earlier run did not write, end to end for every poll parser: a
// journal naming a file outside the run's directories is refused whole before anything
// is touched, and a finished run whose source directory cannot be seen keeps its sources
// and does not block the runs after it. And what the runs report: the file that cannot be converted, the
// reason of a failed write (once), and a target directory that is missing.

#include "PollParserSandbox.h"

#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

struct PlantedJournalCase {
    std::string name;
    std::string kind; // "csv old length", "csv new", "status remove", "source", "datalogs", "link"
    std::string form; // "absolute", "relative", "dot dot", "linked directory"
};
std::ostream& operator<<(std::ostream& out, const PlantedJournalCase& c);

// Every line kind with every form of a path outside the run's directories, and a journal
// that is a link.
std::vector<PlantedJournalCase> plantedJournalCases();
// Plants the case's journal in the target directory, a file outside both directories
// that it names, and runs the program (deleting): exit code 2, the outside file and the
// journal as they were, and the message names the journal and the line.
void runPlantedJournalCase(PollParserSandbox& sandbox, const PlantedJournalCase& c);

// A journal in a target directory that several programs share, naming another program's
// output files (its CSV file, status file or held data logs): refused before anything is
// done, the other program's files as they were.
struct AnotherProgramsFilesCase {
    std::string name;
    std::string version; // of the journal
    std::string lines;   // after the first line
    int line;            // the line the journal is refused at
};
std::ostream& operator<<(std::ostream& out, const AnotherProgramsFilesCase& c);
std::vector<AnotherProgramsFilesCase> anotherProgramsFilesCases();
// Plants the case's journal, naming each other poll parser's files in turn, and runs the
// program (deleting).
void runAnotherProgramsFilesCase(PollParserSandbox& sandbox, const AnotherProgramsFilesCase& c);

// A committed journal whose source directory cannot be seen: the run completes what it can
// (the status file step), keeps the source file on the list of pending handlings, says so
// on standard error and removes the journal; the next run is not blocked, and says it too.
void expectJournalOfAGoneSourceDirectoryCompleted(PollParserSandbox& sandbox, const std::string& dumpText,
                                                  const std::string& statusName);

// The reports of failed runs: an empty source file named in the log; a target where no
// journal can be written reported once, with the reason, in the log and on standard
// error; a default target directory that does not exist reported as such; a --trgdir
// whose parent is missing refused before anything is converted, in both formats.
void expectFailuresReported(PollParserSandbox& sandbox, const std::string& dumpText);

// A run (in a format, renaming) traced with strace where the machine has it: it syncs
// no whole file system, only files and directories in its target and source directories,
// among them a file it wrote, the target directory and the source directory.
void expectSyncsOnlyWhatTheRunWrote(PollParserSandbox& sandbox, const std::string& dumpText,
                                    const std::string& format);

// Everything in the sandbox's log files.
std::string sandboxLogText(const PollParserSandbox& sandbox);

} // namespace ZarvelTest
