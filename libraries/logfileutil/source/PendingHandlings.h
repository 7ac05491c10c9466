#pragma once
// The source files whose output a run has published but which could not be handled as
// asked afterwards (deleted or renamed: the file became undeletable, an I/O error):
// "<program>.pending" in the target directory. They count as converted: while a file
// still has the size and last write time it had when it was converted, no run converts
// it again, and each run first tries its handling once more. A file that was handled
// meanwhile, or changed, leaves the list.
//
// The list holds the files of every source directory converted into the target
// directory: a run acts only on the entries of its own source directory (the same
// directory of the file system, however either names it) and keeps the others as they
// are, for a run over theirs.
//
// Format: text lines of tab-separated fields (the journal's escapes):
//   zarvel-pending-handling 1
//   delete|rename <path> <size>:<last write time>
// Paths are written absolute (a relative one with the working directory in front, nothing
// collapsed, no link resolved), so that a run started elsewhere finds its files; a
// relative path of a list of an earlier version is read from the run's working directory.
// Read as untrusted text: every path must end in a plain name, and one in the run's
// source directory must name a regular file (or nothing), else the list is refused
// (Pending_Refused) before anything is done; so is a list that is not whole (empty, or
// its last line without its end), which no run wrote. Written whole under a temporary
// name, synced and renamed over the list; an empty list is removed.

#include "DirectoryAnchor.h"
#include "Exception.h"
#include "SourceFileHandling.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarvel {

class PendingHandlings {
public:
    ZARVEL_ERROR_CLASS(Pending_Refused);
    ZARVEL_ERROR_CLASS(Pending_WriteFailed);

    struct Entry {
        std::string path;
        std::string identity;
        SourceFileHandling handling;
        // In the run's source directory (the path then as the run's paths begin); the
        // others are only kept.
        bool ownDirectory = true;
    };

    PendingHandlings(const std::string& directory, const std::string& program);

    const std::string& path() const { return path_; }
    // Reads the list (not through a link); none is an empty list. The source directory as
    // the run's paths begin ("" when the run has none).
    void load(const std::string& sourceDirectory);
    const std::vector<Entry>& entries() const { return entries_; }
    // Whether the source file at the path is on the list and still the file it was.
    bool holds(const std::string& path) const;
    // Puts a source file on the list with its present identity (replacing an older entry).
    void add(const std::string& path, SourceFileHandling handling);
    // Keeps a converted source file of another source directory with the identity it had
    // (named from the working directory when relative).
    void keep(const std::string& path, const std::string& identity, SourceFileHandling handling);
    void replace(std::vector<Entry> entries) { entries_ = std::move(entries); }
    // Writes the list (Pending_WriteFailed, with the reason, when it cannot).
    void save();

private:
    [[noreturn]] void refuse(std::size_t lineNumber, const std::string& reason) const;
    [[noreturn]] void failToWrite(const std::string& file) const;
    void parseLine(const std::vector<std::string>& fields, std::size_t lineNumber);
    // While the list is read: whether a directory of a line is the run's source directory.
    bool isRunDirectory(const std::string& directory);

    std::string directory_;
    std::string name_;
    std::string path_;
    std::string sourceDirectory_;
    std::vector<Entry> entries_;
    std::unique_ptr<ZarvelPlatform::DirectoryAnchor> source_;
    std::map<std::string, bool> sameDirectories_;
};

} // namespace Zarvel
