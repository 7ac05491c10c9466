// The start-up of a framework program, end to end: the test program runs as a subprocess
// with its own local-settings store, configuration file, lock directory and time zone;
// each case checks the exit code, standard output and every log file written.

#include "CaseNames.h"
#include "FileContents.h"
#include "FrameworkFailures.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

using ZarvelTest::ProcessResult;
using ZarvelTest::TempDirectory;

namespace {

// Text patterns of the lines that the file logger writes.
const std::string localTime = R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}))";
// The start is stamped in local time without a zone mark, the end with a "Z". checkLayoutAndTimes
// relies on that mark to choose how a time is read.
const std::string opened = "Opened log file at " + localTime;
const std::string closing = "Closing log file at " + localTime + "Z";

// Puts a backslash before each character that has a meaning in a pattern: "a.b(c)" becomes
// "a\.b\(c\)". Braces are escaped too, so a text that holds {root} or {probe} must not go through
// here before substitute, which would no longer find the placeholder. Rows that need both escape
// their text by hand.
std::string quoted(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// An entry line: the level field as written (8 characters), the module and the text (a
// pattern); the padding of the origin is checked line by line in checkLayout.
std::string entry(const std::string& levelField, const std::string& module, const std::string& textPattern) {
    // The level field has to be given with its padding, as in "info    ", because the time follows
    // it directly. The blanks after the origin match in any number of at least one. The text is
    // used as a pattern, so a literal one with brackets or dots goes through `quoted` first.
    return levelField + localTime + R"( \(thread=\d+ process=\d+ )" + module + R"(\) +)" + textPattern;
}

// Compared literally with standard output, blanks included, once {probe} is replaced. A change to
// an option of the test program therefore has to be repeated here.
const std::string usage = "Usage: {probe} [options]\n"
                          "Options:\n"
                          "  -?\n"
                          "    --help                  : Display this help text\n"
                          "  --version                 : Display version information\n"
                          "  --revision                : Display SVN revision information\n"
                          "  --debug <arg>             : Set debug level\n"
                          "  -c <arg>                  : Specify configuration file explicitly\n"
                          "  --fail <arg>              : Make the run fail\n"
                          "                              (One of: alloc, exception, other, range)\n"
                          "  --exit-code <arg>         : Exit code of the run\n"
                          "  --raise-signals           : Raise the quit signals during the run\n"
                          "  --single-instance         : Allow one instance only\n";

// A configuration file with the log directory and the level given.
std::string configuration(const std::string& logDirectory, const std::string& level) {
    // Either argument may be empty. Rows with an empty directory expect the log in the start-up
    // directory, and rows with an empty level depend on "--debug" to have the configured log set
    // up.
    return ZarvelTest::configurationText(logDirectory, level);
}

// Rows fill the members by position, so a new member belongs at the end and with a default value;
// the last three have one, which lets most rows stop after `logs`.
struct StartupCase {
    // Becomes the test's name through caseName, so two rows must differ in more than their
    // punctuation.
    std::string name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> settings; // local settings under Resources
    // Some rows use this file as an obstacle and not as a configuration: "blocker" is a regular
    // file where a directory is wanted, and "Frame_Probe.log/probe.zconf" makes a directory that
    // bears the log file's name. At most one directory level below the root is made for it.
    std::string configurationFile;               // relative to the case's root; empty: none
    std::string configurationText;
    std::string tz;
    // Must agree with `tz`. checkLayoutAndTimes subtracts it from local times, so a wrong value
    // moves them out of the run's time span.
    int tzOffsetMinutes; // the zone's offset from UTC (zones without daylight time)
    int exitCode;
    // The whole of standard output as literal text, not a pattern, with {root} and {probe} filled
    // in.
    std::string out;
    // Names every log file the run may leave; an empty map says that there must be none. Each
    // string stands for one full line, and runCase adds the line end, so an entry whose text spans
    // two lines takes two strings.
    std::map<std::string, std::vector<std::string>> logs; // relative path -> line patterns
    bool holdSingleInstanceLock = false;
    // The lines of standard error, each as it begins (a file step's reason may follow).
    std::vector<std::string> err = {};
    // Applied after the local settings have been written, so a variable given here acts on the
    // program's run and not on the preparation.
    std::map<std::string, std::string> environment = {}; // set for the run ({root} substituted)
};

const std::map<std::string, std::string> startupOnly = {{"StartupLogDir", "{root}/startlogs"}};
// The blank in "conf dir" is deliberate cover for quoting: the row with -c expects the path
// between quotation marks in the logged command line.
const std::map<std::string, std::string> bothDirectories = {{"StartupLogDir", "{root}/startlogs"},
                                                            {"ConfigurationDir", "{root}/conf dir"}};
const std::string defaultFile = "conf dir/frame_probe.zconf";
const std::string kolkata = "Asia/Kolkata";
// Five and a half hours ahead of UTC: 5 * 60 + 30. An offset that is not a whole number of hours
// also shows up an error in the minutes.
const int kolkataOffset = 330;
// The sign in the "Etc" zone names is reversed: "Etc/GMT+5" lies five hours behind UTC, hence -300
// below.
const std::string westOfUtc = "Etc/GMT+5";
const int westOffset = -300;

// The rows tell the failures apart by more than the exit code, which is 2 both for a start that
// fails and for an exception out of the run: only the first says "cannot start" on standard error.
// A start-up log at level error takes none of the info entries, so a run on it without an error is
// expected to leave no log file at all, as in "no configuration file".
std::vector<StartupCase> startupCases() {
    // An info entry, so it is expected only where the configured log was set up at info or a more
    // detailed level.
    const std::string running = entry("info    ", "main", "Running the probe");
    const std::string ending = entry("info    ", "main", "Ending run");
    // Expected twice in the row that runs at level debug, after "Ending run" and before the
    // closing line. The hook's number may differ between runs and is matched as digits.
    const std::string hookRemoved =
        entry("verbose ", "imsagent", R"(ImsAgent::removeMessageHook: Removing hook \d+)");
    // Where "Ending run" stands without "Running the probe", as in the two rows with a failed
    // single-instance check, the configured log was already open at level info but the run was not
    // reached. The row "no log level keeps the start-up log" holds the lock as well: its error
    // comes from the run and not from another instance, which shows that the check was skipped.
    // The missing default configuration file and the missing one named with -c both exit with 0,
    // but only the second is reported.
    return {
        {"help", {"--help"}, {}, "", "", kolkata, kolkataOffset, 0, usage, {}},
        {"help and version",
         {"-?", "--version"},
         {},
         "",
         "",
         kolkata,
         kolkataOffset,
         0,
         usage + "\nVersion=6.3.0.0",
         {}},
        {"revision",
         {"--revision"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         0,
         "Revision=18306",
         {}},
        {"unknown option",
         {"--bogus"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "info"),
         kolkata,
         kolkataOffset,
         2,
         "",
         {},
         false,
         {"Frame:Probe: cannot start: Unknown option 'bogus'"}},
        {"plain token",
         {"stray"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         2,
         "",
         {},
         false,
         {"Frame:Probe: cannot start: Too many arguments"}},
        {"no start-up log directory",
         {},
         {},
         defaultFile,
         configuration("{root}/logs", "info"),
         kolkata,
         kolkataOffset,
         2,
         "",
         {},
         false,
         {R"(Frame:Probe: cannot start: Configuration key "Resources\StartupLogDir" was not found)"}},
        // A regular file stands where the directory should be made.
        {"start-up log directory that cannot be made",
         {},
         {{"StartupLogDir", "{root}/blocker/logs"}, {"ConfigurationDir", "{root}/conf dir"}},
         "blocker",
         "not a directory\n",
         kolkata,
         kolkataOffset,
         2,
         "",
         {},
         false,
         {R"(Frame:Probe: cannot start: Trying to enable with invalid log directory "{root}/blocker/logs")"}},
        {"no configuration file", {}, bothDirectories, "", "", kolkata, kolkataOffset, 0, "Probe ran\n", {}},
        {"no configuration directory",
         {},
         startupOnly,
         "",
         "",
         westOfUtc,
         westOffset,
         2,
         "",
         {{"startlogs/Frame_Probe.log",
           {opened,
            entry(
                "FATAL   ", "appframe",
                quoted(
                    R"(GetLocal_NotFound: @conf-agent.get-local.not-found{Configuration key "Resources\ConfigurationDir" was not found}; @logsrc{file="ConfAgent.cpp" line=)") +
                    R"(\d+};)"),
            entry("FATAL   ", "appframe", "Configuration_NoConfigurationDir: Container for above exceptions"),
            closing}}},
         false,
         {R"(Frame:Probe: cannot start: Configuration key "Resources\ConfigurationDir" was not found)"}},
        {"configured log at level info",
         {},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "info"),
         westOfUtc,
         westOffset,
         0,
         "Probe ran\n",
         {{"logs/Frame_Probe.log", {opened, running, ending, closing}}}},
        {"option debug and a configuration file named with -c",
         {"-c", "{root}/conf dir/other.zconf", "--debug", "debug"},
         bothDirectories,
         "conf dir/other.zconf",
         configuration("{root}/logs/", ""),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {{"logs/Frame_Probe.log",
           {opened, entry("verbose ", "main", R"(AppFrame::configure: Command line:)"),
            "\t{probe} -c \"{root}/conf dir/other\\.zconf\" --debug debug", running, ending, hookRemoved,
            hookRemoved, closing}}}},
        {"log directory falls back to the start-up directory",
         {},
         {{"StartupLogDir", "  {root}/startlogs//  "}, {"ConfigurationDir", "{root}/conf dir/"}},
         defaultFile,
         configuration("", "info"),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {{"startlogs/Frame_Probe.log", {opened, running, ending, closing}}}},
        {"directories written with backslashes",
         {},
         {{"StartupLogDir", "{root}\\startlogs\\"}, {"ConfigurationDir", "{root}\\conf dir"}},
         defaultFile,
         configuration("", "info"),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {{"startlogs/Frame_Probe.log", {opened, running, ending, closing}}}},
        // Without "debug" and "log.level" the configured log is never set up: the start-up
        // log keeps level error, and the single-instance check is skipped.
        {"no log level keeps the start-up log",
         {"--single-instance", "--fail", "range"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", ""),
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"startlogs/Frame_Probe.log",
           {opened, entry("FATAL   ", "main", quoted("@std-range-error{STD range error};")), closing}}},
         true,
         {"Frame:Probe: ERROR: STD range error"}},
        // A name that is no level switches every entry off, which is said.
        {"level name that is no level",
         {"--debug", "loud"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", ""),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {},
         false,
         {R"(Frame:Probe: "loud" (option --debug) is not a log level (none, fatal, error, warning, info, )"
          "verbose, debug, trace, flood); logging is off"}},
        {"level name in the configuration file that is no level",
         {},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "verbos"),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {},
         false,
         {R"(Frame:Probe: "verbos" (configuration key "log.level" in "{root}/conf dir/frame_probe.zconf") is )"
          "not a log level (none, fatal, error, warning, info, verbose, debug, trace, flood); logging is "
          "off"}},
        {"level none switches logging off without a word",
         {"--debug", "NONE"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {}},
        // The configured log file cannot be opened (a directory has its name) when the
        // command line is logged at the end of the start-up.
        {"configured log file that cannot be opened",
         {"-c", "{root}/Frame_Probe.log/probe.zconf", "--debug", "verbose"},
         bothDirectories,
         "Frame_Probe.log/probe.zconf",
         configuration("{root}", ""),
         kolkata,
         kolkataOffset,
         2,
         "",
         {},
         false,
         {R"(Frame:Probe: cannot start: Failed to open log file "{root}/Frame_Probe.log")"}},
        // The default configuration file may be absent; one named with -c was meant to be read.
        {"configuration file named with -c that does not exist",
         {"-c", "{root}/missing.zconf"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "info"),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {},
         false,
         {R"(Frame:Probe: Configuration file "{root}/missing.zconf" was not found (option -c); the run goes )"
          "on without it"}},
        // A comment line runs into the next node's name ("#atinfolog"): the level below it is
        // not applied, so the configured log is never set up, which is said with the line.
        {"comment line in a configuration file named with -c",
         {"-c", "{root}/conf dir/other.zconf"},
         bothDirectories,
         "conf dir/other.zconf",
         "root {\n directories {\n  log {\n   type=dir\n   value={root}/logs\n  }\n }\n # at info\n"
         " log {\n  level {\n   type=string\n   value=info\n  }\n }\n}\n",
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {},
         false,
         {R"(Frame:Probe: configuration file "{root}/conf dir/other.zconf", line 8 is passed over: "# at info" )"
          R"(is neither a setting nor a node (the format has no comments); it joins the name "log" on line 9 )"
          R"(into "#atinfolog", which is not applied)"}},
        // A log directory that cannot be made (a regular file is in its way) keeps the run's
        // log, at its level, in the start-up log directory.
        {"configured log directory that cannot be made",
         {},
         bothDirectories,
         defaultFile,
         configuration("{root}/conf dir/frame_probe.zconf/logs", "info"),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {{"startlogs/Frame_Probe.log",
           {opened,
            entry(
                "ERROR   ", "main",
                R"(AppFrame::configureFileLogger: The log directory "{root}/conf dir/frame_probe\.zconf/logs" )"
                R"(\(configuration key "directories\.log" in "{root}/conf dir/frame_probe\.zconf"\) cannot be )"
                R"(made: Not a directory; the log stays in the start-up log directory "{root}/startlogs")"),
            running, ending, closing}}},
         false,
         {R"(Frame:Probe: The log directory "{root}/conf dir/frame_probe.zconf/logs" (configuration key )"
          R"("directories.log" in "{root}/conf dir/frame_probe.zconf") cannot be made: Not a directory; the )"
          R"(log stays in the start-up log directory "{root}/startlogs")"}},
        {"bad configuration file",
         {},
         bothDirectories,
         defaultFile,
         "root {\n",
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"startlogs/Frame_Probe.log",
           {opened,
            entry("FATAL   ", "appframe",
                  R"(Load_PrematureEndOfFile: @conf-file\.load\.premature-end-of-file.*)"),
            closing}}},
         false,
         {R"(Frame:Probe: cannot start: Premature end of file in line 2 in file "{root}/conf dir/frame_probe.zconf")"}},
        {"exception out of run",
         {"--fail", "exception"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"startlogs/Frame_Probe.log",
           {opened,
            entry(
                "FATAL   ", "main",
                quoted(
                    R"(Run_Failed: @frame-probe.run.failed{Probe failed on purpose (as asked)}; @logsrc{file="FrameProbe.cpp" line=)") +
                    R"(\d+};)"),
            closing}}},
         false,
         {"Frame:Probe: Probe failed on purpose (as asked)"}},
        {"range error out of run",
         {"--fail", "range"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"startlogs/Frame_Probe.log",
           {opened, entry("FATAL   ", "main", quoted("@std-range-error{STD range error};")), closing}}},
         false,
         {"Frame:Probe: ERROR: STD range error"}},
        {"out of memory in run",
         {"--fail", "alloc"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "info"),
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"logs/Frame_Probe.log",
           {opened, running, entry("FATAL   ", "main", quoted("@std-out-of-memory{STD out of memory};")),
            ending, closing}}},
         false,
         {"Frame:Probe: ERROR: STD out of memory"}},
        {"unknown exception out of run",
         {"--fail", "other"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"startlogs/Frame_Probe.log",
           {opened, entry("FATAL   ", "main", quoted("@unknown-exception{Unknown exception};")), closing}}},
         false,
         {"Frame:Probe: ERROR: Unknown exception"}},
        {"exit code of run",
         {"--exit-code", "7"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         7,
         "Probe ran\n",
         {}},
        {"quit signals only post a quit request",
         {"--raise-signals"},
         bothDirectories,
         "",
         "",
         kolkata,
         kolkataOffset,
         0,
         "Quit requested\nProbe ran\n",
         {}},
        {"single instance",
         {"--single-instance"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "info"),
         kolkata,
         kolkataOffset,
         0,
         "Probe ran\n",
         {{"logs/Frame_Probe.log", {opened, running, ending, closing}}}},
        {"another instance is running",
         {"--single-instance"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "info"),
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"logs/Frame_Probe.log",
           {opened,
            entry("FATAL   ", "appframe",
                  quoted("AlreadyRunning: @appframe.already-running{Another instance of the application is "
                         "already "
                         "running - cannot start another};")),
            ending, closing}}},
         true,
         {"Frame:Probe: cannot start: Another instance of the application is already running - cannot start "
          "another"}},
        // A lock that cannot be made is no other instance: where and why are said.
        {"single-instance lock that cannot be made",
         {"--single-instance"},
         bothDirectories,
         defaultFile,
         configuration("{root}/logs", "info"),
         kolkata,
         kolkataOffset,
         2,
         "",
         {{"logs/Frame_Probe.log",
           {opened,
            entry(
                "FATAL   ", "appframe",
                R"(SingleInstance_LockNotMade: @appframe\.single-instance\.lock-not-made\{Could not make .*)"
                R"(Not a directory.*)"),
            ending, closing}}},
         false,
         {R"(Frame:Probe: cannot start: Could not make the single-instance lock )"
          R"("{root}/conf dir/frame_probe.zconf/locks/Global%5CFrame_Probe_Single.lock": Not a directory)"},
         {{"ZARVEL_LOCK_DIR", "{root}/conf dir/frame_probe.zconf/locks"}}},
    };
}

