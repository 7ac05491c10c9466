/*
 * Keeps a list, between runs of a program, of source files whose handling (one that changes the
 * source) is still to be done. The list lives in entries_: load fills it from a text file in the
 * target directory, add, keep and remove change it in memory only, and nothing reaches the disk
 * until save rewrites the file whole. Load comes first, since it empties the list and sets the
 * source directory by which entries are sorted. Entries of the run's own directory carry the run's
 * spelling of the path and can be answered by holds; the others are carried along under absolute
 * paths with the reason they are away.
 */
#include "PendingHandlings.h"

#include "File.h"
#include "FileError.h"
#include "FileTools.h"
#include "RecordLines.h"
#include "SourceFileHandling.h"
#include "TargetDirectory.h"

#include <algorithm>

namespace Zarvel {

using ZarvelPlatform::DirectoryAnchor;

namespace {

// The three % take the path, the line number and the reason, in the order in which refuse passes
// them.
const char* const refusedTemplate =
    "@pending-handling.refused{The list of pending source-file handlings \"%\" is refused at line %: %; it "
    "is left as it is};";
const char* const writeFailedTemplate =
    "@pending-handling.write-failed{Could not write the list of pending source-file handlings \"%\": %};";
const char* const firstLine = "zarvel-pending-handling";
const char* const version = "2";
// Entries without their directory's identity, backslashes written plainly.
const char* const earlierVersion = "1";

// A path or directory as the list names it: from the working directory when relative, so
// that a run started elsewhere finds the same file (and a relative one of an earlier
// version is read from this run's working directory, as it always was).
std::string listPath(const std::string& path) {
    return ZarvelCorelib::FileTools::withWorkingDirectory(path);
}

} // namespace

// Members are initialised in the order of their declaration, so name_ must be declared before
// path_, which is built from it.
PendingHandlings::PendingHandlings(const std::string& directory, const std::string& program)
    : directory_(directory), name_(program + ".pending"), path_(joinTargetPath(directory, name_)) {}

void PendingHandlings::refuse(std::size_t lineNumber, const std::string& reason) const {
    ZARVEL_THROW(Pending_Refused, refusedTemplate, path_, lineNumber, reason);
}

void PendingHandlings::load(const std::string& sourceDirectory) {
    sourceDirectory_ = sourceDirectory;
    // Cleared before the first return, so that a target directory without a list leaves no entries
    // of an earlier load.
    entries_.clear();
    notRegular_.clear();
    const DirectoryAnchor target(directory_);
    if (!target.isOpen())
        return;
    const DirectoryAnchor::EntryKind kind = target.kind(name_);
    if (kind == DirectoryAnchor::EntryKind::None)
        return;
    std::string text;
    if (kind != DirectoryAnchor::EntryKind::Regular)
        refuse(0, "it is not a regular file");
    if (!target.readFile(name_, text))
        refuse(0, "it cannot be read: " + ZarvelPlatform::lastFileErrorText());
    // The list is written whole: one without its first line or with a last line cut off
    // is damaged, and its entries cannot be told.
    if (text.empty() || text.back() != '\n')
        refuse(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
               "the list is not whole (its last line has no end)");
    // Needed only while lines are placed; parseLine relies on it being set.
    directories_ = std::make_unique<SourceDirectories>(sourceDirectory_);
    const bool first = !startsWithRecord(text, {firstLine, version});
    forEachRecordLine(text, first ? RecordForm::BackslashPlain : RecordForm::BackslashEscaped,
                      [this, first](const std::vector<std::string>& fields, std::size_t lineNumber) {
                          parseLine(fields, lineNumber, first);
                      });
    directories_.reset();
}

void PendingHandlings::parseLine(const std::vector<std::string>& fields, std::size_t lineNumber,
                                 bool firstVersion) {
    if (lineNumber == 1) {
        if (fields.size() != 2 || fields[0] != firstLine ||
            fields[1] != (firstVersion ? earlierVersion : version))
            refuse(lineNumber, "it is not a list of pending handlings");
        return;
    }
    // Only a starting value: a line whose handling would not change the source is refused, as
    // there is nothing pending in it.
    SourceFileHandling handling = SourceFileHandling::Leave;
    if (fields.size() != (firstVersion ? 3u : 4u) || !sourceFileHandlingOf(fields[0], handling) ||
        !changesSource(handling))
        refuse(lineNumber, firstVersion ? "the line is not a handling, a path and an identity"
                                        : "the line is not a handling, a path, an identity and the identity "
                                          "of its directory");
    const std::string& path = fields[1];
    const std::string directoryIdentity = firstVersion ? std::string() : fields[3];
    std::string directory;
    std::string name;
    splitSourcePath(path, directory, name);
    if (!DirectoryAnchor::isPlainName(name))
        refuse(lineNumber, "the path \"" + path + "\" does not end in the name of a file");
    const SourceDirectories::Found& found = directories_->place(directory, directoryIdentity);
    // The entry is carried along under its absolute path, so save writes it back for a later run.
    if (found.place != SourceDirectories::Place::Run) {
        entries_.push_back({listPath(path), fields[2], handling, directoryIdentity, false, found.reason});
        return;
    }
    // Named as the run names its source files, so that they are found by their paths.
    Entry entry{sourceDirectory_ + name, fields[2], handling, directories_->runIdentity(), true};
    // A source that is gone stays in the list. One whose name now holds a link or other entry goes
    // to notRegular_ instead, and so is dropped from the file at the next save.
    const DirectoryAnchor::EntryKind kind = directories_->run()->kind(name);
    if (kind != DirectoryAnchor::EntryKind::None && kind != DirectoryAnchor::EntryKind::Regular)
        notRegular_.push_back(std::move(entry));
    else
        entries_.push_back(std::move(entry));
}

// Paths are compared as text, so the caller must spell the path as the run does. A file changed
// since its conversion gives false even though its entry is still listed.
bool PendingHandlings::holds(const std::string& path) const {
    for (const Entry& entry : entries_)
        if (entry.ownDirectory && entry.path == path) {
            std::string directory;
            std::string name;
            splitSourcePath(path, directory, name);
            return sourceFileMatch(DirectoryAnchor(directory), name, entry.identity) == SourceFileMatch::Same;
        }
    return false;
}

void PendingHandlings::add(const std::string& path, const std::string& identity,
                           const std::string& directoryIdentity, SourceFileHandling handling) {
    // Replaces an entry of the same path, so a source converted again is listed once, with its
    // newest identity.
    remove(path);
    // The identity that was converted, not a look at the file now: a file changed since
    // its conversion is not converted output, and its handling must not be done for it.
    entries_.push_back({path, identity, handling, directoryIdentity, true});
}

void PendingHandlings::keep(const std::string& path, const std::string& identity,
                            const std::string& directoryIdentity, SourceFileHandling handling,
                            const std::string& awayReason) {
    // Made absolute before the removal, because entries of other directories are stored in that
    // form and remove compares the exact text.
    const std::string named = listPath(path);
    remove(named);
    entries_.push_back({named, identity, handling, directoryIdentity, false, awayReason});
}

void PendingHandlings::remove(const std::string& path) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&path](const Entry& entry) { return entry.path == path; }),
                   entries_.end());
}

