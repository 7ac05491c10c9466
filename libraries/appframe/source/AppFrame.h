#pragma once
// The base of the application class of every framework program. It owns what every such
// program needs (loggers, system base, configuration base and agent, file logger,
// command-line parser), takes the program through its start-up (command line, start-up
// log, configuration file, configured log), runs the application's work inside a guard
// that turns every escaping error into a printed message, a fatal log entry and exit
// code 2, and defines the exit code.
//
// An application class derives from it and, in its constructor, passes its texts to this
// constructor, builds its own members and calls startApplication (which runs the
// initialise hook and parses the command line); its destructor first calls its finalise
// hook. The program's main is frameworkMain (FrameworkMain.h).

#include "CmdParser.h"
#include "ConfAgent.h"
#include "ConfBase.h"
#include "Exception.h"
#include "FileLogger.h"
#include "ImsAgent.h"
#include "Logger.h"
#include "SystemBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ZarvelCorelib {

class ProcessLock;

class AppFrame : public ImsAgent {
public:
    ZARVEL_ERROR_CLASS(Configuration_NoConfigurationDir);
    ZARVEL_ERROR_CLASS(Configuration_ConfigurationFileNotFound);
    ZARVEL_ERROR_CLASS(AlreadyRunning);
    ZARVEL_ERROR_CLASS(SingleInstance_LockNotMade);

    // What main does after construction.
    enum Status {
        StatusGoOn = 0,
        StatusStopSuccess = 2, // help, version or revision answered: exit code 0
        StatusStopFailure = 3, // a construct hook or the command line failed: exit code 2
    };

    // The exit code of a program whose start-up or run failed.
    static const int failureExitCode = 2;

    // Builds the members in order, stores the process-wide texts, adds the standard options
    // when asked, and sets the file logger's level to error.
    AppFrame(const std::string& title, const std::string& applicationName, const std::string& version,
             bool addStandardOptions, const std::string& company);
    ~AppFrame() override;

    // Parses the process's arguments and answers help, version and revision; false after
    // a parse error (which is said on standard error).
    bool processCommandLine();
    // The start-up steps; false: the program ends with exit code 2.
    bool configure();
    // run inside the guard; the exit code.
    int runGuarded();

    // The steps of configure.
    void configureStartupLogger();
    std::string getConfigurationFileName();
    void configureFileLogger();
    int getLogLevel();
    void checkSingleInstance();

    // Says on standard error, as one line, why the program cannot start: the error's text
    // and, when a file step failed on the way, the system's reason.
    static void tellStartFailure(const Exception& error);
    // The same for an error that ended the run: its text, without a line end of its own.
    static void tellRunFailure(const std::string& text);

    // The handler of the abort, interrupt and terminate signals: posts a quit request
    // that nothing waits for, so the run goes on.
    static void onSignal(int signalNumber);

    int getStatus() const { return status_; }
    CmdParser& getCmdParser() { return cmdParser_; }
    ConfAgent& getConfAgent() { return confAgent_; }
    FileLogger& getFileLogger() { return fileLogger_; }
    Logger& getAppLogger() { return appLogger_; }

    // The process-wide texts of the application.
    static const std::string& getTitle();
    static const std::string& getApplicationName();
    static const std::string& getVersion();
    static const std::string& getCompany();
    // The application name that file names and the lock name are made of: after the
    // start-up log step every ":" in it is a "_".
    static const std::string& getFileBaseName();
    // The process's arguments, as main received them (the program's path first).
    static void setArguments(int argc, const char* const* argv);
    static const std::vector<std::string>& getArguments();

    // An IMS message addressed to this agent goes to handleAppMessage, a hooked one to
    // handleAppHookedMessage.
    int handleMessage(const ImsMessage& message) override;
    int handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) override;

protected:
    // Stores the arguments, runs initialise and processCommandLine; a false answer of
    // either sets the status to StatusStopFailure. Called by the application's constructor
    // once its own members exist.
    void startApplication(int argc, const char* const* argv);

    // The application's construct and destruct hooks.
    virtual bool initialise() = 0;
    virtual bool finalise() = 0;
    virtual void beforeConfigure();
    virtual void afterConfigure();
    virtual void configured();
    // The application's work; its result is the exit code.
    virtual int run() = 0;
    virtual int handleAppMessage(const ImsMessage& message);
    virtual int handleAppHookedMessage(std::uint64_t hookId, const ImsMessage& message);

    Logger logger_;
    SystemBase systemBase_;
    ConfBase confBase_;
    bool singleInstance_;
    // Held until the process ends once the single-instance check has made it.
    ProcessLock* processLock_;
    Logger appLogger_;
    FileLogger fileLogger_;
    bool logSubdirectory_;
    bool processIdInLogName_;
    int status_;
    CmdParser cmdParser_;
    ConfAgent confAgent_;

private:
    // The configuration file that was loaded; empty when none was.
    std::string configurationFile_;
    // Every ":" of the file base name becomes "_" (once the start-up log step has run).
    static void makeFileBaseNameSafe();
    // The start-up log directory as the local setting gives it, trimmed, without trailing
    // separators.
    std::string startupLogDirectory();
    // Enables the file logger on the configured log directory; when that directory cannot
    // be made, says so on standard error and in the log and enables the start-up log
    // directory instead.
    void enableConfiguredLog(const std::string& directory);
    // The log directory with the per-application subdirectory when asked for.
    std::string withLogSubdirectory(const std::string& directory) const;
    // The log base name with the process id when asked for.
    std::string logBaseName() const;
    // The parser's arguments joined by blanks, those with a blank in double quotes.
    std::string commandLineText() const;
};

} // namespace ZarvelCorelib
