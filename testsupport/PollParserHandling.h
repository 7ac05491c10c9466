#pragma once
// Source files whose handling (delete, rename to ".parsed") cannot be done, end to end for
// every poll parser: whatever blocks it, a source file is never converted twice, so three
// runs leave the rows of one clean run.

#include "PollParserSandbox.h"
#include "PollParserStage.h"

#include <ostream>
#include <string>
#include <vector>

namespace ZarvelTest {

// The immutable flag of a file or directory (nothing can remove, rename or add to it,
// not even root), cleared again when the object goes, so that the sandbox can be removed.
// isSet is false where the file system or the process cannot set it.
class ImmutableEntry {
public:
    explicit ImmutableEntry(const std::string& path);
    ImmutableEntry(const ImmutableEntry&) = delete;
    ImmutableEntry& operator=(const ImmutableEntry&) = delete;
    ~ImmutableEntry();
    bool isSet() const { return set_; }

private:
    std::string path_;
    bool set_;
};

// What stands in the way of the handling, arranged before the first run.
enum class Obstacle { None, DirectoryAtParsedName, ImmutableSource };

struct BlockedHandlingCase {
    std::string name;
    std::string format;                       // "csv" or "zarvel"
    std::string handling;                     // "delete" or "rename"
    std::vector<std::string> sources;         // good dumps in the source directory
    Obstacle obstacle = Obstacle::None;       // on the last source
    std::vector<int> exitCodes;               // of the three runs
    std::string reason;                       // in the first run's message when it fails
    std::map<std::string, std::string> after; // source name after the runs -> name before
};
std::ostream& operator<<(std::ostream& out, const BlockedHandlingCase& c);

// The cases, each in both formats.
std::vector<BlockedHandlingCase> blockedHandlingCases();
// Runs the program three times over the case's sources: the exit codes, the message of a
// refused first run (it names the file and the reason), and the rows: those of the first
// run, never more.
void runBlockedHandlingCase(PollParserSandbox& sandbox, const BlockedHandlingCase& c,
                            const std::string& dumpText);

// The rows in the target directory: CSV lines after each file's header, data-log records.
std::size_t rowCount(const PollParserSandbox& sandbox);

// A source file of another user in a sticky source directory (like /tmp), which the run's
// user cannot delete or rename although it can change the directory: a run (CSV and data
// logs, deleting or renaming) as an unprivileged user ends with 2 before it converts
// anything, naming the file and why, and leaves every file as it was.
void expectAnotherUsersSourceInAStickyDirectoryRefused(PollParserSandbox& sandbox,
                                                       const std::string& dumpText,
                                                       const std::string& handling);

// The run killed at each of its last steps (after it committed, some of its source files
// not yet renamed); then a directory made at the ".parsed" name of each source file still
// there, so that completing the run cannot rename them: two runs, each ending with 2 and
// converting nothing of them again; then the directories removed and a last run: exactly
// what one clean run leaves.
void expectBlockedRenameAfterCommitNotConvertedAgain(const PollParserStage& stage, const Outcome& clean);

} // namespace ZarvelTest
