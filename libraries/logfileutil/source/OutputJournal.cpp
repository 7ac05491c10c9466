#include "OutputJournal.h"

#include "DataLog.h"
#include "FileError.h"
#include "FileTools.h"
#include "RecordLines.h"
#include "SourceDirectories.h"
#include "SourceFileHandling.h"
#include "StandardLogWriter.h"
#include "StatusFileWrite.h"
#include "StringTools.h"
#include "TargetDirectory.h"

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::File;
using ZarvelPlatform::DirectoryAnchor;
namespace FileTools = ZarvelCorelib::FileTools;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

const char* const writeFailedTemplate =
    "@output-journal.write-failed{Could not write the run journal \"%\": %};";
const char* const unreadableTemplate =
    "@output-journal.unreadable{The run journal \"%\" cannot be read at line %};";
const char* const notReadTemplate = "@output-journal.not-read{The run journal \"%\" cannot be read: %};";
const char* const refusedTemplate =
    "@output-journal.refused{The run journal \"%\" is refused at line %: %; it is left as it is};";
const char* const notRegularTemplate = "@output-journal.not-regular{The run journal \"%\" is refused: it is "
                                       "not a regular file; it is left as it "
                                       "is};";
const char* const noTargetTemplate =
    "@output-journal.no-target-directory{The target directory \"%\" cannot be used: %};";
const char* const syncFailedTemplate =
    "@output-journal.sync-failed{Could not make the output \"%\" durable: %};";
const char* const undoFailedTemplate =
    "@output-journal.undo-failed{Could not undo the output \"%\" of an unfinished run: %};";
const char* const publishFailedTemplate =
    "@output-journal.publish-failed{Could not publish the output \"%\" of a finished run: %};";
const char* const removeFailedTemplate =
    "@output-journal.remove-failed{Could not remove the run journal \"%\": %};";

const char* const firstLine = "zarvel-output-journal";
const char* const version = "3";
// Journals of earlier versions: 2 without the source directory's identity and with
// backslashes written plainly, 1 also with data logs by place, not by name.
const char* const secondVersion = "2";
const char* const firstVersion = "1";
const char* const heldEnding = ".pending";
const char* const finalEnding = ".data";

std::string lengthText(std::uint64_t length) {
    return StringTools::toString(static_cast<unsigned long long>(length));
}

bool isNumber(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A path as the journal names it: from the working directory when relative, so that a run
// started elsewhere finds the same file.
std::string journalPath(const std::string& path) {
    return FileTools::withWorkingDirectory(path);
}

// The last component of a path: the entry's name in its directory.
std::string entryName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lastError() {
    return ZarvelPlatform::lastFileErrorText();
}

bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() > ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A held data-log name "<stem>-<number>.pending": its stem, its number and the number's
// digits; false for any other name.
bool splitHeldName(const std::string& name, std::string& stem, unsigned long long& number,
                   std::size_t& digits) {
    if (!endsWith(name, heldEnding))
        return false;
    const std::size_t end = name.size() - std::string(heldEnding).size();
    const std::size_t dash = name.rfind('-', end);
    if (dash == std::string::npos || dash + 1 == end || end - dash - 1 > 18 ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(dash + 1),
                     name.begin() + static_cast<std::ptrdiff_t>(end),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    stem = name.substr(0, dash);
    digits = end - dash - 1;
    number = StringTools::toUInt64(name.substr(dash + 1, digits));
    return true;
}

} // namespace

bool OutputJournal::DataLogPlace::operator<(const DataLogPlace& other) const {
    return std::tie(lead, application) < std::tie(other.lead, other.application);
}

OutputJournal::OutputJournal(const std::string& directory, const std::string& program,
                             const CsvOutputNames& csvNames)
    : directory_(directory), program_(StringTools::toLowerCopy(program)), csvNames_(csvNames),
      name_(program + ".journal") {
    path_ = joinTargetPath(directory, name_);
}

OutputJournal::~OutputJournal() = default;

const DirectoryAnchor& OutputJournal::target() {
    if (!target_ || !target_->isOpen()) {
        target_ = std::make_unique<DirectoryAnchor>(directory_);
        if (!target_->isOpen())
            ZARVEL_THROW(Journal_NoTargetDirectory, noTargetTemplate, directory_, lastError());
    }
    return *target_;
}

void OutputJournal::failToWrite() const {
    // The stream's own step failed: its error number says why.
    ZarvelPlatform::setLastFileError();
    ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_, lastError());
}

