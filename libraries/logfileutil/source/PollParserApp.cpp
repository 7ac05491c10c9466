#include "PollParserApp.h"

#include "ConsoleOutput.h"
#include "DirectoryAnchor.h"
#include "FileError.h"
#include "LogFilesLoader.h"
#include "RunFailure.h"
#include "Signals.h"
#include "SignatureKeys.h"
#include "StringTools.h"

#include <algorithm>

namespace Zarvel {

using ZarvelCorelib::Exception;

PollParserApp::PollParserApp(const std::string& title, const std::string& applicationName,
                             SettingsPolicy policy)
    : AppFrame(title, applicationName, "1", true, "Zarvel, Inc."),
      sourceFileHandling_(SourceFileHandling::Leave), settingsPolicy_(policy) {
    // A write beyond the file-size limit must fail and be reported, not end the process
    // part-way through its output without a word.
    ZarvelPlatform::ignoreFileSizeSignal();
}

PollParserApp::~PollParserApp() {
    try {
        finalise();
    } catch (...) {
    }
}

bool PollParserApp::initialise() {
    appLogger_.setModule("main");
    appLogger_.info("Constructing application");
    LogFilesLoader::declareOptions(cmdParser_);
    StandardLogWriter::declareOptions(cmdParser_);
    return true;
}

bool PollParserApp::finalise() {
    appLogger_.info("Ending run");
    return true;
}

int PollParserApp::run() {
    // The per-run objects are released on every way out of the run.
    struct Release {
        PollParserApp& application;
        ~Release() { application.releaseRunObjects(); }
    } release{*this};

    if (!takeSingleInstanceLock() || !getConfiguration() || !parse())
        return failureExitCode;
    beginOutput();
    // A failed output is undone on the way out (releaseRunObjects).
    if (!produceOutput() || !writeHeldDataLogs())
        return failureExitCode;
    // A CSV file still open is closed first: the commit covers only output that is whole.
    csvWriter_->closeCSV();
    journal_->commit(sourceDirectory_, sourceDirectoryIdentity_, convertedSources_, sourceFileHandling_);
    // All output made from the source files is committed: only now is it published and
    // are the source files handled.
    const std::vector<std::string> failed = completeOutput(*journal_);
    // Sources whose directory was renamed or replaced while they were converted wait on the
    // list of pending handlings for a run that sees it: not handled as asked.
    if (!journal_->keptSources().empty()) {
        handlingFailed_ = true;
        reportAwayDirectories();
    }
    if (!failed.empty()) {
        const std::string names = ZarvelCorelib::StringTools::join(failed, ',');
        if (sourceFileHandling_ == SourceFileHandling::Delete)
            ZARVEL_THROW(Parse_FailedToDeleteSource,
                         "@raw-parser.parse.failed-to-delete-source{Failed to delete the following source "
                         "file(s): %};",
                         names);
        ZARVEL_THROW(
            Parse_FailedToRenameSource,
            "@raw-parser.parse.failed-to-rename-source{Failed to rename the following source file(s): %};",
            names);
    }
    return handlingFailed_ || !skippedSources_.empty() ? failureExitCode : 0;
}

bool PollParserApp::getConfiguration() {
    csvWriter_.reset(new CSVWriter(getApplicationName(), cmdParser_));
    logWriter_.reset(new StandardLogWriter(getApplicationName(), cmdParser_));
    converter_ = createConverter();
    appLogger_.info("Running application");

    csvWriter_->getTargetDir(getApplicationName());
    // A target directory given on the command line is made one level deep, for CSV files
    // and data logs alike: one whose parent is missing (a mistyped path) ends the run before
    // anything is converted, rather than a data log making the whole path.
    if (cmdParser_.isSet("trgdir") && !ZarvelPlatform::DirectoryAnchor(csvWriter_->targetDir()).isOpen()) {
        reportRunFailure(
            appLogger_,
            "@poll-parser.target-directory-missing{The target directory \"%\" cannot be used: %; "
            "it is made only when its parent directory exists};",
            ZarvelCorelib::ParamStream::of(csvWriter_->targetDir(), ZarvelPlatform::lastFileErrorText()));
        return false;
    }
    // The keys that every source's signature is checked with, read once before any source
    // is touched: without them the run converts nothing, rather than blaming every source.
    if (!readSignatureKeys())
        return false;
    // Before anything is converted, and before a program's own steps read a status file.
    recoverUnfinishedRun();
    try {
        format_ = logWriter_->getFormat();
        sourceFileHandling_ = logWriter_->getSourceFileHandling();
    } catch (const Exception& error) {
        appLogger_.error(error);
        // Optional settings: CSV output, and the source files are left as they are.
        if (settingsPolicy_ == SettingsRequired) {
            // A required option that is missing ends the run: said where a scheduler sees it.
            tellRunFailure(ZarvelCorelib::errorLineText(error));
            return false;
        }
    }
    return true;
}

bool PollParserApp::writeHeldDataLogs() {
    try {
        logWriter_->writeHeldDataLogs();
    } catch (const Exception& error) {
        // As a data log that could not be written during the output: the run fails.
        reportRunFailure(appLogger_, error);
        return false;
    }
    return true;
}

bool PollParserApp::readSignatureKeys() {
    try {
        ZarvelCorelib::Crypto::SignatureKeys::current();
    } catch (const Exception& error) {
        reportRunFailure(appLogger_, error);
        return false;
    }
    return true;
}

bool PollParserApp::parse() {
    return processSourceFiles();
}

const std::vector<Node>& PollParserApp::sortedFileNodes() {
    fileNodes_ = converter_->getRootNode().children("");
    // Whatever a converter added of a file before it failed stays out of the output.
    if (!skippedSources_.empty())
        fileNodes_.erase(std::remove_if(fileNodes_.begin(), fileNodes_.end(),
                                        [this](const Node& file) {
                                            return std::binary_search(skippedSources_.begin(),
                                                                      skippedSources_.end(), file.getName());
                                        }),
                         fileNodes_.end());
    IDataConverter::sortFileNodes(fileNodes_);
    return fileNodes_;
}

void PollParserApp::logFixed(int level, const char* text) {
    if (!appLogger_.isEnabled(level))
        return;
    if (level == ZarvelCorelib::LogLevelInfo)
        appLogger_.info(text);
    else
        appLogger_.debug(text);
}

void PollParserApp::releaseRunObjects() {
    // Handles into the trees must not outlive the converter, which frees them.
    fileNodes_.clear();
    converter_.reset();
    // The writers close their files first, so that nothing buffered reaches a file after
    // the undo.
    logWriter_.reset();
    csvWriter_.reset();
    if (journal_ && !journal_->isCommitted()) {
        try {
            journal_->rollBack();
        } catch (const Exception& error) {
            // The journal stays: the next run undoes the output. Released on the way out of
            // a failed run too: a log that fails as well must not end the process here.
            try {
                appLogger_.error(error);
            } catch (...) {
            }
        } catch (...) {
        }
    }
    journal_.reset();
}

} // namespace Zarvel