// The text with {root} and {probe} replaced by the case's root and the program's path,
// made regex-safe when `forPattern` is set.
std::string substitute(std::string text, const std::string& root, bool forPattern = false) {
    const std::string probe = ZarvelTest::programPath("zarvel-frame-probe");
    // In a pattern the inserted paths must match themselves, so a "." in the temporary directory's
    // name has to be escaped. For arguments, settings and file texts the same path goes in
    // unchanged. Only the inserted values are escaped here; the text around them is left as the
    // row wrote it.
    const std::map<std::string, std::string> names = {{"{root}", forPattern ? quoted(root) : root},
                                                      {"{probe}", forPattern ? quoted(probe) : probe}};
    for (const auto& name : names) {
        // After a replacement the search goes on behind the inserted text, so a path is not
        // scanned for the placeholder it replaced. The comma makes both steps one loop body; as
        // two statements without braces, the second would fall out of the loop.
        for (std::size_t at = text.find(name.first); at != std::string::npos; at = text.find(name.first, at))
            text.replace(at, name.first.size(), name.second), at += name.second.size();
    }
    return text;
}

// Uses the wall clock, because the result is compared with the times in the log files. Fractions
// of a millisecond are dropped, so an entry written in the same millisecond as `before` still
// passes the inclusive comparison.
std::int64_t unixMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Unix milliseconds of a "YYYY-MM-DDTHH:MM:SS.mmm" text read as UTC fields.
std::int64_t millisecondsOfFields(const std::string& text) {
    // Starts from zeroed fields, since those not set below would otherwise be indeterminate. The
    // year counts from 1900 and the month from 0, hence the two subtractions. The positions are
    // fixed: the milliseconds begin at 20, after the point.
    std::tm fields{};
    fields.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    fields.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    fields.tm_mday = std::stoi(text.substr(8, 2));
    fields.tm_hour = std::stoi(text.substr(11, 2));
    fields.tm_min = std::stoi(text.substr(14, 2));
    fields.tm_sec = std::stoi(text.substr(17, 2));
    // timegm takes the fields as UTC whatever zone the test process runs in, where mktime would
    // apply the local one. "1970-01-02T00:00:01.250" gives 86401 seconds and so 86401250.
    return static_cast<std::int64_t>(timegm(&fields)) * 1000 + std::stoi(text.substr(20, 3));
}