void OutputJournal::begin() {
    if (begun_)
        return;
    // A missing target directory is reported as what it is.
    const DirectoryAnchor& directory = target();
    file_ = std::make_unique<File>(path_);
    if (!file_->openWrite())
        failToWrite();
    writeLine({firstLine, version});
    sync();
    // The journal's name is on disk before any output that it describes.
    if (!directory.sync())
        ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_, lastError());
    begun_ = true;
}

void OutputJournal::writeLine(const std::vector<std::string>& fields) {
    if (!file_ || !file_->writeString(recordLine(fields)))
        failToWrite();
}

void OutputJournal::sync() {
    if (!file_->flush())
        failToWrite();
    if (!target().syncEntry(name_))
        ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_, lastError());
}

void OutputJournal::noteCsvFile(const std::string& csvPath) {
    if (notedCsvPaths_.count(csvPath) != 0)
        return;
    begin();
    const std::string name = entryName(csvPath);
    const DirectoryAnchor::EntryStatus entry = target().status(name);
    const bool created = entry.kind == DirectoryAnchor::EntryKind::None;
    const std::uint64_t length = created ? 0 : entry.size;
    writeLine({"csv", journalPath(csvPath), created ? "new" : lengthText(length)});
    sync();
    csvFiles_.push_back({name, created, length});
    notedCsvPaths_.insert(csvPath);
}

void OutputJournal::noteHeldDataLogs(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    begin();
    // The directory as the journal names it, worked out once for the batch (a relative one
    // from the working directory).
    std::string directory;
    bool directoryKnown = false;
    for (const std::string& path : paths) {
        const std::string name = entryName(path);
        if (!notedHeldNames_.insert(name).second)
            continue;
        if (!directoryKnown) {
            const std::string first = journalPath(joinTargetPath(directory_, name));
            directory = first.substr(0, first.size() - name.size());
            directoryKnown = true;
        }
        writeLine({"datalog", directory + name});
        heldNames_.push_back(name);
    }
    sync();
}

void OutputJournal::noteStatusTemporary(const std::string& statusPath) {
    const std::string name = entryName(statusPath);
    if (statusTemporaries_.count(name) != 0)
        return;
    begin();
    writeLine({"status-temporary", journalPath(statusPath)});
    // Not synced: a temporary status file that outlives its journal is harmless, the next
    // write of the status file replaces it first.
    if (!file_->flush())
        failToWrite();
    statusTemporaries_.insert(name);
}

void OutputJournal::setStatusStep(const std::string& statusPath, StatusStep step) {
    statusPath_ = statusPath;
    statusName_ = entryName(statusPath);
    statusStep_ = step;
}

void OutputJournal::syncTargetDirectory() {
    if (!target().sync())
        ZARVEL_THROW(Journal_SyncFailed, syncFailedTemplate, directory_, lastError());
}

void OutputJournal::syncWritten() {
    std::vector<std::string> written;
    for (const CsvFile& csv : csvFiles_)
        written.push_back(csv.name);
    for (const std::string& status : statusTemporaries_)
        written.push_back(statusTemporaryPath(status));
    const DirectoryAnchor& directory = target();
    const auto syncEntry = [this, &directory](const std::string& name) {
        if (!directory.syncEntry(name))
            ZARVEL_THROW(Journal_SyncFailed, syncFailedTemplate, joinTargetPath(directory_, name),
                         lastError());
    };
    for (const std::string& name : written)
        if (directory.kind(name) != DirectoryAnchor::EntryKind::None)
            syncEntry(name);
    // The held data logs that the run named it has written (a failed write ends the run
    // before its commit): each is synced without a look at its name first, and one that is
    // not there has nothing to sync.
    for (const std::string& name : heldNames_)
        if (!directory.syncEntry(name) && ZarvelPlatform::lastFileError() != ENOENT)
            ZARVEL_THROW(Journal_SyncFailed, syncFailedTemplate, joinTargetPath(directory_, name),
                         lastError());
    syncTargetDirectory();
}

