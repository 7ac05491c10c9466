#include "OutputJournal.h"

#include "DataLog.h"
#include "FileSync.h"
#include "FileTools.h"
#include "StatusFileWrite.h"
#include "StringTools.h"

#include <algorithm>
#include <tuple>

namespace Zarvel {

using ZarvelCorelib::DataLog;
using ZarvelCorelib::File;
namespace FileTools = ZarvelCorelib::FileTools;
namespace StringTools = ZarvelCorelib::StringTools;

namespace {

const char* const writeFailedTemplate =
    "@output-journal.write-failed{Could not write the run journal \"%\"};";
const char* const unreadableTemplate =
    "@output-journal.unreadable{The run journal \"%\" cannot be read at line %};";
const char* const syncFailedTemplate =
    "@output-journal.sync-failed{Could not make the output in \"%\" durable};";
const char* const undoFailedTemplate =
    "@output-journal.undo-failed{Could not undo the output \"%\" of an unfinished run};";
const char* const publishFailedTemplate =
    "@output-journal.publish-failed{Could not publish the output \"%\" of a finished run};";
const char* const removeFailedTemplate =
    "@output-journal.remove-failed{Could not remove the run journal \"%\"};";

const char* const firstLine = "zarvel-output-journal";
const char* const version = "1";
const char* const handlingNames[] = {"leave", "delete", "rename"};

// A field with its tab, line ends and backslashes escaped, so that it stays in its place
// on its line.
std::string escapedField(const std::string& text) {
    return StringTools::escapeChars(text, "\t\n\r", "tnr", '\\');
}

std::string unescapedField(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        plain += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return plain;
}

std::string lengthText(std::uint64_t length) {
    return StringTools::toString(static_cast<unsigned long long>(length));
}

bool isNumber(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

bool OutputJournal::DataLogPlace::operator<(const DataLogPlace& other) const {
    return std::tie(directory, lead, application) < std::tie(other.directory, other.lead, other.application);
}

OutputJournal::OutputJournal(const std::string& directory, const std::string& program)
    : directory_(directory) {
    std::string path = directory;
    if (!path.empty())
        FileTools::addTrailingSeparator(path);
    path_ = path + program + ".journal";
}

OutputJournal::~OutputJournal() = default;

void OutputJournal::begin() {
    if (begun_)
        return;
    file_ = std::make_unique<File>(path_);
    if (!file_->openWrite())
        ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_);
    writeLine({firstLine, version});
    sync();
    // The journal's name is on disk before any output that it describes.
    if (!ZarvelPlatform::syncDirectory(directory_))
        ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_);
    begun_ = true;
}

void OutputJournal::writeLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + escapedField(field);
    if (!file_ || !file_->writeString(line + "\n"))
        ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_);
}

void OutputJournal::sync() {
    if (!file_->flush() || !ZarvelPlatform::syncFile(path_))
        ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_);
}

void OutputJournal::noteCsvFile(const std::string& csvPath) {
    if (notedCsvPaths_.count(csvPath) != 0)
        return;
    begin();
    const bool created = !FileTools::fileExists(csvPath);
    const std::uint64_t length = created ? 0 : FileTools::fileSize(csvPath);
    writeLine({"csv", csvPath, created ? "new" : lengthText(length)});
    sync();
    csvFiles_.push_back({csvPath, created, length});
    notedCsvPaths_.insert(csvPath);
}

void OutputJournal::noteDataLogs(const std::string& directory, const std::string& lead,
                                 const std::string& application) {
    const DataLogPlace place{directory, lead, application};
    if (dataLogPlaces_.count(place) != 0)
        return;
    begin();
    writeLine({"datalogs", directory, lead, application});
    sync();
    dataLogPlaces_.insert(place);
}

void OutputJournal::noteStatusTemporary(const std::string& statusPath) {
    if (statusTemporaries_.count(statusPath) != 0)
        return;
    begin();
    writeLine({"status-temporary", statusPath});
    // Not synced: a temporary status file that outlives its journal is harmless, the next
    // write of the status file replaces it first.
    if (!file_->flush())
        ZARVEL_THROW(Journal_WriteFailed, writeFailedTemplate, path_);
    statusTemporaries_.insert(statusPath);
}

void OutputJournal::setStatusStep(const std::string& statusPath, StatusStep step) {
    statusPath_ = statusPath;
    statusStep_ = step;
}

void OutputJournal::syncFileSystems() {
    std::set<std::string> directories{directory_};
    for (const DataLogPlace& place : dataLogPlaces_)
        directories.insert(place.directory);
    for (const std::string& directory : directories)
        if (!ZarvelPlatform::syncFileSystem(directory))
            ZARVEL_THROW(Journal_SyncFailed, syncFailedTemplate, directory);
}

void OutputJournal::commit(const std::vector<std::string>& sources, int handling) {
    handling_ = handling >= 0 && handling <= 2 ? handling : 0;
    if (handling_ != 0)
        for (const std::string& path : sources)
            sources_.push_back({path, identityOf(path)});
    const bool output = begun_;
    const bool steps = statusStep_ != StatusKept || !sources_.empty();
    // A run that wrote nothing has nothing on disk to publish; where the directory does
    // not even exist, its source files are handled without a journal (converting them
    // again would make no output either).
    if (!output && (!steps || !FileTools::isDirectory(directory_.empty() ? "." : directory_))) {
        committed_ = true;
        return;
    }
    begin();
    if (output)
        syncFileSystems();
    writeLine({"handling", handlingNames[handling_]});
    for (const Source& source : sources_)
        writeLine({"source", source.path, source.identity});
    if (statusStep_ != StatusKept)
        writeLine({"status", statusPath_, statusStep_ == StatusRemoved ? "remove" : "replace"});
    writeLine({"commit"});
    sync();
    committed_ = true;
}

