// The source files of a poll parser's run: converting them, checking beforehand that each
// can be handled as asked, and afterwards leaving, deleting or renaming them.

#include "PollParserApp.h"

#include "ConsoleOutput.h"
#include "FileError.h"
#include "FileLogger.h"
#include "LogFilesLoader.h"
#include "Probe.h"
#include "RunFailure.h"
#include "SourceFileHandling.h"
#include "StringTools.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace Zarvel {

using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;
using ZarvelPlatform::DirectoryAnchor;

namespace {

const char* const notPossibleTemplate =
    "@raw-parser.parse.handling-not-possible{The source file \"%\" cannot be handled (%): %; nothing is "
    "converted};";
const char* const handlingFailedTemplate =
    "@raw-parser.handle.failed{The source file \"%\" could not be handled (%): %; its output is published, "
    "so "
    "it stays on the list of pending handlings \"%\" and is not converted again};";

} // namespace

const Exception* PollParserApp::findLogFailure(const Exception& error) {
    using ZarvelCorelib::FileLogger;
    static const std::string names[] = {FileLogger::Log_FileOpenError().getClassName(),
                                        FileLogger::Log_FileWriteError().getClassName(),
                                        FileLogger::Log_RotateError().getClassName()};
    // A log failure passed on by the logger keeps its class name, not its class.
    if (std::find(std::begin(names), std::end(names), error.getClassName()) != std::end(names))
        return &error;
    for (const Exception& inner : error.getNested())
        if (const Exception* found = findLogFailure(inner))
            return found;
    return nullptr;
}

bool PollParserApp::processSourceFiles() {
    // One list of the paths lives through the conversions; it becomes the list of the
    // converted files when all went through. It is the loader's list, taken over whole:
    // the paths in byte order, each once.
    std::vector<std::string> paths;
    if (!cmdParser_.isSet("srcdir")) {
        // Without it the run has nothing to convert: said where a scheduler sees it.
        const char* const text =
            "@poll-parser.no-source-directory{No source directory given (option --srcdir)};";
        reportRunFailure(appLogger_, text, ParamStream());
        return false;
    }
    // The directory as the run lists it: the one its sources are converted from, also when
    // it is renamed or replaced before they are handled.
    sourceDirectoryIdentity_ =
        directoryIdentity(DirectoryAnchor(withoutTrailingSeparators(sourceDirectory_)));
    {
        LogFilesLoader loader(cmdParser_);
        // A run that writes into its source directory never takes its own output for a source.
        const bool intoSources = writesIntoSourceDirectory();
        const auto ownOutput = [this, intoSources](const std::string& name) {
            return intoSources && isOwnOutput(name);
        };
        if (!loader.loadSourceFiles(sourceFileHandling_ == SourceFileHandling::Rename, ownOutput)) {
            // Logged by the loader; said where a scheduler sees it too.
            if (!loader.failure().empty())
                tellRunFailure(loader.failure());
            return false;
        }
        // Taken over before the loader ends: the loader, with the option values it copied
        // and the names it listed, is gone before the conversions begin, and only the
        // paths live on.
        paths = loader.takeSourceFiles();
    }
    // A file whose output an earlier run published is not converted again: only its
    // handling is pending.
    if (pending_ && !pending_->entries().empty()) {
        std::vector<std::string> fresh;
        for (std::string& path : paths)
            if (!pending_->holds(path))
                fresh.push_back(std::move(path));
        paths = std::move(fresh);
        if (paths.empty()) {
            reportRunFailure(appLogger_,
                             "@poll-parser.parse.all-pending{No source file in \"%\" is converted: each one "
                             "waits for its handling on the list of pending handlings \"%\"};",
                             ParamStream::of(sourceDirectory_, pending_->path()));
            return false;
        }
    }
    checkSourceHandling(paths);
    // The files converted before whose entries name no file at their names (renamed by
    // hand) or lie in another directory: a listed file that the open finds to be one of
    // them is handled as its entry says, not converted again. The entries are few; the
    // identity is the one the open takes anyway.
    std::vector<PendingHandlings::Entry> known = std::move(convertedElsewhere_);
    convertedElsewhere_.clear();
    if (pending_)
        for (const PendingHandlings::Entry& entry : pending_->entries())
            if (!entry.ownDirectory)
                known.push_back(entry);
    const auto findKnown = [&known](const std::string& identity) {
        return std::find_if(known.begin(), known.end(), [&identity](const PendingHandlings::Entry& entry) {
            return sameFileIdentity(entry.identity, identity);
        });
    };
    // The check goes with the list it looks at, on every way out of the loop.
    struct Check {
        IDataConverter& converter;
        ~Check() { converter.setConvertedCheck(nullptr); }
    } check{*converter_};
    if (!known.empty())
        converter_->setConvertedCheck(
            [&known, &findKnown](const std::string& identity) { return findKnown(identity) != known.end(); });
    bool listChanged = false;
    std::vector<ConvertedSource> converted;
    converted.reserve(paths.size());
    for (std::string& path : paths) {
        Probe::clearRegistry();
        // The loader gives the paths normalised; a name from the directory listing is
        // taken as it stands (normalising it again could expand "$NAME/" in it).
        converter_->setSourcePath(path);
        // The converter opens and reads the file itself, through the raw data log, which
        // also checks its signature: nothing else reads the file before the converted
        // output is made.
        try {
            converter_->parse();
        } catch (const IDataConverter::OpenSource_Converted&) {
            // Each entry is one file: a second name of it is a source of its own.
            const auto entry = findKnown(converter_->openedIdentity());
            handleConvertedSource(path, *entry);
            known.erase(entry);
            listChanged = true;
            continue;
        } catch (const Exception& error) {
            // The program's own log failing is a failure of the run, not of this source:
            // said once, and no source is skipped for it (the run ends before anything is
            // published or handled).
            if (const Exception* logFailure = findLogFailure(error))
                throw *logFailure;
            // One file that is no dump of this program's kind must not hold back the data
            // of every other host: it is left as it is, outside the output, and named.
            reportError(ZarvelCorelib::makeError<Parse_SourceNotConverted>(
                ZARVEL_LOGSRC,
                "@poll-parser.parse.source-not-converted{The source file \"%\" cannot be converted: %; it "
                "is left as it is and skipped};",
                path, ZarvelCorelib::errorLineText(error)));
            skippedSources_.push_back(std::move(path));
            continue;
        }
        converted.push_back({std::move(path), converter_->openedIdentity()});
    }
    if (listChanged)
        pending_->save();
    convertedSources_ = std::move(converted);
    return !convertedSources_.empty();
}