void OutputJournal::commit(const std::string& sourceDirectory, const std::string& sourceDirectoryIdentity,
                           const std::vector<ConvertedSource>& sources, SourceFileHandling handling) {
    handling_ = handling;
    sourceDirectory_ = sourceDirectory;
    // Each source with its identity as it was converted: a file that has taken its place
    // since is not the one to handle.
    std::vector<Source> recorded;
    if (changesSource(handling_))
        for (const ConvertedSource& source : sources)
            recorded.push_back({source.path.substr(std::min(sourceDirectory.size(), source.path.size())),
                                source.identity, sourceDirectoryIdentity});
    // The sources are placed as a later run would place them: a source directory renamed
    // or replaced while the run converted is not the run's directory any more.
    directories_ = std::make_unique<SourceDirectories>(sourceDirectory_);
    const std::string parent = withoutTrailingSeparators(sourceDirectory_);
    for (const Source& source : recorded)
        placeSource(sourceDirectory_ + source.name, parent, source.name, source.identity,
                    source.directoryIdentity);
    const bool output = begun_;
    const bool steps = statusStep_ != StatusKept || !recorded.empty();
    // A run that wrote nothing has nothing on disk to publish; where the directory does
    // not even exist, its source files are handled without a journal (converting them
    // again would make no output either).
    if (!output && (!steps || !FileTools::isDirectory(directory_.empty() ? "." : directory_))) {
        committed_ = true;
        return;
    }
    begin();
    if (output)
        syncWritten();
    writeLine({"handling", sourceFileHandlingName(handling_)});
    // Each source with its directory's identity: a directory renamed since is still found
    // as the run's directory.
    for (const Source& source : recorded)
        writeLine({"source", journalPath(sourceDirectory_ + source.name), source.identity,
                   source.directoryIdentity});
    if (statusStep_ != StatusKept)
        writeLine({"status", journalPath(statusPath_), statusStep_ == StatusRemoved ? "remove" : "replace"});
    writeLine({"commit"});
    sync();
    committed_ = true;
}

bool OutputJournal::load(const std::string& sourceDirectory) {
    sourceDirectory_ = sourceDirectory;
    target_ = std::make_unique<DirectoryAnchor>(directory_);
    // No target directory: no journal either.
    if (!target_->isOpen())
        return false;
    switch (target_->kind(name_)) {
    case DirectoryAnchor::EntryKind::None:
        return false;
    case DirectoryAnchor::EntryKind::Regular:
        break;
    default:
        ZARVEL_THROW(Journal_Refused, notRegularTemplate, path_);
    }
    std::string text;
    if (!target_->readFile(name_, text))
        ZARVEL_THROW(Journal_Unreadable, notReadTemplate, path_, lastError());
    begun_ = true;
    loaded_ = true;
    directories_ = std::make_unique<SourceDirectories>(sourceDirectory_);
    // Journals of earlier versions wrote a backslash as it is.
    const RecordForm form = startsWithRecord(text, {firstLine, version}) ? RecordForm::BackslashEscaped
                                                                         : RecordForm::BackslashPlain;
    forEachRecordLine(text, form, [this](const std::vector<std::string>& fields, std::size_t lineNumber) {
        parseLine(fields, lineNumber);
    });
    return true;
}

void OutputJournal::refuse(std::size_t lineNumber, const std::string& reason) const {
    ZARVEL_THROW(Journal_Refused, refusedTemplate, path_, lineNumber, reason);
}

std::string OutputJournal::targetName(const std::string& path, FileKind kind, std::size_t lineNumber) {
    // The journal's own files lie in the journal's own directory, wherever it was moved
    // since: they are found there by their names.
    const std::string name = entryName(path);
    if (!DirectoryAnchor::isPlainName(name))
        refuse(lineNumber, "the path \"" + path + "\" does not end in the name of a file");
    if (!isKind(name, kind))
        refuse(lineNumber, "the path \"" + path + "\" does not name " + kindText(kind));
    const DirectoryAnchor::EntryKind entry = target_->kind(name);
    if (entry != DirectoryAnchor::EntryKind::None && entry != DirectoryAnchor::EntryKind::Regular)
        refuse(lineNumber, "the path \"" + path + "\" is a link or another entry than a regular file");
    return name;
}

