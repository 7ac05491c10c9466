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
// run's (the journal of a run over another directory into the same target), or in one that
// cannot be seen now (unmounted, moved aside, rotated, renamed during the run), are not
// touched: the caller keeps them (keptSources) for a run that sees their directory.
//
// A journal is read as untrusted text: it is refused whole (Journal_Refused, before
// anything is done) unless each line names only the program's own files of its kind (a
// journal planted in a target directory that several programs share cannot reach another
// program's files), each an entry of the journal's own directory (a "csv" line one of the
// program's monthly CSV files, a "status" or "status-temporary" line its status file, a
// "datalog" line a held data log of the program, a "datalogs" line of a version-1 journal
// the program's own lead and application) with no link or other non-regular file at it,
// and every source line a
// plain name in a directory. The journal's own files are found by their names in the
// journal's own directory, whatever directory the lines name: a target directory moved
// with its journal is still completed. The source directory of a source line is matched
// to the run's by its identity (SourceDirectories): a renamed source directory is still
// the run's; the files of a directory that cannot be seen are kept, never forgotten. A
// source of the run's directory at whose name a link or another entry than a regular file
// is now is not handled (notRegularSources); the rest of the journal is completed. Every
// step on the entries goes through the directory held open (DirectoryAnchor), never
// following a link. The run's own sources are placed so as well once it commits: a source
// directory renamed or replaced while the run converted keeps its sources.
//
// Every path is written absolute (a relative one with the run's working directory in
// front, as given otherwise: nothing collapsed, no link resolved), so that a run started
// in another working directory reads the same files; a relative path in a journal of an
// earlier version is read from the reading run's working directory.
//
// Durability: the journal is synced before the output its lines describe. Held data logs
// are named before they are made, many at once: the writer makes them in memory first and
// names the batch with one sync (StandardLogWriter). Commit syncs each file the run wrote
// and the target directory, finish the directories whose entries publication and the
// source handling changed. The run's own held data logs are synced and published by their
// names without looking them up again; those of a journal read back are looked up first.
//
// Format: text lines of tab-separated fields, with the backslash, tab, line feed and
// carriage return of each field written as "\\", "\t", "\n" and "\r" (RecordLines.h;
// journals of versions 1 and 2 wrote the backslash as it is, and are read so):
//   zarvel-output-journal 3              the first line (1 and 2: earlier versions)
//   csv <path> <old length>|new
//   datalog <held path>                  a held data log, before it is created
//   datalogs <directory> <lead> <application>   (version 1 only: every held data log of
//                                        the lead and application in the directory)
//   status-temporary <status path>
//   handling leave|delete|rename         from here on written by commit
//   source <path> <identity> <directory identity>   as the file was opened for the
//                                        conversion (sourceFileIdentity), and its
//                                        directory as the run listed it
//                                        (directoryIdentity); version 2 without
//                                        the directory, the identity of size and time
//   status <status path> remove|replace
//   commit
// A last line without its line end was cut off by the end of the process and does not
// count.