// Reports the last file error, so call it before another file operation can replace that error.
void PendingHandlings::failToWrite(const std::string& file) const {
    ZARVEL_THROW(Pending_WriteFailed, writeFailedTemplate, file, ZarvelPlatform::lastFileErrorText());
}

void PendingHandlings::save() {
    const DirectoryAnchor target(directory_);
    // An empty list is stored as no file at all. The directory is synced so that the removal
    // lasts; otherwise handlings already done could come back after a crash.
    if (entries_.empty()) {
        if (target.isOpen() && target.kind(name_) == DirectoryAnchor::EntryKind::Regular &&
            (!target.remove(name_) || !target.sync()))
            failToWrite(path_);
        return;
    }
    if (!target.isOpen())
        failToWrite(directory_);
    const std::string temporary = name_ + ".tmp";
    // A leftover from an interrupted save is cleared first, because the file is then opened by its
    // path.
    if (target.kind(temporary) != DirectoryAnchor::EntryKind::None && !target.remove(temporary))
        failToWrite(joinTargetPath(directory_, temporary));
    std::string text = recordLine({firstLine, version});
    for (const Entry& entry : entries_)
        text += recordLine({sourceFileHandlingName(entry.handling), listPath(entry.path), entry.identity,
                            entry.directoryIdentity});
    ZarvelCorelib::File file(joinTargetPath(directory_, temporary));
    const bool written = file.openWrite() && file.writeString(text);
    // Records the error of the failed open or write before close can overwrite it.
    if (!written)
        ZarvelPlatform::setLastFileError();
    // Close stands first in the condition so that it also runs after a failed write.
    if (!file.close() || !written)
        failToWrite(joinTargetPath(directory_, temporary));
    // The order matters: the content is synced before the rename and the directory after it, so a
    // crash leaves either the old list or the new one, each whole.
    if (!target.syncEntry(temporary) || !target.renameOverRegularFile(temporary, name_) || !target.sync())
        failToWrite(path_);
}

} // namespace Zarvel