bool OutputJournal::isKind(const std::string& name, FileKind kind) const {
    switch (kind) {
    case FileKind::Csv:
        return isCsvFileName(name, csvNames_.device);
    case FileKind::Status:
        return name == csvNames_.statusFile;
    case FileKind::StatusTemporary:
        return name == statusTemporaryPath(csvNames_.statusFile);
    case FileKind::HeldDataLog: {
        // "<lead>-<Program>.<module>.<data type>-<time>-<number>.pending", the lead and the
        // program's name in any case.
        const std::string lead =
            StringTools::toLowerCopy(std::string(StandardLogWriter::dataLogLead) + "-" + program_ + ".");
        std::string stem;
        unsigned long long number = 0;
        std::size_t digits = 0;
        return splitHeldName(name, stem, number, digits) && stem.size() > lead.size() &&
               StringTools::toLowerCopy(stem.substr(0, lead.size())) == lead;
    }
    }
    return false;
}

std::string OutputJournal::kindText(FileKind kind) const {
    switch (kind) {
    case FileKind::Csv:
        return "a CSV file of the program (\"" + csvNames_.device + "-<month>-<year>.csv\")";
    case FileKind::Status:
        return "the status file of the program (\"" + csvNames_.statusFile + "\")";
    case FileKind::StatusTemporary:
        return "the temporary file of the status file of the program (\"" +
               statusTemporaryPath(csvNames_.statusFile) + "\")";
    case FileKind::HeldDataLog:
        return "a held data log of the program";
    }
    return "";
}

void OutputJournal::parseSourceLine(const std::string& path, const std::string& identity,
                                    const std::string& directoryIdentity, std::size_t lineNumber) {
    std::string parent;
    std::string name;
    splitSourcePath(path, parent, name);
    if (!DirectoryAnchor::isPlainName(name))
        refuse(lineNumber, "the source path \"" + path + "\" does not end in the name of a file");
    placeSource(path, parent, name, identity, directoryIdentity);
}

void OutputJournal::placeSource(const std::string& path, const std::string& parent, const std::string& name,
                                const std::string& identity, const std::string& directoryIdentity) {
    const SourceDirectories::Found& found = directories_->place(parent, directoryIdentity);
    if (found.place != SourceDirectories::Place::Run) {
        // A source file of another source directory, or of one that cannot be seen now, is
        // no business of this run: it is kept, named from anywhere from now on, as this run
        // reads it, until a run that sees its directory handles it.
        keptSources_.push_back({journalPath(path), identity, directoryIdentity, found.reason});
        return;
    }
    // A link or other entry at the name since the commit is not the file converted: only
    // its handling is refused.
    const DirectoryAnchor& directory = *directories_->run();
    const DirectoryAnchor::EntryKind kind =
        directory.isOpen() ? directory.kind(name) : DirectoryAnchor::EntryKind::None;
    if (kind != DirectoryAnchor::EntryKind::None && kind != DirectoryAnchor::EntryKind::Regular) {
        notRegularSources_.push_back(sourceDirectory_ + name);
        return;
    }
    sources_.push_back({name, identity, directoryIdentity});
}