bool PollParserApp::writesIntoSourceDirectory() const {
    if (sourceDirectory_.empty())
        return false;
    // The same directory however either is spelt (relative, a link, extra separators).
    const DirectoryAnchor source(sourceDirectory_);
    const DirectoryAnchor target(csvWriter_->targetDir());
    return source.isOpen() && target.isOpen() && source.isSameDirectory(target);
}

bool PollParserApp::isOwnOutput(const std::string& name) const {
    const std::string journal = journalName();
    // The journal, the list of pending handlings and the list's temporary.
    if (name == journal + ".journal" || name == journal + ".pending" || name == journal + ".pending.tmp")
        return true;
    // The program's data logs, held ("-NN.pending") or published ("-NN.data").
    const std::string dataLogStart =
        std::string(StandardLogWriter::dataLogLead) + "-" + getApplicationName() + ".";
    const auto endsWith = [&name](const std::string& ending) {
        return name.size() >= ending.size() &&
               name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    };
    if (name.compare(0, dataLogStart.size(), dataLogStart) == 0 &&
        (endsWith(".data") || endsWith(".pending")))
        return true;
    return isCsvOutputName(name, csvOutputNames());
}

void PollParserApp::checkSourceHandling(const std::vector<std::string>& paths) const {
    const SourceFileHandling handling = sourceFileHandling_;
    if (!changesSource(handling))
        return;
    const std::string handlingName = sourceFileHandlingName(handling);
    const auto refuse = [&handlingName](const std::string& path, const std::string& reason) {
        ZARVEL_THROW(Parse_HandlingNotPossible, notPossibleTemplate, path, handlingName, reason);
    };
    std::map<std::string, std::unique_ptr<DirectoryAnchor>> directories;
    std::set<std::string> names;
    for (const std::string& path : paths)
        names.insert(path);
    // The new names given so far, each with the source it is given to.
    std::map<std::string, std::string> newNames;
    for (const std::string& path : paths) {
        std::string directoryPath;
        std::string name;
        splitSourcePath(path, directoryPath, name);
        auto& directory = directories[directoryPath];
        if (!directory) {
            directory = std::make_unique<DirectoryAnchor>(directoryPath);
            if (!directory->isOpen() || !directory->canChangeEntries())
                refuse(path, "its directory \"" + directoryPath +
                                 "\" cannot be changed: " + ZarvelPlatform::lastFileErrorText());
        }
        if (directory->isLockedAgainstChange(name))
            refuse(path, "the file is marked immutable or append-only");
        // A directory whose entries the run can change can still keep another user's file
        // from it: in a sticky directory (like /tmp) only the file's owner may remove it.
        if (!directory->canRemoveEntry(name))
            refuse(path, "it is another user's file in the sticky directory \"" + directoryPath +
                             "\", which only its owner can remove or rename: " +
                             ZarvelPlatform::lastFileErrorText());
        if (handling != SourceFileHandling::Rename)
            continue;
        const std::string newName = parsedName(name);
        if (newName == name)
            continue;
        const std::string newPath = path.substr(0, path.size() - name.size()) + newName;
        if (newName.size() > directory->nameMax())
            refuse(path, "its new name \"" + newName + "\" is longer than the file system allows (" +
                             ZarvelCorelib::StringTools::toString(
                                 static_cast<unsigned long long>(directory->nameMax())) +
                             " bytes)");
        const DirectoryAnchor::EntryKind taken = directory->kind(newName);
        if (taken != DirectoryAnchor::EntryKind::None && taken != DirectoryAnchor::EntryKind::Regular)
            refuse(path, "its new name \"" + newPath +
                             "\" is taken by a directory, link or other entry, which is "
                             "never replaced");
        if (taken == DirectoryAnchor::EntryKind::Regular && !directory->canRemoveEntry(newName))
            refuse(path, "its new name \"" + newPath +
                             "\" is taken by another user's file in the sticky directory \"" + directoryPath +
                             "\", which only its owner can replace: " + ZarvelPlatform::lastFileErrorText());
        if (names.count(newPath) != 0)
            refuse(path, "its new name \"" + newPath + "\" is the name of another source file of this run");
        const auto given = newNames.emplace(newPath, path);
        if (!given.second)
            refuse(path, "its new name \"" + newPath + "\" is also the new name of \"" + given.first->second +
                             "\"");
    }
}

