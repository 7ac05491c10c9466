/*
 * Builds a table of ways in which a program's start can go wrong and runs the program once for
 * each, comparing exit code, standard output, the single error line and the log files left behind.
 * A case is pure data with {root} and {app} as placeholders, which are filled in when it runs. The
 * run prepares settings, configuration, blocking files and directories, then the environment and,
 * if wanted, a held lock, and only then starts the program. The table grows with what the program
 * supports, such as a single-instance lock or a source directory.
 */
#include "FrameworkFailures.h"

#include "ChildProcess.h"
#include "FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace ZarvelTest {
namespace {

const char* const resourcesKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Zarvel\\Resources";

std::string substitute(std::string text, const std::string& root, const std::string& app) {
    // The map goes through its keys in order, so {app} is replaced before {root}. A root path that
    // happens to contain "{app}" is therefore left as it is.
    for (const auto& [name, value] : std::map<std::string, std::string>{{"{root}", root}, {"{app}", app}}) {
        // The search goes on behind the inserted value, so a value that contains its own
        // placeholder cannot make the loop run for ever.
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    }
    return text;
}

std::string lowerCase(std::string text) {
    // The cast is needed because tolower is undefined for negative values, which a plain char may
    // hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void makeDirectories(const std::string& path) {
    // Starts at 1 to pass over the leading slash: "/a/b/c" makes "/a", then "/a/b", and the last
    // call makes the full path. Results are ignored, since parents that already exist are normal
    // here.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

void collectLogs(const std::string& root, const std::string& relative, std::vector<std::string>& logs) {
    const std::string directory = relative.empty() ? root : root + "/" + relative;
    for (const std::string& name : listDirectory(directory)) {
        const std::string path = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        // lstat does not follow links, so a link to a directory cannot lead the walk out of the
        // tree or round in a circle, and a linked log is not counted.
        if (lstat((root + "/" + path).c_str(), &info) != 0)
            continue;
        // The directory test comes first, so a directory made under the name of a log file is
        // walked into and not counted as a log. The size test leaves out a file named just ".log".
        if (S_ISDIR(info.st_mode))
            collectLogs(root, path, logs);
        else if (S_ISREG(info.st_mode) && name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
            logs.push_back(path);
    }
}

} // namespace

// An empty argument leaves its block out, so that the program sees no such key at all; with both
// empty the text is "root {\n}\n".
std::string configurationText(const std::string& logDirectory, const std::string& level) {
    std::string text = "root {\n";
    if (!logDirectory.empty())
        text += " directories {\n  log {\n   type=dir\n   value=" + logDirectory + "\n  }\n }\n";
    if (!level.empty())
        text += " log {\n  level {\n   type=string\n   value=" + level + "\n  }\n }\n";
    return text + "}\n";
}

// An empty value deletes the setting instead of storing an empty one. The assertion leaves only
// this function, so a caller goes on after a failure unless it checks for one.
void setLocalSetting(const std::string& name, const std::string& value, const Environment& env) {
    std::vector<std::string> argv = {programPath("zarvel-reg"), value.empty() ? "delete" : "set",
                                     resourcesKey, name};
    if (!value.empty())
        argv.push_back(value);
    const ProcessResult result = runProcess(argv, env);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

std::vector<std::string> logFilesUnder(const std::string& root) {
    std::vector<std::string> logs;
    collectLogs(root, "", logs);
    // Sorting each directory is not enough for whole paths: the walk gives "a/x.log" before
    // "a.log", but '.' sorts before '/'.
    std::sort(logs.begin(), logs.end());
    return logs;
}

HeldInstanceLock::HeldInstanceLock(const std::string& applicationName, const std::string& lockDirectory)
    : lock_(applicationName + "_Single") {
    const char* previous = std::getenv("ZARVEL_LOCK_DIR");
    // The text is copied because the next setenv may make the old pointer invalid; after that,
    // previous serves only to tell whether the variable was set.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("ZARVEL_LOCK_DIR", lockDirectory.c_str(), 1);
    // ZARVEL_LOCK_DIR is changed just around this call, so the lock lands in the directory given
    // and later code finds the variable as it was. The outcome is kept in held_, and the caller
    // has to check it.
    held_ = lock_.lock(0);
    if (previous != nullptr)
        setenv("ZARVEL_LOCK_DIR", saved.c_str(), 1);
    else
        unsetenv("ZARVEL_LOCK_DIR");
}

std::ostream& operator<<(std::ostream& out, const FrameworkFailureCase& c) {
    return out << c.name;
}

// GoogleTest takes only letters, digits and underscores here, so "stray argument" becomes
// "stray_argument". Case names must still differ after this change.
std::string frameworkFailureCaseName(const testing::TestParamInfo<FrameworkFailureCase>& info) {
    std::string name;
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::vector<FrameworkFailureCase> frameworkFailureCases(const FrameworkProgram& program) {
    // Cases that stop once the start-up log is open expect this file. Cases that name no log
    // require that no log file exists anywhere under the root.
    const std::string startLog = "logs/{app}.log";
    // The values stand in this order: name, moreArguments, droppedOption, settings, configuration,
    // environment, files, directories, holdInstanceLock, exitCode, errorHolds, errorLacks, log,
    // logHolds, runOutput, systemLockDirectoryReadOnly. An exitCode of -1 stands for the program's
    // usual one, for runs that go on after the message. "blocker" is made as a regular file, so
    // that a path below it fails with "Not a directory".
    std::vector<FrameworkFailureCase> cases = {
        // The command line: said before anything is configured, and never on standard output.
        {"unknown option",
         {"--bogus"},
         "",
         {},
         "",
         {},
         {},
         {},
         false,
         2,
         {"{app}: cannot start: Unknown option 'bogus'"}},
        {"stray argument",
         {"stray"},
         "",
         {},
         "",
         {},
         {},
         {},
         false,
         2,
         {"{app}: cannot start: Too many arguments"}},
        {"option without its value",
         {"--debug"},
         "",
         {},
         "",
         {},
         {},
         {},
         false,
         2,
         {"{app}: cannot start: Missing argument to 'debug' option"}},
        // The start-up log.
        {"no start-up log directory",
         {},
         "",
         {{"StartupLogDir", ""}},
         "",
         {},
         {},
         {},
         false,
         2,
         {"{app}: cannot start: Configuration key \"Resources\\StartupLogDir\" was not found"}},
        // A store that cannot be read (here: a root whose name is too long for the file
        // system) is named with the reason, not taken for a missing setting.
        {"registry store that cannot be read",
         {},
         "",
         {},
         "",
         {{"ZARVEL_REGISTRY_ROOT", "{root}/" + std::string(300, 'r')}},
         {},
         {},
         false,
         2,
         {"{app}: cannot start: Got request for configuration key \"Resources\\StartupLogDir\"",
          "but failed to get access to it: Unknown error when trying to get",
          "{root}/" + std::string(300, 'r') + ": File name too long"}},
        {"start-up log directory that cannot be made",
         {},
         "",
         {{"StartupLogDir", "{root}/blocker/logs"}},
         "",
         {},
         {"blocker"},
         {},
         false,
         2,
         {"{app}: cannot start: ", "\"{root}/blocker/logs\"", ": Not a directory"}},
        {"start-up log file that cannot be opened",
         {},
         "",
         {},
         "",
         {},
         {},
         {"logs/{app}.log"},
         false,
         2,
         {"{app}: cannot start: Failed to open log file \"{root}/logs/{app}.log\": it is not a regular "
          "file"}},
        // The configuration.
        {"no configuration directory",
         {},
         "",
         {{"ConfigurationDir", ""}},
         "",
         {},
         {},
         {},
         false,
         2,
         {"{app}: cannot start: Configuration key \"Resources\\ConfigurationDir\" was not found"},
         {},
         startLog,
         "Configuration_NoConfigurationDir"},
        {"configuration file that cannot be read",
         {},
         "",
         {},
         "root {\n",
         {},
         {},
         {},
         false,
         2,
         {"{app}: cannot start: Premature end of file in line 2 in file \"{root}/conf/"},
         {},
         startLog,
         "Load_PrematureEndOfFile"},
        {"configuration file named with -c that does not exist",
         {"-c", "{root}/missing.zconf"},
         "",
         {},
         "",
         {},
         {},
         {},
         false,
         -1,
         {"{app}: Configuration file \"{root}/missing.zconf\" was not found (option -c); the run goes on "
          "without "
          "it"},
         {},
         "",
         "",
         true},
        // The configured log: a directory that cannot be made keeps the log in the start-up
        // log directory; a file that cannot be opened stops the start-up.
        {"configured log directory that cannot be made",
         {},
         "",
         {},
         configurationText("{root}/blocker/logs", "info"),
         {},
         {"blocker"},
         {},
         false,
         -1,
         {"{app}: The log directory \"{root}/blocker/logs\" (configuration key \"directories.log\" in "
          "\"{root}/conf/",
          "cannot be made: Not a directory; the log stays in the start-up log directory \"{root}/logs\""},
         {},
         startLog,
         "Running application",
         true},
        {"configured log file that cannot be opened",
         {},
         "",
         {},
         configurationText("{root}/runlogs", "info"),
         {},
         {},
         {"runlogs/{app}.log"},
         false,
         2,
         {"{app}: cannot start: Failed to open log file \"{root}/runlogs/{app}.log\": it is not a regular "
          "file"}},
    };
    if (program.singleInstance) {
        // The single-instance lock: a lock that cannot be made is no other instance.
        cases.push_back({"another instance is running",
                         {},
                         "",
                         {},
                         "",
                         {},
                         {},
                         {},
                         true,
                         2,
                         {"{app}: cannot start: Another instance of the application is already running"},
                         {"Could not make"},
                         startLog,
                         "AlreadyRunning"});
        cases.push_back(
            {"lock directory under a regular file",
             {},
             "",
             {},
             "",
             {{"ZARVEL_LOCK_DIR", "{root}/blocker/locks"}},
             {"blocker"},
             {},
             false,
             2,
             {"{app}: cannot start: Could not make the single-instance lock \"{root}/blocker/locks/",
              "\": Not a directory"},
             {"Another instance"},
             startLog,
             "SingleInstance_LockNotMade"});
        // Unlike the case before, nothing stands in the way here: the parent of the lock directory
        // just does not exist, and the program is expected to report that rather than create it.
        cases.push_back(
            {"missing lock directory",
             {},
             "",
             {},
             "",
             {{"ZARVEL_LOCK_DIR", "{root}/missing/locks"}},
             {},
             {},
             false,
             2,
             {"{app}: cannot start: Could not make the single-instance lock \"{root}/missing/locks/",
              "\": No such file or directory"},
             {"Another instance"},
             startLog,
             "SingleInstance_LockNotMade"});
        // Without ZARVEL_LOCK_DIR, a system lock directory that cannot be made gives way to
        // the temporary directory, where a run of another user may not meet the lock: said,
        // and the run goes on.
        cases.push_back(
            {"system lock directory that cannot be made",
             {},
             "",
             {},
             "",
             {{"ZARVEL_LOCK_DIR", ""}, {"TMPDIR", "{root}/tmp"}},
             {},
             {"tmp"},
             false,
             -1,
             {"{app}: cannot use the lock directory \"/run/lock/zarvel\": Read-only file system; the "
              "lock is taken in \"{root}/tmp\" instead, where a run of another user may not meet it"},
             {},
             "",
             "",
             true,
             true});
    }
    if (program.sourceDirectory) {
        // Takes --srcdir and its value out of the program's normal arguments, so the rest of the
        // command line stays valid and only the missing source is reported.
        cases.push_back({"no source directory given",
                         {},
                         "--srcdir",
                         {},
                         "",
                         {},
                         {},
                         {},
                         false,
                         2,
                         {"{app}: No source directory given (option --srcdir)"},
                         {},
                         startLog,
                         "No source directory given (option --srcdir)"});
    }
    return cases;
}

void runFrameworkFailureCase(const FrameworkProgram& program, const std::string& root,
                             const Environment& environment, const FrameworkFailureCase& c) {
    const std::string& app = program.applicationName;
    const auto expand = [&](const std::string& text) { return substitute(text, root, app); };
    Environment env = environment;
    // Settings are written with the caller's environment, before the case's own variables are
    // added. A case that points ZARVEL_REGISTRY_ROOT at an unusable place would otherwise break
    // the preparation too.
    for (const auto& [name, value] : c.settings)
        setLocalSetting(name, expand(value), env);
    if (!c.configuration.empty())
        writeFile(root + "/conf/" + lowerCase(app) + ".zconf", expand(c.configuration));
    for (const std::string& file : c.files)
        writeFile(root + "/" + expand(file), "not a directory\n");
    for (const std::string& directory : c.directories)
        makeDirectories(root + "/" + expand(directory));
    for (const auto& [name, value] : c.environment)
        env.set[name] = expand(value);
    std::unique_ptr<HeldInstanceLock> instanceLock;
    if (c.holdInstanceLock) {
        // The pointer lives until the function returns, so the lock is held during the whole run.
        // Such a case needs ZARVEL_LOCK_DIR in its environment, as at throws without it.
        instanceLock = std::make_unique<HeldInstanceLock>(app, env.set.at("ZARVEL_LOCK_DIR"));
        ASSERT_TRUE(instanceLock->held());
    }

    std::vector<std::string> argv = {programPath(program.program)};
    for (std::size_t i = 0; i < program.arguments.size(); ++i) {
        if (program.arguments[i] == c.droppedOption) {
            // Skips the option's value as well: with "--srcdir", "x", "-v" the loop goes on at
            // "-v". An option without a value must not be dropped this way.
            ++i;
            continue;
        }
        argv.push_back(expand(program.arguments[i]));
    }
    for (const std::string& argument : c.moreArguments)
        argv.push_back(expand(argument));
    ProcessResult result;
    if (c.systemLockDirectoryReadOnly) {
        bool possible = false;
        // The program runs inside a child that sees /run/lock as empty and read-only, so its
        // result has to travel back as text and be rebuilt here. When the mount cannot be arranged
        // that text is empty, and the case is skipped before the result is looked at.
        result = resultFromReport(inChildWithReadOnlyDirectory(
            "/run/lock", [&] { return resultReport(runProcess(argv, env, root, "", 60)); }, possible));
        if (!possible)
            GTEST_SKIP() << "this process cannot make a mount namespace of its own";
    } else {
        result = runProcess(argv, env, root, "", 60);
    }

    EXPECT_EQ(result.exitCode, c.exitCode < 0 ? program.exitCode : c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.runOutput ? program.out : "");
    // Exactly one line, ending in a line end, holding the texts in order.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(!result.err.empty() && result.err.back() == '\n') << result.err;
    // Each search starts behind the text found before, so the texts must come in order without
    // overlapping. A missing text leaves the position alone, and the later ones are still checked.
    std::size_t at = 0;
    for (const std::string& text : c.errorHolds) {
        const std::size_t found = result.err.find(expand(text), at);
        EXPECT_NE(found, std::string::npos) << "\"" << expand(text) << "\" in: " << result.err;
        if (found != std::string::npos)
            at = found + expand(text).size();
    }
    // A search from the back limited to position 0 matches only at the very start, so nothing may
    // stand before the first text. Every case therefore needs at least one entry in errorHolds.
    EXPECT_EQ(result.err.rfind(expand(c.errorHolds.front()), 0), 0u) << result.err;
    for (const std::string& text : c.errorLacks)
        EXPECT_EQ(result.err.find(expand(text)), std::string::npos) << result.err;

    const std::vector<std::string> logs = logFilesUnder(root);
    // The whole list is compared, so a log in an additional place fails the case just as a missing
    // one does.
    EXPECT_EQ(logs, c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{expand(c.log)});
    // With no log found the comparison above has already failed; reading the file would only add
    // an exception from readFile.
    if (!c.log.empty() && !c.logHolds.empty() && !logs.empty()) {
        const std::string text = readFile(root + "/" + expand(c.log));
        EXPECT_NE(text.find(c.logHolds), std::string::npos) << text;
    }
}

} // namespace ZarvelTest