void OutputJournal::parseLine(const std::vector<std::string>& fields, std::size_t lineNumber) {
    const std::string keyword = fields.empty() ? std::string() : fields[0];
    const std::size_t count = fields.size();
    // Nothing follows the commit.
    bool known = !committed_;
    if (!known) {
    } else if (lineNumber == 1) {
        known = count == 2 && keyword == firstLine &&
                (fields[1] == version || fields[1] == secondVersion || fields[1] == firstVersion);
        current_ = known && fields[1] == version;
        firstVersion_ = known && fields[1] == firstVersion;
    } else if (keyword == "csv" && count == 3 && (fields[2] == "new" || isNumber(fields[2]))) {
        csvFiles_.push_back({targetName(fields[1], FileKind::Csv, lineNumber), fields[2] == "new",
                             StringTools::toUInt64(fields[2])});
    } else if (keyword == "datalog" && count == 2) {
        const std::string name = targetName(fields[1], FileKind::HeldDataLog, lineNumber);
        if (notedHeldNames_.insert(name).second)
            heldNames_.push_back(name);
    } else if (keyword == "datalogs" && count == 4) {
        // Version 1: the held data logs of the lead and application in the journal's own
        // directory (where the line's directory was then); only the program's own, as the
        // held names of a "datalog" line.
        if (!firstVersion_)
            refuse(lineNumber, "a \"datalogs\" line belongs only to a journal of version 1");
        if (StringTools::toLowerCopy(fields[2]) != StringTools::toLowerCopy(StandardLogWriter::dataLogLead) ||
            StringTools::toLowerCopy(fields[3]) != program_)
            refuse(lineNumber, "the data logs of the lead \"" + fields[2] + "\" and the application \"" +
                                   fields[3] + "\" are not the program's");
        dataLogPlaces_.insert({fields[2], fields[3]});
    } else if (keyword == "status-temporary" && count == 2) {
        const std::string name = targetName(fields[1], FileKind::Status, lineNumber);
        targetName(statusTemporaryPath(name), FileKind::StatusTemporary, lineNumber);
        statusTemporaries_.insert(name);
    } else if (keyword == "handling" && count == 2) {
        known = sourceFileHandlingOf(fields[1], handling_);
    } else if (keyword == "source" && count == (current_ ? 4u : 3u)) {
        parseSourceLine(fields[1], fields[2], current_ ? fields[3] : std::string(), lineNumber);
    } else if (keyword == "status" && count == 3 && (fields[2] == "remove" || fields[2] == "replace")) {
        const std::string name = targetName(fields[1], FileKind::Status, lineNumber);
        setStatusStep(joinTargetPath(directory_, name),
                      fields[2] == "remove" ? StatusRemoved : StatusReplaced);
    } else if (keyword == "commit" && count == 1) {
        committed_ = true;
    } else {
        known = false;
    }
    // Anything else is no journal of this program: nothing is guessed.
    if (!known)
        ZARVEL_THROW(Journal_Unreadable, unreadableTemplate, path_, lineNumber);
}

std::vector<std::string> OutputJournal::heldDataLogs() const {
    std::vector<std::string> names;
    const DirectoryAnchor directory(directory_);
    for (const std::string& name : heldNames_)
        if (directory.kind(name) == DirectoryAnchor::EntryKind::Regular)
            names.push_back(name);
    for (const DataLogPlace& place : dataLogPlaces_)
        for (const std::string& path : DataLog::listHeldFiles(directory_, place.lead, place.application))
            names.push_back(entryName(path));
    return names;
}

void OutputJournal::publish() {
    // The run's own held data logs (not read from a journal) each take their final name
    // straight away: the run gave out their numbers while the final names were free, and
    // the single-instance lock keeps every other writer of them out. Only a final name
    // found taken after all is looked for, as for the data logs of a journal read back.
    if (!loaded_) {
        const DirectoryAnchor& directory = target();
        const std::size_t heldLength = std::string(heldEnding).size();
        for (const std::string& name : heldNames_) {
            const std::string finalName = name.substr(0, name.size() - heldLength) + finalEnding;
            if (directory.renameNoReplace(name, finalName))
                continue;
            // Nothing at the held name: nothing to publish.
            const int error = ZarvelPlatform::lastFileError();
            if (error != ENOENT &&
                (error != EEXIST || DataLog::publishHeldFile(joinTargetPath(directory_, name)).empty()))
                ZARVEL_THROW(Journal_PublishFailed, publishFailedTemplate, joinTargetPath(directory_, name),
                             lastError());
        }
    }
    for (const std::string& name : loaded_ ? heldDataLogs() : std::vector<std::string>()) {
        const std::string path = joinTargetPath(directory_, name);
        if (DataLog::publishHeldFile(path).empty())
            ZARVEL_THROW(Journal_PublishFailed, publishFailedTemplate, path, lastError());
    }
    // Each step is done once: a repeated publication finds the temporary file gone, or the
    // status file removed already.
    if (statusStep_ == StatusReplaced &&
        target().kind(statusTemporaryPath(statusName_)) == DirectoryAnchor::EntryKind::Regular &&
        !target().renameOverRegularFile(statusTemporaryPath(statusName_), statusName_))
        ZARVEL_THROW(Journal_PublishFailed, publishFailedTemplate, statusPath_, lastError());
    if (statusStep_ == StatusRemoved && target().kind(statusName_) == DirectoryAnchor::EntryKind::Regular &&
        !target().remove(statusName_))
        ZARVEL_THROW(Journal_PublishFailed, publishFailedTemplate, statusPath_, lastError());
}