void PollParserApp::handleConvertedSource(const std::string& path, const PendingHandlings::Entry& entry) {
    appLogger_.info("@poll-parser.source-converted-before{The source file \"%\" is the file \"%\" that an "
                    "earlier run converted: it is handled (%), not converted again};",
                    ParamStream::of(path, entry.path, std::string(sourceFileHandlingName(entry.handling))));
    pending_->remove(entry.path);
    if (!handleParsedSourceFile(path, entry.handling)) {
        pending_->add(path, converter_->openedIdentity(), sourceDirectoryIdentity_, entry.handling);
        handlingFailed_ = true;
    }
}

bool PollParserApp::handleParsedSourceFile(const std::string& path, SourceFileHandling handling) {
    logStep("handleParsedSourceFile: Deciding what to do with source file after successful parsing");
    if (!changesSource(handling)) {
        logStep("handleParsedSourceFile: Leaving unmodified");
        return true;
    }
    std::string directoryPath;
    std::string name;
    splitSourcePath(path, directoryPath, name);
    // The file is reached through its directory, never through a link.
    const DirectoryAnchor directory(directoryPath);
    bool handled = false;
    if (handling == SourceFileHandling::Delete) {
        logStep("handleParsedSourceFile: Deleting");
        handled = directory.remove(name);
    } else {
        logStep("handleParsedSourceFile: Renaming");
        handled = renameSourceFile(directory, path, name);
    }
    if (!handled)
        reportError(ZarvelCorelib::makeError<Parse_HandlingNotPossible>(
            ZARVEL_LOGSRC, handlingFailedTemplate, path, std::string(sourceFileHandlingName(handling)),
            ZarvelPlatform::lastFileErrorText(), pending_ ? pending_->path() : std::string()));
    return handled;
}

bool PollParserApp::renameSourceFile(const DirectoryAnchor& directory, const std::string& path,
                                     const std::string& name) {
    const std::string newName = parsedName(name);
    if (newName == name) {
        // Converted again from an earlier run: it keeps its name.
        logStep("renameSourceFile: Source file \"%\" keeps its name", path);
        return true;
    }
    // A regular file at the new name is a source that an earlier run converted: it is
    // replaced. Anything else there stays, and the rename fails.
    if (!directory.renameOverRegularFile(name, newName))
        return false;
    logStep("renameSourceFile: Source file renamed from \"%\" to \"%\"", path,
            path.substr(0, path.size() - name.size()) + newName);
    return true;
}

void PollParserApp::logStep(const char* text, const std::string& first, const std::string& second) {
    if (!appLogger_.isDebugEnabled())
        return;
    // The step is named after the program: "<Program>::<step>: ...".
    appLogger_.debug("%::" + std::string(text), ParamStream::of(getApplicationName(), first, second));
}

} // namespace Zarvel