// Every entry line has its fields in their columns, and every time in the file lies in
// the run, read in the case's zone (local times) or in UTC (times ending in "Z").
void checkLayoutAndTimes(const std::string& file, const std::string& text, const StartupCase& row,
                         std::int64_t before, std::int64_t after) {
    // Matches a word, optional blanks and a year. The "Opened" and "Closing" lines have further
    // words before their time, and the second line of a command-line entry begins with a tab, so
    // these are exempt from the column checks.
    const std::regex entryLine(R"(^[A-Za-z]+ *\d{4}-.*)");
    std::size_t start = 0;
    // Visits the lines that end in a line feed. A last line without one is not visited here, but
    // the pattern match in runCase already fails on it.
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        if (!std::regex_match(line, entryLine))
            continue;
        // Level field 0-7, time 8-30, blank 31, origin 32-68 (or longer), blank, text.
        const std::size_t close = line.find(')');
        ASSERT_EQ(line[31], ' ') << file << ": " << line;
        EXPECT_EQ(line.compare(32, 8, "(thread="), 0) << file << ": " << line;
        // Has to stop the function, because the arithmetic below is meaningless without a closing
        // bracket. The check of the times is then left out as well.
        ASSERT_NE(close, std::string::npos);
        // A short origin is padded up to and including column 68: with the bracket at 60, the
        // eight columns 61 to 68 must be blank. An origin that reaches 68 or beyond has no padding
        // to check.
        if (close < 68) {
            EXPECT_EQ(line.substr(close + 1, 68 - close), std::string(68 - close, ' '))
                << file << ": " << line;
        }
        // The separating blank follows the padded field or the longer origin, whichever ends
        // later, and the text begins right after it. With the bracket at 60 these are columns 69
        // and 70, with it at 75 they are 76 and 77. The type is spelled out for std::max because
        // `close` and the literal differ in type.
        EXPECT_EQ(line[std::max<std::size_t>(close, 68) + 1], ' ') << file << ": " << line;
        EXPECT_NE(line[std::max<std::size_t>(close, 68) + 2], ' ') << file << ": " << line;
    }
    // Searched through the whole file and not line by line, so the opening and closing lines,
    // skipped above, have their times checked too.
    const std::regex stamp(R"((\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})(Z?))");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), stamp); match != std::sregex_iterator();
         ++match) {
        std::int64_t instant = millisecondsOfFields((*match)[1]);
        // Without a "Z" the time is local, and the zone's offset is taken off to get UTC. For 330
        // minutes that is 19800000 ms, so 05:30 becomes 00:00; a negative offset moves the time
        // forward.
        if ((*match)[2].length() == 0)
            instant -= static_cast<std::int64_t>(row.tzOffsetMinutes) * 60000;
        EXPECT_GE(instant, before) << file << ": " << match->str();
        EXPECT_LE(instant, after) << file << ": " << match->str();
    }
}

