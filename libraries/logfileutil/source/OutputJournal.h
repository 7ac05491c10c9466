#pragma once
// The journal of a poll parser's run: a small record in the target directory with which a
// run publishes all the output made from its source files and then handles those files,
// or leaves every output as it was before, even when the process dies part-way (the way
// a database keeps a rollback journal).
//
// While the run writes, the journal names what the run changes, each entry on disk
// (synced) before the output it describes: every CSV file that the run appends to, with
// its length before the run ("new" for a file the run creates), and every data log the
// run writes, under its held name (DataLog::setHoldFiles), before the file is created.
// Only the held files that a journal names are ever published or removed by it: a held
// file that no journal names (left by a run whose journal was removed) stays as it is,
// never published. The new status file
// is written under its temporary name, and the status file itself is not touched. Once
// all output is written and synced, commit adds the source files with their handling, the
// step for the status file and the line "commit", and syncs them. Completing the journal
// then gives the held data logs their final names, puts the status file in place (or
// removes it), lets the caller handle the source files still to handle, and removes the
// journal.
//
// The next run of the same program finds a journal that is left over before it converts
// anything: a committed one is completed, any other one undone (CSV files cut back to
// their old length, new CSV files, held data logs and the temporary status file removed,
// the status file left as it was). Both are safe to repeat after any further failure.
// The source files of a committed journal that lie in another source directory than the
// run's (the journal of a run over another directory into the same target) are not
// touched: the caller keeps them (keptSources) for a run over their own directory.
//
// A journal is read as untrusted text: it is refused whole (Journal_Refused, before
// anything is done) unless every path in it names an entry directly in the target
// directory (output, status and data-log lines), or a plain name in a directory (source
// lines), with no link or other non-regular file at it in the run's source directory.
// Directories are compared as directories, not as text: the target directory named
// another way (relative, with extra separators, through a link to it) is the target
// directory. Every step on those entries goes through the directory held open
// (DirectoryAnchor), never following a link.
//
// Every path is written absolute (a relative one with the run's working directory in
// front, as given otherwise: nothing collapsed, no link resolved), so that a run started
// in another working directory reads the same files; a relative path in a journal of an
// earlier version is read from the reading run's working directory.
//
// Durability: commit syncs each file the run wrote and the target directory, finish the
// directories whose entries publication and the source handling changed.
//
// Format: text lines of tab-separated fields, each field with '%', tab, carriage return
// and line feed written as "%25", "%09", "%0D" and "%0A":
//   zarvel-output-journal 2              the first line (1: a journal of an earlier version)
//   csv <path> <old length>|new
//   datalog <held path>                  a held data log, before it is created
//   datalogs <directory> <lead> <application>   (version 1 only: every held data log of
//                                        the lead and application in the directory)
//   status-temporary <status path>
//   handling leave|delete|rename         from here on written by commit
//   source <path> <size>:<last write time>   as the file was opened for the conversion
//   status <status path> remove|replace
//   commit
// A last line without its line end was cut off by the end of the process and does not
// count.

#include "DirectoryAnchor.h"
#include "Exception.h"
#include "File.h"
#include "SourceFileHandling.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Zarvel {

class OutputJournal {
public:
    ZARVEL_ERROR_CLASS(Journal_WriteFailed);
    ZARVEL_ERROR_CLASS(Journal_Unreadable);
    ZARVEL_ERROR_CLASS(Journal_SyncFailed);
    ZARVEL_ERROR_CLASS(Journal_UndoFailed);
    ZARVEL_ERROR_CLASS(Journal_PublishFailed);
    ZARVEL_ERROR_CLASS(Journal_RemoveFailed);
    ZARVEL_ERROR_CLASS(Journal_Refused);
    ZARVEL_ERROR_CLASS(Journal_NoTargetDirectory);

    // What the run does with the status file when it commits.
    enum StatusStep { StatusKept, StatusRemoved, StatusReplaced };

    // The journal "<program>.journal" in the directory (the target directory of the run).
    OutputJournal(const std::string& directory, const std::string& program);
    OutputJournal(const OutputJournal&) = delete;
    OutputJournal& operator=(const OutputJournal&) = delete;
    ~OutputJournal();

    const std::string& path() const { return path_; }
    bool isCommitted() const { return committed_; }

    // --- the run ----------------------------------------------------------------------

    // Before the CSV file is opened for writing: its present length (or that it is new),
    // once per file and run; synced.
    void noteCsvFile(const std::string& csvPath);
    // Before a held data log is created at the path (in the target directory); synced.
    void noteHeldDataLog(const std::string& path);
    // Before the new status file is written under its temporary name.
    void noteStatusTemporary(const std::string& statusPath);
    // The step for the status file at commit; the last one set holds.
    void setStatusStep(const std::string& statusPath, StatusStep step);
    // Every output is written and closed: syncs it, then records the source files (paths
    // in the source directory, given as the paths begin, each with its identity as it was
    // converted) with their handling (0 leave, 1 delete, 2 rename), the status step and
    // "commit", synced.
    void commit(const std::string& sourceDirectory, const std::vector<ConvertedSource>& sources,
                SourceFileHandling handling);

