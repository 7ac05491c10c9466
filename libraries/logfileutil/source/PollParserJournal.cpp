// The all-or-nothing output of a poll parser's run: the single-instance lock, the journal
// that the writers use, its completion, and the completion or undoing of an earlier run's
// journal.

#include "PollParserApp.h"

#include "ConsoleOutput.h"
#include "StringTools.h"

namespace Zarvel {

using ZarvelCorelib::Exception;
using ZarvelCorelib::ParamStream;

bool PollParserApp::takeSingleInstanceLock() {
    // Two runs over one target directory would undo or complete each other's journal.
    try {
        checkSingleInstance();
    } catch (const AlreadyRunning& error) {
        ZarvelCorelib::printErrorLine(error.getMessage(false));
        appLogger_.fatal(error);
        return false;
    }
    return true;
}

std::string PollParserApp::journalName() {
    return ZarvelCorelib::StringTools::toLowerCopy(getFileBaseName());
}

void PollParserApp::recoverUnfinishedRun() {
    OutputJournal journal(csvWriter_->targetDir(), journalName());
    if (!journal.load())
        return;
    if (!journal.isCommitted()) {
        appLogger_.warning(
            "@poll-parser.recover.undo{Undoing the output of an unfinished run (journal \"%\")};",
            ParamStream::of(journal.path()));
        journal.rollBack();
        return;
    }
    appLogger_.warning(
        "@poll-parser.recover.complete{Completing the output of an unfinished run (journal \"%\")};",
        ParamStream::of(journal.path()));
    completeOutput(journal);
}

void PollParserApp::beginOutput() {
    journal_ = std::make_unique<OutputJournal>(csvWriter_->targetDir(), journalName());
    csvWriter_->setJournal(journal_.get());
    logWriter_->setJournal(journal_.get());
}

void PollParserApp::completeOutput(OutputJournal& journal) {
    journal.publish();
    try {
        handleParsedSourceFiles(journal.sourcesToHandle(), journal.sourceHandling());
    } catch (const Exception&) {
        // The output is published: the journal ends all the same, and the failure to
        // handle a source file is reported.
        journal.finish();
        throw;
    }
    journal.finish();
}

} // namespace Zarvel
