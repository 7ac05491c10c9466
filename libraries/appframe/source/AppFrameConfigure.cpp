// The start-up of a framework program: start-up log, configuration file and configured
// log, each step guarded.

#include "AppFrame.h"

#include "ConfFile.h"
#include "ConsoleOutput.h"
#include "FileError.h"
#include "FileTools.h"
#include "LogLevels.h"
#include "ProcessLock.h"
#include "StringTools.h"

#include <memory>

namespace ZarvelCorelib {
namespace {

const char* const startupLogDirSetting = "Resources\\StartupLogDir";
const char* const configurationDirSetting = "Resources\\ConfigurationDir";

// The single-instance lock stays held until the process ends, after the frame is gone.
std::unique_ptr<ProcessLock>& heldProcessLock() {
    static std::unique_ptr<ProcessLock> lock;
    return lock;
}

// Passes an error on as Exception with the source record of the passing site.
[[noreturn]] void passOn(const Exception& error, const std::string& source) {
    Exception passed(error);
    passed.addSource(source);
    throw passed;
}

// A fatal entry of an error that stops the start-up, which standard error has said already:
// a log that fails as well adds nothing for the reader.
void logStartFailure(Logger& logger, const Exception& error) {
    try {
        logger.fatal(error);
    } catch (const Exception&) {
    }
}

// What the configuration file held that was passed over, a line on standard error each:
// the log that could say it is not configured yet, and a setting not applied must not go
// unseen.
void tellPassedOver(const std::string& application, const ConfFile& confFile) {
    for (const std::string& text : confFile.getPassedOver())
        printErrorLine(application + ": " + text);
}

// The level names, for the message about a name that is none of them.
std::string levelNameList() {
    std::string names;
    for (int level = LogLevelNone; level <= LogLevelFlood; ++level)
        names += (level == LogLevelNone ? "" : ", ") + logLevelName(level);
    return names;
}

} // namespace

bool AppFrame::configure() {
    ConfFile confFile;
    ZarvelPlatform::clearLastFileError();
    try {
        beforeConfigure();
        configureStartupLogger();
        appLogger_.verbose("Configuring");
    } catch (const FileLogger::Log_FileOpenError& error) {
        // The log cannot say it: standard error does. The message holds its reason.
        printErrorLine(getApplicationName() + ": cannot start: " + errorLineText(error));
        return false;
    } catch (const Exception& error) {
        tellStartFailure(error);
        logStartFailure(logger_, error);
        return false;
    }
    // Each step's failure is said with the reason of its own file steps only.
    ZarvelPlatform::clearLastFileError();
    try {
        const std::string name = getConfigurationFileName();
        confFile.load(name, false);
        configurationFile_ = name;
        tellPassedOver(getApplicationName(), confFile);
    } catch (const Configuration_ConfigurationFileNotFound& error) {
        // A file named on the command line was meant to be read; the default one may be absent.
        if (cmdParser_.isSet('c'))
            printErrorLine(getApplicationName() + ": " + errorLineText(error) +
                           " (option -c); the run goes on without it");
        logger_.verbose(error);
    } catch (const Exception& error) {
        tellPassedOver(getApplicationName(), confFile);
        tellStartFailure(error);
        logStartFailure(logger_, error);
        return false;
    }
    ZarvelPlatform::clearLastFileError();
    try {
        configureFileLogger();
        if (singleInstance_)
            checkSingleInstance();
        afterConfigure();
        appLogger_.verbose("AppFrame::configure: Command line:\n\t%", ParamStream::of(commandLineText()));
        configured();
    } catch (const AlreadyRunning& error) {
        tellStartFailure(error);
        logStartFailure(logger_, error);
        return false;
    } catch (const SingleInstance_LockNotMade& error) {
        tellStartFailure(error);
        logStartFailure(logger_, error);
        return false;
    } catch (const FileLogger::Log_FileOpenError& error) {
        printErrorLine(getApplicationName() + ": cannot start: " + errorLineText(error));
        return false;
    } catch (const Exception& error) {
        logger_.verbose(error);
    }
    return true;
}

void AppFrame::configureStartupLogger() {
    makeFileBaseNameSafe();
    try {
        std::string directory = confAgent_.getLocalString(startupLogDirSetting, false);
        StringTools::trim(directory, true);
        fileLogger_.enable(withLogSubdirectory(directory), logBaseName());
    } catch (const FileLogger::Log_FileOpenError&) {
        throw;
    } catch (const Exception& error) {
        passOn(error, ZARVEL_LOGSRC);
    }
}

std::string AppFrame::getConfigurationFileName() {
    appLogger_.trace("AppFrame::getConfigurationFileName");
    std::string name;
    if (!cmdParser_.getValue('c', name)) {
        try {
            name = confAgent_.getLocalString(configurationDirSetting, false);
        } catch (const Exception& error) {
            throw Configuration_NoConfigurationDir(ZARVEL_LOGSRC, error);
        }
        // The setting may be written with backslashes; the directory is joined with slashes.
        FileTools::addTrailingSeparator(FileTools::toSlashes(name));
        name += StringTools::toLowerCopy(getFileBaseName()) + ".zconf";
    }
    if (!FileTools::fileExists(name))
        ZARVEL_THROW(Configuration_ConfigurationFileNotFound,
                     "@app-frame.configure.file-not-found{Configuration file \"%\" was not found};", name);
    return name;
}

int AppFrame::getLogLevel() {
    appLogger_.trace("AppFrame::getLogLevel");
    std::string name;
    std::string origin = "option --debug";
    if (!cmdParser_.getValue("debug", name)) {
        name = confAgent_.queryString("log.level");
        origin = "configuration key \"log.level\" in \"" + configurationFile_ + "\"";
    }
    const int level = logLevelFromName(name);
    // Level 0 switches every log entry off, errors included: a misspelt name must not do
    // that unseen.
    if (level == LogLevelNone && StringTools::toLowerCopy(name) != logLevelName(LogLevelNone))
        printErrorLine(getApplicationName() + ": \"" + name + "\" (" + origin + ") is not a log level (" +
                       levelNameList() + "); logging is off");
    return level;
}

std::string AppFrame::startupLogDirectory() {
    std::string directory;
    try {
        directory = confAgent_.getLocalString(startupLogDirSetting, false);
    } catch (const Exception& error) {
        passOn(error, ZARVEL_LOGSRC);
    }
    StringTools::trim(directory, true);
    FileTools::stripTrailingSeparators(directory);
    return directory;
}

void AppFrame::configureFileLogger() {
    appLogger_.verbose("AppFrame::configureFileLogger");
    std::string directory;
    bool configured = true;
    try {
        directory = confAgent_.queryDir("directories.log");
    } catch (const Exception& error) {
        logger_.verbose(error);
        directory = startupLogDirectory();
        configured = false;
    }
    directory = withLogSubdirectory(directory);
    const int level = getLogLevel();
    fileLogger_.disable();
    fileLogger_.setLevel(level);
    if (level <= LogLevelFlood)
        setMaxLogLevel(level);
    try {
        if (configured)
            enableConfiguredLog(directory);
        else
            fileLogger_.enable(directory, logBaseName());
    } catch (const FileLogger::Log_FileOpenError&) {
        throw;
    } catch (const Exception& error) {
        passOn(error, ZARVEL_LOGSRC);
    }
}

void AppFrame::enableConfiguredLog(const std::string& directory) {
    ZarvelPlatform::clearLastFileError();
    try {
        fileLogger_.enable(directory, logBaseName());
        return;
    } catch (const FileLogger::Enable_InvalidDir&) {
    }
    // Without a log the run would go on with its errors written nowhere: it keeps the
    // start-up log directory, as without the key, and says so.
    std::string reason = ZarvelPlatform::lastFileErrorText();
    if (reason.empty())
        reason = "it cannot be made";
    const std::string fallback = withLogSubdirectory(startupLogDirectory());
    const std::string text = "The log directory \"" + directory +
                             "\" (configuration key \"directories.log\" in \"" + configurationFile_ +
                             "\") cannot be made: " + reason +
                             "; the log stays in the start-up log directory \"" + fallback + "\"";
    printErrorLine(getApplicationName() + ": " + text);
    fileLogger_.enable(fallback, logBaseName());
    appLogger_.error("AppFrame::configureFileLogger: %", ParamStream::of(text));
}

void AppFrame::checkSingleInstance() {
    heldProcessLock().reset(new ProcessLock(getFileBaseName() + "_Single"));
    processLock_ = heldProcessLock().get();
    // A reason said with the failure is that of the lock's own steps.
    ZarvelPlatform::clearLastFileError();
    const bool locked = processLock_->lock(100);
    // A lock in the temporary directory does not keep out a run of another user that uses
    // the system's lock directory: said, so that it is mended.
    if (!processLock_->fallback().empty()) {
        printErrorLine(getApplicationName() + ": " + processLock_->fallback());
        appLogger_.warning("AppFrame::checkSingleInstance: %", ParamStream::of(processLock_->fallback()));
    }
    if (locked)
        return;
    // A lock that cannot be made says nothing about another instance. Its message holds
    // the reason already.
    ZarvelPlatform::clearLastFileError();
    if (processLock_->couldNotBeMade())
        ZARVEL_THROW(SingleInstance_LockNotMade,
                     "@appframe.single-instance.lock-not-made{Could not make the single-instance lock %};",
                     processLock_->failure());
    throw AlreadyRunning("@appframe.already-running{Another instance of the application is already "
                         "running - cannot start another};");
}

void AppFrame::tellStartFailure(const Exception& error) {
    // Without it, a program that has no log yet would end without a word.
    printErrorLine(getApplicationName() + ": cannot start: ", error);
}

void AppFrame::tellRunFailure(const std::string& text) {
    printErrorLine(getApplicationName() + ": " + text);
}

} // namespace ZarvelCorelib
