#pragma once
// The source files whose output a run has published but which could not be handled as
// asked afterwards (deleted or renamed: the file became undeletable, an I/O error, its
// directory could not be seen): "<program>.pending" in the target directory. They count
// as converted: while a file is still the file it was when it was converted (its identity,
// the device left out), no run converts it again, also under another name, and each run
// that sees its directory first tries its handling once more. An entry leaves the list
// only when a run sees its directory and the file is not there as it was converted
// (handled meanwhile, changed, or found under another name by the caller).
//
// The list holds the files of every source directory converted into the target
// directory: a run acts only on the entries of its own source directory (the same
// directory of the file system, however either names it, also renamed since: each entry
// carries its directory's identity, SourceDirectories) and keeps the others as they are,
// for a run over theirs: also those of a directory that cannot be seen (unmounted, moved
// aside, rotated), with the reason, for the caller to say.
//
// Format: text lines of tab-separated fields (RecordLines: "\\", "\t", "\n", "\r"):
//   zarvel-pending-handling 2
//   delete|rename <path> <identity> <directory identity>
// with the file's identity as it was converted (sourceFileIdentity) and its directory's
// (directoryIdentity). A list of version 1 (entries without the directory identity, the
// file's identity of size and time, backslashes written plainly) is still honoured.
// Paths are written absolute (a relative one with the working directory in front, nothing
// collapsed, no link resolved), so that a run started elsewhere finds its files; a
// relative path of a list of an earlier version is read from the run's working directory.
// Read as untrusted text: every path must end in a plain name, else the list is refused
// (Pending_Refused) before anything is done; so is a list that is not whole (empty, or
// its last line without its end), which no run wrote. An entry of the run's source
// directory at whose name a link or another entry than a regular file is now leaves the
// list (notRegular, for the caller to report). Written whole under a temporary name,
// synced and renamed over the list; an empty list is removed.

#include "DirectoryAnchor.h"
#include "Exception.h"
#include "SourceDirectories.h"
#include "SourceFileHandling.h"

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
        // Its directory's identity ("" from a list of version 1).
        std::string directoryIdentity;
        // In the run's source directory (the path then as the run's paths begin); the
        // others are only kept.
        bool ownDirectory = true;
        // Why its directory cannot be seen; "" for the run's directory and for another one
        // that is at its recorded name.
        std::string awayReason = std::string();
    };

    PendingHandlings(const std::string& directory, const std::string& program);

    const std::string& path() const { return path_; }
    // Reads the list (not through a link); none is an empty list. The source directory as
    // the run's paths begin ("" when the run has none).
    void load(const std::string& sourceDirectory);
    const std::vector<Entry>& entries() const { return entries_; }
    // The entries of the run's directory with a link or another entry than a regular file
    // at their names: left out of the list at load.
    const std::vector<Entry>& notRegular() const { return notRegular_; }
    // Whether the source file at the path is on the list and still the file it was.
    bool holds(const std::string& path) const;
    // Puts a source file of the run's directory on the list with its identity as it was
    // converted and its directory's (replacing an older entry of the path).
    void add(const std::string& path, const std::string& identity, const std::string& directoryIdentity,
             SourceFileHandling handling);
    // Keeps a converted source file of another source directory, or of one that cannot be
    // seen (why, in `awayReason`), with the identities it had (named from the working
    // directory when relative).
    void keep(const std::string& path, const std::string& identity, const std::string& directoryIdentity,
              SourceFileHandling handling, const std::string& awayReason = std::string());
    // Takes the entry of the path off the list.
    void remove(const std::string& path);
    void replace(std::vector<Entry> entries) { entries_ = std::move(entries); }
    // Writes the list (Pending_WriteFailed, with the reason, when it cannot).
    void save();

private:
    [[noreturn]] void refuse(std::size_t lineNumber, const std::string& reason) const;
    [[noreturn]] void failToWrite(const std::string& file) const;
    void parseLine(const std::vector<std::string>& fields, std::size_t lineNumber, bool firstVersion);

    std::string directory_;
    std::string name_;
    std::string path_;
    std::string sourceDirectory_;
    std::vector<Entry> entries_;
    std::vector<Entry> notRegular_;
    // While the list is read: where its directories lie.
    std::unique_ptr<SourceDirectories> directories_;
};

} // namespace Zarvel