std::vector<OutputJournal::RecordedSource> OutputJournal::sourcesWhere(bool (*holds)(SourceFileMatch)) const {
    std::vector<RecordedSource> found;
    // The run's sources are looked up in the directory that was found as the run's.
    for (const Source& source : sources_)
        if (holds(sourceFileMatch(*directories_->run(), source.name, source.identity)))
            found.push_back({sourceDirectory_ + source.name, source.identity, source.directoryIdentity, ""});
    return found;
}

std::vector<OutputJournal::RecordedSource> OutputJournal::sourcesToHandle() const {
    return sourcesWhere([](SourceFileMatch match) { return match == SourceFileMatch::Same; });
}

std::vector<std::string> OutputJournal::changedSources() const {
    std::vector<std::string> paths;
    for (const RecordedSource& source :
         sourcesWhere([](SourceFileMatch match) { return match == SourceFileMatch::Other; }))
        paths.push_back(source.path);
    return paths;
}

std::vector<OutputJournal::RecordedSource> OutputJournal::missingSources() const {
    return sourcesWhere([](SourceFileMatch match) { return match != SourceFileMatch::Same; });
}

void OutputJournal::finish() {
    if (!begun_)
        return;
    syncTargetDirectory();
    // The handled source files are gone from their directory before the journal is; a
    // source directory that is gone has nothing to sync.
    if (!sources_.empty() && !directories_->run()->sync())
        ZARVEL_THROW(Journal_SyncFailed, syncFailedTemplate, sourceDirectory_, lastError());
    removeJournal();
}

void OutputJournal::rollBack() {
    file_.reset();
    // No target directory: nothing was written into it.
    if (!begun_ && !DirectoryAnchor(directory_).isOpen())
        return;
    const DirectoryAnchor& directory = target();
    // Latest first, so that a file noted twice ends at the length it had before the run.
    for (auto csv = csvFiles_.rbegin(); csv != csvFiles_.rend(); ++csv) {
        const DirectoryAnchor::EntryStatus entry = directory.status(csv->name);
        const bool present = entry.kind != DirectoryAnchor::EntryKind::None;
        const bool undone =
            csv->created ? !present || directory.remove(csv->name)
                         : entry.size <= csv->length ||
                               (directory.truncate(csv->name, csv->length) && directory.syncEntry(csv->name));
        if (!undone)
            ZARVEL_THROW(Journal_UndoFailed, undoFailedTemplate, joinTargetPath(directory_, csv->name),
                         lastError());
    }
    for (const std::string& name : heldDataLogs())
        if (!directory.remove(name))
            ZARVEL_THROW(Journal_UndoFailed, undoFailedTemplate, joinTargetPath(directory_, name),
                         lastError());
    for (const std::string& status : statusTemporaries_) {
        const std::string temporary = statusTemporaryPath(status);
        if (directory.kind(temporary) != DirectoryAnchor::EntryKind::None && !directory.remove(temporary))
            ZARVEL_THROW(Journal_UndoFailed, undoFailedTemplate, joinTargetPath(directory_, temporary),
                         lastError());
    }
    if (begun_)
        syncTargetDirectory();
    // Also a journal whose first line could not be written.
    removeJournal();
}

void OutputJournal::removeJournal() {
    file_.reset();
    const DirectoryAnchor& directory = target();
    if (directory.kind(name_) != DirectoryAnchor::EntryKind::None && !directory.remove(name_))
        ZARVEL_THROW(Journal_RemoveFailed, removeFailedTemplate, path_, lastError());
}

} // namespace Zarvel