#include "CsvOutputNames.h"
#include "DirectoryAnchor.h"
#include "Exception.h"
#include "File.h"
#include "SourceDirectories.h"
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

    // The journal "<program>.journal" in the directory (the target directory of the run),
    // of the program whose CSV output has the names given.
    OutputJournal(const std::string& directory, const std::string& program, const CsvOutputNames& csvNames);
    OutputJournal(const OutputJournal&) = delete;
    OutputJournal& operator=(const OutputJournal&) = delete;
    ~OutputJournal();

    const std::string& path() const { return path_; }
    bool isCommitted() const { return committed_; }

    // --- the run ----------------------------------------------------------------------

    // Before the CSV file is opened for writing: its present length (or that it is new),
    // once per file and run; synced.
    void noteCsvFile(const std::string& csvPath);
    // Before held data logs are created at the paths (in the target directory): all of
    // them, in one sync.
    void noteHeldDataLogs(const std::vector<std::string>& paths);
    // Before the new status file is written under its temporary name.
    void noteStatusTemporary(const std::string& statusPath);
    // The step for the status file at commit; the last one set holds.
    void setStatusStep(const std::string& statusPath, StatusStep step);
    // Every output is written and closed: syncs it, then records the source files (paths
    // in the source directory, given as the paths begin, each with its identity as it was
    // converted, and the directory's identity as the run listed it) with their handling
    // (0 leave, 1 delete, 2 rename), the status step and "commit", synced. The sources are
    // then placed as those of a journal that is read.
    void commit(const std::string& sourceDirectory, const std::string& sourceDirectoryIdentity,
                const std::vector<ConvertedSource>& sources, SourceFileHandling handling);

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
    // A source file as the journal records it: its path, its identity as it was converted
    // and its directory's; for a source that cannot be seen, why its directory cannot be
    // ("" otherwise).
    struct RecordedSource {
        std::string path;
        std::string identity;
        std::string directoryIdentity;
        std::string awayReason;
    };
    // The source files of the run's directory that are still the files the run converted
    // (a handled one is gone or renamed), as the run names its files; for the caller to
    // handle after publish.
    std::vector<RecordedSource> sourcesToHandle() const;
    // The source files that another file has taken the place of since they were converted
    // (replaced, appended to): they are not handled, and are reported.
    std::vector<std::string> changedSources() const;
    // The source files of the run's directory that are not at their names as they were
    // converted (handled already, replaced, or renamed by hand): a listed file of the same
    // identity is one of them, under another name.
    std::vector<RecordedSource> missingSources() const;
    SourceFileHandling sourceHandling() const { return handling_; }
    // The source files of the run's directory at whose names a link or another entry than
    // a regular file is now: not handled, and reported.
    const std::vector<std::string>& notRegularSources() const { return notRegularSources_; }
    // The source files of the committed journal in another source directory than the
    // run's, or in a directory that cannot be seen now, as the journal names them (from the
    // working directory when relative): not handled by this run, and kept.
    const std::vector<RecordedSource>& keptSources() const { return keptSources_; }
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
        std::string directoryIdentity;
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
    // The files a kind of line may name.
    enum class FileKind { Csv, Status, StatusTemporary, HeldDataLog };
    bool isKind(const std::string& name, FileKind kind) const;
    std::string kindText(FileKind kind) const;
    // The name of the path's entry in the journal's directory; Journal_Refused (naming the
    // line) when it is no plain name of the kind, or a link or other non-regular file is
    // at it.
    std::string targetName(const std::string& path, FileKind kind, std::size_t lineNumber);
    void parseSourceLine(const std::string& path, const std::string& identity,
                         const std::string& directoryIdentity, std::size_t lineNumber);
    // Puts a source file (a plain name in its directory) with the run's, or among the kept.
    void placeSource(const std::string& path, const std::string& parent, const std::string& name,
                     const std::string& identity, const std::string& directoryIdentity);
    // The run's source files (as recorded) that the file at their name now matches so.
    std::vector<RecordedSource> sourcesWhere(bool (*holds)(SourceFileMatch)) const;
    [[noreturn]] void refuse(std::size_t lineNumber, const std::string& reason) const;
    void removeJournal();
    // The names of the held data logs of the journal that are in the target directory.
    std::vector<std::string> heldDataLogs() const;

    std::string directory_;
    // The program's name in lower case.
    std::string program_;
    CsvOutputNames csvNames_;
    std::string name_;
    std::string path_;
    std::unique_ptr<ZarvelPlatform::DirectoryAnchor> target_;
    std::unique_ptr<ZarvelCorelib::File> file_;
    bool begun_ = false;
    bool committed_ = false;
    // Read back from disk (load), not written by this run.
    bool loaded_ = false;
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
    std::vector<RecordedSource> keptSources_;
    std::vector<std::string> notRegularSources_;
    // While a journal is read: its version is the present one, or the first.
    bool current_ = false;
    bool firstVersion_ = false;
    // Where the source directories lie, from the load or the commit on: the run's source
    // directory held open, through which its sources are handled.
    std::unique_ptr<SourceDirectories> directories_;
};

} // namespace Zarvel