bool OutputJournal::load() {
    if (!FileTools::fileExists(path_))
        return false;
    std::string text;
    if (!FileTools::readFile(path_, text))
        ZARVEL_THROW(Journal_Unreadable, unreadableTemplate, path_, 1);
    begun_ = true;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    // A last line without its line end was cut off when the run ended: it does not count.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::vector<std::string> fields;
        StringTools::split(text.substr(start, end - start), fields, '\t');
        for (std::string& field : fields)
            field = unescapedField(field);
        parseLine(fields, ++lineNumber);
        start = end + 1;
    }
    return true;
}

void OutputJournal::parseLine(const std::vector<std::string>& fields, std::size_t lineNumber) {
    const std::string keyword = fields.empty() ? std::string() : fields[0];
    const std::size_t count = fields.size();
    bool known = !committed_;
    if (lineNumber == 1) {
        known = count == 2 && keyword == firstLine && fields[1] == version;
    } else if (keyword == "csv" && count == 3 && (fields[2] == "new" || isNumber(fields[2]))) {
        csvFiles_.push_back({fields[1], fields[2] == "new", StringTools::toUInt64(fields[2])});
    } else if (keyword == "datalogs" && count == 4) {
        dataLogPlaces_.insert({fields[1], fields[2], fields[3]});
    } else if (keyword == "status-temporary" && count == 2) {
        statusTemporaries_.insert(fields[1]);
    } else if (keyword == "handling" && count == 2) {
        const auto* name = std::find(std::begin(handlingNames), std::end(handlingNames), fields[1]);
        known = known && name != std::end(handlingNames);
        handling_ = static_cast<int>(name - std::begin(handlingNames));
    } else if (keyword == "source" && count == 3) {
        sources_.push_back({fields[1], fields[2]});
    } else if (keyword == "status" && count == 3 && (fields[2] == "remove" || fields[2] == "replace")) {
        setStatusStep(fields[1], fields[2] == "remove" ? StatusRemoved : StatusReplaced);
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
    std::vector<std::string> paths;
    for (const DataLogPlace& place : dataLogPlaces_) {
        const std::vector<std::string> held =
            DataLog::listHeldFiles(place.directory, place.lead, place.application);
        paths.insert(paths.end(), held.begin(), held.end());
    }
    return paths;
}

void OutputJournal::publish() {
    for (const std::string& path : heldDataLogs())
        if (DataLog::publishHeldFile(path).empty())
            ZARVEL_THROW(Journal_PublishFailed, publishFailedTemplate, path);
    // Each step is done once: a repeated publication finds the temporary file gone, or the
    // status file removed already.
    if (statusStep_ == StatusReplaced && FileTools::fileExists(statusTemporaryPath(statusPath_)) &&
        !placeStatusFile(statusPath_))
        ZARVEL_THROW(Journal_PublishFailed, publishFailedTemplate, statusPath_);
    if (statusStep_ == StatusRemoved && FileTools::fileExists(statusPath_) &&
        !FileTools::deleteFile(statusPath_, false))
        ZARVEL_THROW(Journal_PublishFailed, publishFailedTemplate, statusPath_);
}

std::string OutputJournal::identityOf(const std::string& path) {
    if (!FileTools::fileExists(path))
        return std::string();
    return lengthText(FileTools::fileSize(path)) + ":" + lengthText(FileTools::getLastWriteTime(path));
}

std::vector<std::string> OutputJournal::sourcesToHandle() const {
    std::vector<std::string> paths;
    for (const Source& source : sources_)
        if (!source.identity.empty() && identityOf(source.path) == source.identity)
            paths.push_back(source.path);
    return paths;
}

void OutputJournal::finish() {
    if (begun_) {
        syncFileSystems();
        // The handled source files are gone from their directories before the journal is.
        std::set<std::string> sourceDirectories;
        for (const Source& source : sources_)
            sourceDirectories.insert(FileTools::getParentDirectory(source.path));
        for (const std::string& directory : sourceDirectories)
            if (!ZarvelPlatform::syncDirectory(directory))
                ZARVEL_THROW(Journal_SyncFailed, syncFailedTemplate, directory);
        removeJournal();
    }
}

void OutputJournal::rollBack() {
    file_.reset();
    // Latest first, so that a file noted twice ends at the length it had before the run.
    for (auto csv = csvFiles_.rbegin(); csv != csvFiles_.rend(); ++csv) {
        const bool undone = csv->created
                                ? !FileTools::fileExists(csv->path) || FileTools::deleteFile(csv->path, false)
                                : FileTools::fileSize(csv->path) <= csv->length ||
                                      FileTools::truncateFile(csv->path, csv->length);
        if (!undone)
            ZARVEL_THROW(Journal_UndoFailed, undoFailedTemplate, csv->path);
    }
    for (const std::string& path : heldDataLogs())
        if (!FileTools::deleteFile(path, false))
            ZARVEL_THROW(Journal_UndoFailed, undoFailedTemplate, path);
    for (const std::string& statusPath : statusTemporaries_) {
        const std::string temporary = statusTemporaryPath(statusPath);
        if (FileTools::fileExists(temporary) && !FileTools::deleteFile(temporary, false))
            ZARVEL_THROW(Journal_UndoFailed, undoFailedTemplate, temporary);
    }
    if (begun_)
        syncFileSystems();
    // Also a journal whose first line could not be written.
    removeJournal();
}

void OutputJournal::removeJournal() {
    file_.reset();
    if (FileTools::fileExists(path_) && !FileTools::deleteFile(path_, false))
        ZARVEL_THROW(Journal_RemoveFailed, removeFailedTemplate, path_);
}

} // namespace Zarvel
