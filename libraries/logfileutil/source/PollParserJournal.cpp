// The all-or-nothing output of a poll parser's run: the single-instance lock, the journal
// that the writers use, its completion, the completion or undoing of an earlier run's
// journal, and the source files whose handling is pending.

#include "PollParserApp.h"

#include "ConsoleOutput.h"
#include "LogFilesLoader.h"
#include "RunFailure.h"
#include "SourceFileHandling.h"
#include "StringTools.h"

#include <map>
#include <utility>

namespace Zarvel {

using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;

bool PollParserApp::takeSingleInstanceLock() {
    // Two runs over one target directory would undo or complete each other's journal.
    try {
        checkSingleInstance();
    } catch (const AlreadyRunning& error) {
        tellStartFailure(error);
        appLogger_.fatal(error);
        return false;
    } catch (const SingleInstance_LockNotMade& error) {
        tellStartFailure(error);
        appLogger_.fatal(error);
        return false;
    }
    return true;
}

std::string PollParserApp::journalName() {
    return ZarvelCorelib::StringTools::toLowerCopy(getFileBaseName());
}

void PollParserApp::reportError(const Exception& error) {
    reportRunFailure(appLogger_, error);
}

void PollParserApp::recoverUnfinishedRun() {
    if (!LogFilesLoader::sourceDirectory(cmdParser_, sourceDirectory_))
        sourceDirectory_.clear();
    // Both records are read, and refused when they name anything that is no file of a
    // directory or a link, before either is acted on; what belongs to another source
    // directory is kept for a run over it.
    OutputJournal journal(csvWriter_->targetDir(), journalName(), csvOutputNames());
    pending_ = std::make_unique<PendingHandlings>(csvWriter_->targetDir(), journalName());
    const bool found = journal.load(sourceDirectory_);
    pending_->load(sourceDirectory_);
    for (const PendingHandlings::Entry& entry : pending_->notRegular())
        reportNotRegularSource(entry.path, entry.handling);
    if (found && !journal.isCommitted()) {
        appLogger_.warning(
            "@poll-parser.recover.undo{Undoing the output of an unfinished run (journal \"%\")};",
            ParamStream::of(journal.path()));
        journal.rollBack();
    } else if (found) {
        appLogger_.warning(
            "@poll-parser.recover.complete{Completing the output of an unfinished run (journal \"%\")};",
            ParamStream::of(journal.path()));
        if (!completeOutput(journal).empty())
            handlingFailed_ = true;
    }
    retryPendingHandlings();
    reportAwayDirectories();
}

void PollParserApp::reportAwayDirectories() {
    // Each directory with the number of its entries and the reason, in name order.
    std::map<std::string, std::pair<std::size_t, std::string>> away;
    for (const PendingHandlings::Entry& entry : pending_->entries()) {
        if (entry.awayReason.empty())
            continue;
        std::string directory;
        std::string name;
        splitSourcePath(entry.path, directory, name);
        auto& found = away[directory];
        ++found.first;
        found.second = entry.awayReason;
    }
    const char* const text =
        "@poll-parser.recover.directory-away{The source directory \"%\" cannot be seen (%): % converted "
        "source file(s) of it wait on the list of pending handlings \"%\"; they are not converted again, "
        "and a run that sees the directory handles them};";
    for (const auto& directory : away) {
        if (!reportedAway_.insert(directory.first).second)
            continue;
        reportRunWarning(appLogger_, text,
                         ParamStream::of(directory.first, directory.second.second,
                                         ZarvelCorelib::StringTools::toString(
                                             static_cast<unsigned long long>(directory.second.first)),
                                         pending_->path()));
    }
}

void PollParserApp::reportNotRegularSource(const std::string& path, SourceFileHandling handling) {
    reportError(ZarvelCorelib::makeError<Parse_HandlingNotPossible>(
        ZARVEL_LOGSRC,
        "@poll-parser.recover.source-not-regular{The converted source file \"%\" is not handled (%): a link "
        "or another entry than a regular file is at its name now; it is left as it is};",
        path, std::string(sourceFileHandlingName(handling))));
    handlingFailed_ = true;
}

void PollParserApp::retryPendingHandlings() {
    // Also a list without entries (emptied by hand) is removed.
    std::vector<PendingHandlings::Entry> still;
    for (const PendingHandlings::Entry& entry : pending_->entries()) {
        // Another source directory's files wait for a run over it.
        if (!entry.ownDirectory) {
            still.push_back(entry);
            continue;
        }
        // A file handled meanwhile, or changed since, leaves the list; one renamed by hand
        // is still known by its identity when the run lists it.
        if (!pending_->holds(entry.path)) {
            convertedElsewhere_.push_back(entry);
            continue;
        }
        appLogger_.info("@poll-parser.pending.retry{Handling the converted source file \"%\" again (%)};",
                        ParamStream::of(entry.path, std::string(sourceFileHandlingName(entry.handling))));
        if (!handleParsedSourceFile(entry.path, entry.handling)) {
            still.push_back(entry);
            handlingFailed_ = true;
        }
    }
    pending_->replace(std::move(still));
    pending_->save();
}

void PollParserApp::beginOutput() {
    journal_ = std::make_unique<OutputJournal>(csvWriter_->targetDir(), journalName(), csvOutputNames());
    csvWriter_->setJournal(journal_.get());
    logWriter_->setJournal(journal_.get());
}

void PollParserApp::reportChangedSources(const OutputJournal& journal) {
    for (const std::string& path : journal.changedSources())
        appLogger_.warning(
            "@poll-parser.handle.source-changed{The source file \"%\" is no longer the file "
            "that was converted (it was replaced or written to since): it is not handled (%) "
            "and is left for the next run};",
            ParamStream::of(path, std::string(sourceFileHandlingName(journal.sourceHandling()))));
}

std::vector<std::string> PollParserApp::completeOutput(OutputJournal& journal) {
    journal.publish();
    reportChangedSources(journal);
    for (const std::string& path : journal.notRegularSources())
        reportNotRegularSource(path, journal.sourceHandling());
    const SourceFileHandling handling = journal.sourceHandling();
    // The output is published: a source file that could not be handled counts as
    // converted, on the list of pending handlings with the identity that was converted,
    // before the journal goes; so does one of another source directory, or of one that
    // cannot be seen, whose handling waits for a run that sees that directory.
    std::vector<std::string> failed;
    for (const OutputJournal::RecordedSource& source : journal.sourcesToHandle())
        if (!handleParsedSourceFile(source.path, handling)) {
            failed.push_back(source.path);
            pending_->add(source.path, source.identity, source.directoryIdentity, handling);
        }
    for (const OutputJournal::RecordedSource& kept : journal.keptSources())
        pending_->keep(kept.path, kept.identity, kept.directoryIdentity, handling, kept.awayReason);
    if (!failed.empty() || !journal.keptSources().empty())
        pending_->save();
    // A source not at its name as it was converted may be listed under another name.
    for (const OutputJournal::RecordedSource& missing : journal.missingSources())
        convertedElsewhere_.push_back(
            {missing.path, missing.identity, handling, missing.directoryIdentity, true});
    journal.finish();
    return failed;
}

} // namespace Zarvel
