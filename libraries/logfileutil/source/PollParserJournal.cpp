// The all-or-nothing output of a poll parser's run: the single-instance lock, the journal
// that the writers use, its completion, the completion or undoing of an earlier run's
// journal, and the source files whose handling is pending.

#include "PollParserApp.h"

#include "ConsoleOutput.h"
#include "LogFilesLoader.h"
#include "RunFailure.h"
#include "SourceFileHandling.h"
#include "StringTools.h"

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
    for (const PendingHandlings::Entry& entry : pending_->dropped())
        reportDroppedSource(entry.path);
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
}

void PollParserApp::reportDroppedSource(const std::string& path) {
    appLogger_.warning("@poll-parser.recover.directory-gone{The converted source file \"%\" is no longer "
                       "handled: its directory exists no more (neither as the run's source directory nor "
                       "at its recorded name)};",
                       ParamStream::of(path));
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
    if (pending_->entries().empty() && pending_->dropped().empty() && pending_->notRegular().empty())
        return;
    std::vector<PendingHandlings::Entry> still;
    for (const PendingHandlings::Entry& entry : pending_->entries()) {
        // Another source directory's files wait for a run over it.
        if (!entry.ownDirectory) {
            still.push_back(entry);
            continue;
        }
        // A file handled meanwhile, or changed since, leaves the list.
        if (!pending_->holds(entry.path))
            continue;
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
    for (const std::string& path : journal.droppedSources())
        reportDroppedSource(path);
    for (const std::string& path : journal.notRegularSources())
        reportNotRegularSource(path, journal.sourceHandling());
    for (const std::string& path : journal.unreachableSources())
        reportError(ZarvelCorelib::makeError<Parse_HandlingNotPossible>(
            ZARVEL_LOGSRC,
            "@poll-parser.recover.source-unreachable{The source file \"%\" of a finished run cannot be "
            "handled "
            "(%): its directory cannot be opened};",
            path, std::string(sourceFileHandlingName(journal.sourceHandling()))));
    const std::vector<std::string> failed =
        handleParsedSourceFiles(journal.sourcesToHandle(), journal.sourceHandling());
    // The output is published: a source file that could not be handled counts as
    // converted, on the list of pending handlings, before the journal goes; so does one of
    // another source directory, whose handling waits for a run over that directory.
    if (!failed.empty() || !journal.keptSources().empty()) {
        for (const std::string& path : failed)
            pending_->add(path, journal.sourceHandling());
        for (const OutputJournal::KeptSource& kept : journal.keptSources())
            pending_->keep(kept.path, kept.identity, kept.directoryIdentity, journal.sourceHandling());
        pending_->save();
    }
    journal.finish();
    return failed;
}

} // namespace Zarvel