// Prepares everything under one temporary root, runs the program once and then checks from the
// outside in: exit code, output, error lines, the set of log files and their contents. It returns
// nothing because the fatal assertions of the test framework need a void function.
void runCase(const StartupCase& row) {
    TempDirectory temp;
    const std::string root = temp.path();
    // The settings below are written with this same environment, so that they land in the store
    // the program will read.
    ZarvelTest::Environment env = ZarvelTest::isolatedEnvironment(root, row.tz);
    for (const auto& setting : row.settings)
        ZarvelTest::setLocalSetting(setting.first, substitute(setting.second, root), env);
    if (!row.configurationFile.empty()) {
        const std::string path = root + "/" + row.configurationFile;
        // Makes just the last directory of the path. For a file directly under the root that
        // directory exists already, the call fails, and the result is of no interest.
        mkdir(path.substr(0, path.rfind('/')).c_str(), 0755);
        ZarvelTest::writeFile(path, substitute(row.configurationText, root));
    }
    for (const auto& variable : row.environment)
        env.set[variable.first] = substitute(variable.second, root);
    // A pointer, so that rows without a lock leave it empty. Where it is set, the lock stays held
    // until the end of this function and thus throughout the program's run.
    std::unique_ptr<ZarvelTest::HeldInstanceLock> instanceLock;
    if (row.holdSingleInstanceLock) {
        instanceLock.reset(new ZarvelTest::HeldInstanceLock("Frame_Probe", root + "/locks"));
        // Without the lock the program would start normally, and the case would fail for a reason
        // that has nothing to do with the program.
        ASSERT_TRUE(instanceLock->held());
    }

    std::vector<std::string> argv = {ZarvelTest::programPath("zarvel-frame-probe")};
    for (const std::string& argument : row.arguments)
        argv.push_back(substitute(argument, root));
    // Taken right before and after the run: these two values bound each time found in the log
    // files.
    const std::int64_t before = unixMilliseconds();
    const ProcessResult result = ZarvelTest::runProcess(argv, env, root, "", 30);
    const std::int64_t after = unixMilliseconds();

    EXPECT_EQ(result.exitCode, row.exitCode) << result.err;
    EXPECT_EQ(result.out, substitute(row.out, root));
    std::vector<std::string> errorLines;
    // Splits standard error at the line feeds and takes a last line without one too: "a\nb" gives
    // "a" and "b". Empty output gives no lines, while an empty line in between counts as one.
    for (std::size_t start = 0, end; start < result.err.size(); start = end + 1) {
        end = result.err.find('\n', start);
        if (end == std::string::npos)
            end = result.err.size();
        errorLines.push_back(result.err.substr(start, end - start));
    }
    // Fatal, because the loop below uses the row's indexes on `errorLines`. An additional message
    // on standard error fails the case as much as a missing one.
    ASSERT_EQ(errorLines.size(), row.err.size()) << result.err;
    // With 0 as its start, rfind looks at the beginning only, so this tests for a prefix. What
    // follows the expected text, such as a reason given by the system, does not matter.
    for (std::size_t i = 0; i < row.err.size(); ++i)
        EXPECT_EQ(errorLines[i].rfind(substitute(row.err[i], root), 0), 0u) << result.err;
    const std::vector<std::string> logs = ZarvelTest::logFilesUnder(root);
    std::vector<std::string> expectedLogs;
    for (const auto& log : row.logs)
        expectedLogs.push_back(log.first);
    // The comparison is of ordered lists: the map yields its paths sorted, and a row with several
    // files would need the same order from logFilesUnder. An unexpected log file fails here, even
    // though its content is not looked at.
    EXPECT_EQ(logs, expectedLogs);
    for (const auto& log : row.logs) {
        const std::string path = root + "/" + log.first;
        struct stat info;
        // The missing file has already been reported by the comparison above, so its content is
        // passed over.
        if (stat(path.c_str(), &info) != 0)
            continue;
        const std::string text = ZarvelTest::readFile(path);
        std::string pattern;
        for (const std::string& line : log.second)
            pattern += substitute(line, root, true) + "\n";
        // The pattern must cover the whole file, so an extra entry anywhere fails. A "." does not
        // match a line feed, which keeps a ".*" in a row within its own line. The columns and
        // times are checked separately below, because the pattern accepts any padding and any
        // digits.
        EXPECT_TRUE(std::regex_match(text, std::regex(pattern))) << log.first << ":\n"
                                                                 << text << "\npattern:\n"
                                                                 << pattern;
        checkLayoutAndTimes(log.first, text, row, before, after);
    }
}

class Startup : public testing::TestWithParam<StartupCase> {};

TEST_P(Startup, ExitCodeOutputAndLogFiles) {
    runCase(GetParam());
}

// Lets a failure name the row; it must be in the same namespace as StartupCase for the test
// framework to find it.
void PrintTo(const StartupCase& row, std::ostream* out) {
    *out << row.name;
}

// The names come out in the form "Cases/Startup.ExitCodeOutputAndLogFiles/help_and_version", which
// can be used to filter for a single row.
INSTANTIATE_TEST_SUITE_P(Cases, Startup, testing::ValuesIn(startupCases()),
                         ZarvelTest::caseName<StartupCase>);

} // namespace