    // --- a journal left by an earlier run ---------------------------------------------

    // Reads the journal (not through a link); false when there is none. Journal_Unreadable
    // when it is not one; Journal_Refused when a path in it lies outside the target
    // directory or the run's source directory (as the run's paths begin; "" when the run
    // has none).
    bool load(const std::string& sourceDirectory);

    // --- ending -----------------------------------------------------------------------

    // A committed journal: the held data logs get their final names and the status step
    // is taken. Journal_PublishFailed leaves the journal for the next run.
    void publish();
    // The source files that are still the files the run converted (a handled one is gone
    // or renamed), as paths, and their handling; for the caller to handle after publish.
    std::vector<std::string> sourcesToHandle() const;
    // The source files that another file has taken the place of since they were converted
    // (replaced, appended to): they are not handled, and are reported.
    std::vector<std::string> changedSources() const;
    SourceFileHandling sourceHandling() const { return handling_; }
    // The source files when their directory cannot be opened (it has gone since): they
    // cannot be handled, and are reported.
    std::vector<std::string> unreachableSources() const;
    // A source file of the committed journal in another source directory than the run's,
    // as the journal names it (from the working directory when relative), with its identity:
    // not handled by this run.
    struct KeptSource {
        std::string path;
        std::string identity;
    };
    const std::vector<KeptSource>& keptSources() const { return keptSources_; }
    // Syncs what publish and the source handling changed and removes the journal.
    void finish();
    // A journal that did not commit: undoes the output it names, syncs and removes the
    // journal. Journal_UndoFailed leaves the journal for the next run.
    void rollBack();

private:
    // Entries of the target or source directory, by name.
    struct CsvFile {
        std::string name;
        bool created;
        std::uint64_t length;
    };
    struct DataLogPlace {
        std::string lead;
        std::string application;
        bool operator<(const DataLogPlace& other) const;
    };
    struct Source {
        std::string name;
        std::string identity;
    };

    // Creates the journal with its first line (and the directory entry) on disk, once.
    void begin();
    void writeLine(const std::vector<std::string>& fields);
    // Writes what is buffered and syncs the journal.
    void sync();
    [[noreturn]] void failToWrite() const;
    // The target directory held open; Journal_NoTargetDirectory when it cannot be.
    const ZarvelPlatform::DirectoryAnchor& target();
    // Syncs every file the run wrote in the target directory, then the directory.
    void syncWritten();
    void syncTargetDirectory();
    void parseLine(const std::vector<std::string>& fields, std::size_t lineNumber);
    // Whether the directory (as a line spells it) is the anchor's directory: the same
    // object of the file system; where either cannot be opened, the same spelling.
    bool isDirectoryOf(const std::string& directory, const ZarvelPlatform::DirectoryAnchor* anchor,
                       const std::vector<std::string>& spellings);
    // The name of the path's entry in the target directory; Journal_Refused (naming the
    // line) when the path is not directly in it, or a link or other non-regular file is
    // at it.
    std::string targetName(const std::string& path, std::size_t lineNumber);
    void parseSourceLine(const std::string& path, const std::string& identity, std::size_t lineNumber);
    [[noreturn]] void refuse(std::size_t lineNumber, const std::string& reason) const;
    void removeJournal();
    // The names of the held data logs of the journal that are in the target directory.
    std::vector<std::string> heldDataLogs() const;

    std::string directory_;
    std::string name_;
    std::string path_;
    std::unique_ptr<ZarvelPlatform::DirectoryAnchor> target_;
    std::unique_ptr<ZarvelCorelib::File> file_;
    bool begun_ = false;
    bool committed_ = false;
    std::vector<CsvFile> csvFiles_;
    std::set<std::string> notedCsvPaths_;
    // Version 1 journals only.
    std::set<DataLogPlace> dataLogPlaces_;
    std::vector<std::string> heldNames_;
    std::set<std::string> notedHeldNames_;
    std::set<std::string> statusTemporaries_;
    std::string statusPath_;
    std::string statusName_;
    StatusStep statusStep_ = StatusKept;
    SourceFileHandling handling_ = SourceFileHandling::Leave;
    // The source directory as its paths begin (with a trailing separator).
    std::string sourceDirectory_;
    std::vector<Source> sources_;
    std::vector<KeptSource> keptSources_;
    // While a journal is read: the run's source directory held open, and the directories
    // of the lines found to be (or not to be) that or the target directory.
    std::unique_ptr<ZarvelPlatform::DirectoryAnchor> source_;
    std::map<std::pair<const ZarvelPlatform::DirectoryAnchor*, std::string>, bool> sameDirectories_;
};

} // namespace Zarvel
