// The file logger: the line layout byte for byte, its level, the lines of its own, the
// entries it receives from loggers on the bus, rotation and its errors.

#include "FileLogger.h"
#include "ChildProcess.h"
#include "DateTime.h"
#include "FileContents.h"
#include "FileError.h"
#include "FileSteps.h"
#include "Ims.h"
#include "LogEntrySink.h"
#include "LogLevels.h"
#include "Logger.h"
#include "TempDirectory.h"
#include "TimeTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ZarvelCorelib;
using ZarvelTest::listDirectory;
using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

namespace {

// Local times carry no zone mark, UTC times end in Z. Entries and the opening and enabling lines
// use the local form; the disabling, rotating and closing lines use UTC.
const std::string localTime = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})";
const std::string utcTime = localTime + "Z";

// The whole text has to match, and each pattern stands for one line with its line end. A missing
// final line end or an extra line therefore fails, and an empty pattern stands for an empty line.
bool matchesLines(const std::string& text, const std::vector<std::string>& linePatterns) {
    std::string pattern;
    for (const std::string& line : linePatterns)
        pattern += line + "\n";
    return std::regex_match(text, std::regex(pattern));
}

// Puts a backslash before each character that is special in a regular expression ($& is the
// matched character), so that "App.log" becomes "App\.log" and its dot matches only a dot.
std::string quoted(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// The suite's own zone fixed at +02:00 (the system zone at UTC) for one test, so that local
// times are known.
class FileLoggerTest : public testing::Test {
protected:
    void SetUp() override {
        zone_.emplace("UTC", "+02:00 (+02:00 0M0W0D0H-0M0W0D0H)");
        // The maximum level is held outside the fixture and would outlast the test, so it is saved
        // here and put back in TearDown.
        previousMaximum_ = maxLogLevel();
    }
    void TearDown() override {
        zone_.reset();
        setMaxLogLevel(previousMaximum_);
    }

    // One line of a fixed thread and process written directly, text "x": 72 bytes.
    static void logX(FileLogger& logger) {
        // Fixed ids keep the length constant: 8 for the level, 23 for the time, 1 space, 25 for
        // the origin, 13 spaces, "x" and the line end make 72. The size limits in the rotation
        // tests depend on this sum.
        logger.log(LogLevelError, "main", DateTime::now().getMilliseconds(), 1, 2, "x", ParamStream());
    }

    TempDirectory temp_;

private:
    // Optional, so that the zone begins in SetUp and ends in TearDown instead of lasting as long
    // as the fixture object.
    std::optional<ZarvelTest::ZoneEnvironment> zone_;
    int previousMaximum_ = 0;
};

struct LineCase {
    int level;
    std::string module;
    std::uint32_t threadId;
    std::uint32_t processId;
    std::string text;
    ParamStream parameters;
    std::string expected;
};

TEST_F(FileLoggerTest, LineLayoutIsExact) {
    // 12:07:09.042 in UTC appears as 14:07:09.042 in the lines, two hours on through the fixture's
    // zone. The text starts 38 columns after the opening parenthesis: an origin of 28 characters
    // is followed by 10 spaces, one of 22 by 16. An origin too long for that, such as the last one
    // with 49, is followed by a single space.
    const std::uint64_t time = ZarvelTest::utcMilliseconds(2024, 3, 5, 12, 7, 9, 42);
    const std::vector<LineCase> cases = {
        {LogLevelWarning, "main", 12, 345, "disk % full", ParamStream::of(90),
         "WARNING 2024-03-05T14:07:09.042 (thread=12 process=345 main)          disk 90 full"},
        {LogLevelInfo, "appframe", 7, 8, "Constructing application", ParamStream(),
         "info    2024-03-05T14:07:09.042 (thread=7 process=8 appframe)         Constructing application"},
        {LogLevelFatal, "m", 1, 1, "a", ParamStream(),
         "FATAL   2024-03-05T14:07:09.042 (thread=1 process=1 m)                a"},
        {LogLevelError, "m", 1, 1, "a", ParamStream(),
         "ERROR   2024-03-05T14:07:09.042 (thread=1 process=1 m)                a"},
        {LogLevelVerbose, "m", 1, 1, "a", ParamStream(),
         "verbose 2024-03-05T14:07:09.042 (thread=1 process=1 m)                a"},
        {LogLevelFlood, "m", 1, 1, "a", ParamStream(),
         "flood   2024-03-05T14:07:09.042 (thread=1 process=1 m)                a"},
        // A longer origin is not cut.
        {LogLevelDebug, "modulename", 4294967295u, 4294967295u, "%=%", ParamStream::of("k", "v"),
         "debug   2024-03-05T14:07:09.042 (thread=4294967295 process=4294967295 modulename) k=v"},
    };
    for (const LineCase& row : cases)
        EXPECT_EQ(FileLogger::formatLine(row.level, row.module, time, row.threadId, row.processId, row.text,
                                         row.parameters),
                  row.expected);
    // The same instant in UTC form ignores the fixture's zone.
    EXPECT_EQ(FileLogger::utcTimeText(time), "2024-03-05T12:07:09.042Z");
}

TEST_F(FileLoggerTest, EntriesFromLoggersAreWrittenWithinTheLevel) {
    FileLogger fileLogger;
    fileLogger.setLevel(LogLevelError);
    // Enabling leaves the directory empty: the log file comes into being with the first entry that
    // passes the level, as the two listings before and after show.
    fileLogger.enable(temp_.path() + "/logs/", "Probe");
    Logger logger;
    logger.setModule("main");

    logger.verbose("not written");
    logger.warning("not written either", ParamStream());
    EXPECT_TRUE(listDirectory(temp_ / "logs").empty());

    logger.error("value % refused", ParamStream::of("a b"));
    logger.fatal("the end");
    // The thread number is not known here and may have any length, so the padding after the origin
    // is matched loosely; the exact layout is checked in LineLayoutIsExact.
    const std::string origin = R"(\(thread=\d+ process=)" + std::to_string(getpid()) + R"( main\) *)";
    EXPECT_TRUE(matchesLines(readFile(temp_ / "logs/Probe.log"),
                             {"Opened log file at " + localTime,
                              "ERROR   " + localTime + " " + origin + " value a b refused",
                              "FATAL   " + localTime + " " + origin + " the end"}))
        << readFile(temp_ / "logs/Probe.log");
}

TEST_F(FileLoggerTest, OwnLinesForOpeningDisablingReenablingAndClosing) {
    // Existing contents are kept and an empty line sets the new opening line apart from them. In a
    // new file the opening line comes first, without an empty line.
    writeFile(temp_ / "App.log", "earlier run\n");
    {
        // The inner block ends the logger's life before the file is read, as the closing line is
        // written on destruction.
        FileLogger fileLogger;
        fileLogger.setLevel(LogLevelError);
        fileLogger.enable(temp_.path(), "App");
        logX(fileLogger);
        fileLogger.disable();
        logX(fileLogger); // dropped: not enabled
        // A trailing slash on the directory leads to the same file. Since this logger has written
        // to it before, the line says "Enabling" and not "Opened".
        fileLogger.enable(temp_.path() + "/", "App");
        logX(fileLogger);
    }
    const std::string line = "ERROR   " + localTime + R"( \(thread=1 process=2 main\) {13}x)";
    EXPECT_TRUE(
        matchesLines(readFile(temp_ / "App.log"), {"earlier run", "", "Opened log file at " + localTime, line,
                                                   "Disabling logging to this file at " + utcTime, "",
                                                   "Enabling logging to this file at " + localTime, line,
                                                   "Closing log file at " + utcTime}))
        << readFile(temp_ / "App.log");
}

TEST_F(FileLoggerTest, LevelMessagesAndBounds) {
    FileLogger fileLogger;
    EXPECT_EQ(fileLogger.getLevel(), LogLevelFlood);
    // Both neighbours of the valid range are tried: 0 is the lowest level, and 8 is still
    // accepted.
    EXPECT_THROW(fileLogger.setLevel(9), FileLogger::Level_OutOfBounds);
    EXPECT_THROW(fileLogger.setLevel(-1), FileLogger::Level_OutOfBounds);
    try {
        fileLogger.setLevel(9);
    } catch (const Exception& error) {
        EXPECT_EQ(error.getMessage(false), " Trying to set an invalid log level (9)");
    }

    struct MessageCase {
        std::string general, group, type;
        int answer;
        int levelAfter;
    };
    fileLogger.setLevel(LogLevelError);
    // The rows run in order on one logger, so each expected level builds on the rows before. "8"
    // is answered as handled but leaves the level at error; "5" then sets verbose and "0" none,
    // which the last three rows must not change. "debug" as the group is handled too, without
    // touching the level.
    const std::vector<MessageCase> cases = {
        {"debug", "level", "8", ImsAgent::Handled, LogLevelError},
        {"debug", "level", "5", ImsAgent::Handled, LogLevelVerbose},
        {"debug", "level", "0", ImsAgent::Handled, LogLevelNone},
        {"conf", "level", "3", ImsAgent::NotHandled, LogLevelNone},
        {"debug", "other", "3", ImsAgent::NotHandled, LogLevelNone},
        {"debug", "debug", "6", ImsAgent::Handled, LogLevelNone},
    };
    for (const MessageCase& row : cases) {
        ImsMessage message(row.general, row.group, row.type, nullptr);
        EXPECT_EQ(fileLogger.handleMessage(message), row.answer) << row.group << " " << row.type;
        EXPECT_EQ(fileLogger.getLevel(), row.levelAfter) << row.group << " " << row.type;
    }
}

// Loggers build and send only the entries that some receiver takes: an enabled file logger
// those up to its level, any other receiver of entries all of them.
TEST_F(FileLoggerTest, LoggersBuildOnlyEntriesThatAReceiverTakes) {
    // Lifts the global maximum and, with the message below, the logger's own level, so that the
    // receivers alone decide which entries are built.
    setMaxLogLevel(LogLevelFlood);
    Logger logger;
    ImsMessage everything("debug", "level", "8", nullptr);
    logger.handleMessage(everything);
    // Searches downwards from flood for the first level that the logger would build. The result is
    // none when even the lowest level is refused.
    const auto highestBuilt = [&logger] {
        int level = LogLevelFlood;
        while (level > LogLevelNone && !logger.isEnabled(level))
            --level;
        return level;
    };
    FileLogger fileLogger;
    // Optional, so that single steps can create and destroy these receivers while the others live
    // on.
    std::optional<FileLogger> second;
    std::optional<ZarvelTest::LogEntrySink> sink;
    struct Step {
        const char* what;
        std::function<void()> run;
        int highest;
    };
    // The steps build on each other, and the highest demand among the present receivers counts.
    // With the first logger at info, a second one at trace raises the result to trace, and its
    // removal brings it back to info. A level set on a logger that is not enabled creates no
    // demand.
    const std::vector<Step> steps = {
        {"made", [] {}, LogLevelNone},
        {"level set while not enabled", [&] { fileLogger.setLevel(LogLevelWarning); }, LogLevelNone},
        {"enabled", [&] { fileLogger.enable(temp_.path(), "Demand"); }, LogLevelWarning},
        {"level raised", [&] { fileLogger.setLevel(LogLevelDebug); }, LogLevelDebug},
        {"level message", [&] { fileLogger.handleMessage(ImsMessage("debug", "level", "4", nullptr)); },
         LogLevelInfo},
        {"second logger enabled higher",
         [&] {
             second.emplace();
             second->setLevel(LogLevelTrace);
             second->enable(temp_.path(), "Second");
         },
         LogLevelTrace},
        {"second logger gone", [&] { second.reset(); }, LogLevelInfo},
        {"another receiver", [&] { sink.emplace("nobody"); }, LogLevelFlood},
        {"other receiver gone", [&] { sink.reset(); }, LogLevelInfo},
        {"disabled", [&] { fileLogger.disable(); }, LogLevelNone},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(highestBuilt(), step.highest) << step.what;
    }
}

// The class name, the template and the one source record of the error that `step` raises.
template <class Error> void expectRaised(const std::function<void()>& step, const std::string& templateText) {
    // An exception of another type is not caught here, so it leaves the test body and fails the
    // test.
    try {
        step();
        ADD_FAILURE() << "nothing raised, expected " << templateText;
    } catch (const Error& error) {
        EXPECT_EQ(error.getTemplate(), templateText);
        EXPECT_EQ(error.getSourceList().size(), 1u) << error.getSources();
        // Only the start of the file name is compared, so the record may come from a header or a
        // source file whose name begins with FileLogger.
        EXPECT_NE(error.getSources().find("file=\"FileLogger"), std::string::npos) << error.getSources();
    }
}

TEST_F(FileLoggerTest, EnableErrors) {
    FileLogger fileLogger;
    // A regular file stands where the path needs a directory, so "plain/sub" cannot be created.
    writeFile(temp_ / "plain", "");
    expectRaised<FileLogger::Enable_EmptyBaseName>(
        [&] { fileLogger.enable(temp_.path(), ""); },
        "@file-logger.enable.empty-base-name{Trying to enable with empty file base name};");
    const std::string invalid =
        "@file-logger.enable.invalid-dir{Trying to enable with invalid log directory \"%\"};";
    expectRaised<FileLogger::Enable_InvalidDir>([&] { fileLogger.enable(temp_ / "plain\\sub", "App"); },
                                                invalid);
    try {
        fileLogger.enable(temp_ / "plain\\sub", "App");
    } catch (const Exception& error) {
        // The directory as it was passed.
        EXPECT_EQ(error.getMessage(true),
                  "Enable_InvalidDir: Trying to enable with invalid log directory \"" +
                      (temp_ / "plain\\sub") + "\"");
    }
    expectRaised<FileLogger::Enable_InvalidDir>([&] { fileLogger.enable("", "App"); }, invalid);
    // The failed attempts above must leave the logger disabled, otherwise the next call would
    // raise the already-enabled error instead.
    EXPECT_FALSE(fileLogger.isEnabled());
    // Backslashes are taken as separators.
    fileLogger.enable(temp_.path() + "\\a\\b/c", "App");
    // On success the directory is stored with forward slashes and one at the end: "\a\b/c" becomes
    // "/a/b/c/". The error message above, by contrast, quotes the path with its backslashes.
    EXPECT_EQ(fileLogger.getDirectory(), temp_.path() + "/a/b/c/");
    EXPECT_TRUE(listDirectory(temp_ / "a/b/c").empty());
    // Needs the successful enable just above; the directory and base name given here play no part
    // in the refusal.
    expectRaised<FileLogger::Enable_AlreadyEnabled>(
        [&] { fileLogger.enable(temp_.path(), "App"); },
        "@file-logger.enable.already-enabled{Trying to enable when already enabled};");
    expectRaised<FileLogger::Level_OutOfBounds>(
        [&] { fileLogger.setLevel(9); },
        "@file-logger.level.out-of-bounds{Trying to set an invalid log level (%)};");
}

TEST_F(FileLoggerTest, RotatesAboveTheLimitIntoTheMillisecondName) {
    // Opening line 43 bytes and one line of 72: the limit is reached but not exceeded.
    FileLogger fileLogger(115);
    fileLogger.setLevel(LogLevelError);
    fileLogger.enable(temp_.path(), "App");
    // Together with the time taken after the third line, this encloses the moment of rotation, so
    // the number in the new name can be checked without knowing it exactly.
    const std::uint64_t before = DateTime::now().getMilliseconds();
    logX(fileLogger);
    logX(fileLogger);
    ASSERT_EQ(listDirectory(temp_.path()), std::vector<std::string>{"App.log"});
    EXPECT_EQ(readFile(temp_ / "App.log").size(), 187u);
    logX(fileLogger);
    const std::uint64_t after = DateTime::now().getMilliseconds();

    const std::vector<std::string> names = listDirectory(temp_.path());
    ASSERT_EQ(names.size(), 2u);
    std::smatch parts;
    // The rotated file is expected first, since "-" sorts before "." in "App-" and "App.log".
    ASSERT_TRUE(std::regex_match(names[0], parts, std::regex(R"(App-(\d+)\.log)"))) << names[0];
    const std::uint64_t stamp = std::stoull(parts[1]);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    const std::string line = "ERROR   " + localTime + R"( \(thread=1 process=2 main\) {13}x)";
    EXPECT_TRUE(matchesLines(readFile(temp_ / names[0]), {"Opened log file at " + localTime, line, line,
                                                          "Rotating log file at " + utcTime}));
    // The new file names its predecessor between the opening line and the entry that caused the
    // rotation.
    EXPECT_TRUE(matchesLines(readFile(temp_ / "App.log"),
                             {"Opened log file at " + localTime,
                              "File continued from \"" + quoted(temp_ / names[0]) + "\"", line}))
        << readFile(temp_ / "App.log");
}

TEST_F(FileLoggerTest, RotationNeverReplacesAnEarlierLog) {
    struct ClashCase {
        std::vector<std::string> takenSuffixes;
        std::string expectedName;
    };
    const std::vector<ClashCase> cases = {
        {{""}, R"(App-\d+-1\.log)"},
        {{"", "-1"}, R"(App-\d+-2\.log)"},
    };
    // The links and the entry have to be finished within this time, otherwise the rotation reaches
    // a millisecond whose name is still free and gets no numbered suffix.
    const int windowMilliseconds = 3000;
    for (const ClashCase& row : cases) {
        SCOPED_TRACE(row.expectedName);
        // Each case gets a directory of its own, named by the number of suffixes, so the links of
        // one do not disturb the other.
        const std::string directory = temp_ / std::to_string(row.takenSuffixes.size());
        FileLogger fileLogger(10);
        fileLogger.setLevel(LogLevelError);
        // Has to come before the file below is written, because enabling creates the directory.
        fileLogger.enable(directory, "App");
        // Every name the rotation could choose in the next seconds, in each taken form,
        // already belongs to an earlier log (links of one file, which are quick to make).
        writeFile(directory + "/earlier", "earlier\n");
        const std::uint64_t before = DateTime::now().getMilliseconds();
        for (std::uint64_t stamp = before; stamp <= before + windowMilliseconds; ++stamp) {
            for (const std::string& suffix : row.takenSuffixes) {
                const std::string name = directory + "/App-" + std::to_string(stamp) + suffix + ".log";
                ASSERT_EQ(link((directory + "/earlier").c_str(), name.c_str()), 0);
            }
        }
        // The opening line alone exceeds the limit: rotated before the first entry.
        logX(fileLogger);

        // No earlier log was replaced: every name still leads to the one earlier file.
        struct stat earlier;
        ASSERT_EQ(stat((directory + "/earlier").c_str(), &earlier), 0);
        // Both ends of the window are included, which makes 3001 names per suffix, and "earlier"
        // itself adds one: 3002 for the first case, 6003 for the second. Replacing one of the
        // names would lower the count.
        EXPECT_EQ(earlier.st_nlink, row.takenSuffixes.size() * (windowMilliseconds + 1) + 1);
        std::vector<std::string> rotated;
        for (const std::string& name : listDirectory(directory)) {
            struct stat info;
            // The taken names share the inode of "earlier". A file with another inode that is not
            // the current log must therefore be the rotated one.
            if (name != "App.log" && stat((directory + "/" + name).c_str(), &info) == 0 &&
                info.st_ino != earlier.st_ino)
                rotated.push_back(name);
        }
        ASSERT_EQ(rotated.size(), 1u);
        EXPECT_TRUE(std::regex_match(rotated[0], std::regex(row.expectedName))) << rotated[0];
        EXPECT_TRUE(matchesLines(readFile(directory + "/" + rotated[0]),
                                 {"Opened log file at " + localTime, "Rotating log file at " + utcTime}));
        const std::string contents = readFile(directory + "/App.log");
        EXPECT_NE(contents.find("File continued from \"" + directory + "/" + rotated[0] + "\"\n"),
                  std::string::npos)
            << contents;
    }
}

TEST_F(FileLoggerTest, TheDefaultLimitIsTenMillionBytes) {
    // With the empty line and the opening line (44 bytes) the file holds exactly the limit.
    writeFile(temp_ / "App.log", std::string(FileLogger::defaultSizeLimit - 44, 'z'));
    FileLogger fileLogger;
    fileLogger.setLevel(LogLevelError);
    fileLogger.enable(temp_.path(), "App");
    // Exactly at the limit is not above it, so this line is still added and the file ends 72 bytes
    // over; the next entry rotates.
    logX(fileLogger);
    EXPECT_EQ(listDirectory(temp_.path()), std::vector<std::string>{"App.log"});
    logX(fileLogger);
    EXPECT_EQ(listDirectory(temp_.path()).size(), 2u);
}

TEST_F(FileLoggerTest, OpenWriteAndRotateErrorsLeaveTheLoggerEnabled) {
    FileLogger fileLogger(10);
    fileLogger.setLevel(LogLevelError);
    fileLogger.enable(temp_.path(), "App");
    // The opening line is over the limit of 10 already, so this entry rotates once and then lands
    // in a new file that is again too large. The next entry has to rotate too.
    logX(fileLogger);
    // The open file loses its name to a directory: rotation cannot move it away.
    ASSERT_EQ(rename((temp_ / "App.log").c_str(), (temp_ / "aside.log").c_str()), 0);
    ASSERT_EQ(mkdir((temp_ / "App.log").c_str(), 0700), 0);
    try {
        logX(fileLogger);
        ADD_FAILURE() << "no rotation error";
    } catch (const FileLogger::Log_RotateError& error) {
        EXPECT_EQ(error.getTemplate(),
                  "@file-logger.log.rotate-error{Failed to rotate file (from \"%\" to \"%\"};");
        // The old and the first new name tried, both without ".log".
        EXPECT_TRUE(std::regex_match(error.getMessage(false),
                                     std::regex(quoted(" Failed to rotate file (from \"" + (temp_ / "App") +
                                                       "\" to \"" + (temp_ / "App-")) +
                                                R"(\d+")")))
            << error.getMessage(false);
    }
    // The rotating line is written before the move is tried, so it is found at the end of
    // aside.log even though the rotation failed. Searching from the back cuts off the lines before
    // it.
    EXPECT_TRUE(
        matchesLines(readFile(temp_ / "aside.log").substr(readFile(temp_ / "aside.log").rfind("Rotating")),
                     {"Rotating log file at " + utcTime}));
    EXPECT_TRUE(fileLogger.isEnabled());
    try {
        // After the failed rotation the logger opens its file anew for the next entry, and now
        // meets the directory at that name.
        logX(fileLogger);
        ADD_FAILURE() << "no open error";
    } catch (const FileLogger::Log_FileOpenError& error) {
        EXPECT_EQ(error.getTemplate(), "@file-logger.log.file-open-error{Failed to open log file \"%\": %};");
        // The log file's path, and why.
        EXPECT_EQ(error.getMessage(false),
                  " Failed to open log file \"" + (temp_ / "App.log") + "\": it is not a regular file");
    }

    // A file that takes nothing: the opening line already fails, and the error comes out of
    // the logger entry that caused it, with the file logger's source record added.
    ASSERT_EQ(rmdir((temp_ / "App.log").c_str()), 0);
    // Set before the restart below, so that the steps are counted from here with the new setting.
    // Both are undone at the end of the test, or later tests would meet the planned failure.
    setenv("ZARVEL_TEST_FAIL_AT_STEP", "2", 1);
    ZarvelPlatform::restartFileSteps();
    Logger logger;
    try {
        logger.error("lost");
        ADD_FAILURE() << "no write error";
    } catch (const Exception& error) {
        // Compared by name because the handler takes the base type.
        EXPECT_EQ(error.getClassName(), "Log_FileWriteError");
        EXPECT_EQ(error.getTemplate(),
                  "@file-logger.log.file-write-error{Failed to write to log file \"%\": %};");
        EXPECT_EQ(error.getMessage(false),
                  " Failed to write to log file \"" + (temp_ / "App.log") + "\": No space left on device");
        EXPECT_EQ(error.getSourceList().size(), 2u);
    }
    unsetenv("ZARVEL_TEST_FAIL_AT_STEP");
    ZarvelPlatform::restartFileSteps();
}

// A line that the file cannot take says why with the reason of the call that failed, not
// one left from an earlier step: here the buffered line goes out at the flush, beyond the
// file-size limit (in a child process, the limit's signal ignored, so that the write fails).
TEST_F(FileLoggerTest, AFailedWriteSaysTheSystemsReasonOfThatWrite) {
    // The size limit and the ignored signal apply to the whole process, and a lowered hard limit
    // cannot be raised again without privileges. The child keeps both away from the other tests
    // and hands back only the message.
    const std::string message = ZarvelTest::inChildProcess([this] {
        // By default this signal ends the process; when it is ignored, the write returns an error
        // instead.
        std::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit size = {200, 200};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            return std::string("cannot limit the file size");
        FileLogger fileLogger;
        fileLogger.setLevel(LogLevelError);
        fileLogger.enable(temp_.path(), "App");
        // An earlier step's reason, which the message must not take.
        ZarvelPlatform::setLastFileError(ENOENT);
        try {
            // The opening line and two entries make 187 bytes and fit below 200. The third entry
            // would end at 259, so ten rounds are more than enough to reach the failure.
            for (int line = 0; line < 10; ++line)
                logX(fileLogger);
        } catch (const FileLogger::Log_FileWriteError& error) {
            return error.getMessage(false);
        }
        return std::string("no write error");
    });
    EXPECT_EQ(message, " Failed to write to log file \"" + (temp_ / "App.log") + "\": File too large");
    // The lines written before the limit stay.
    EXPECT_EQ(readFile(temp_ / "App.log").substr(0, 18), "Opened log file at");
}

// The log never writes through a link at its name or into anything but a regular file;
// start-up fails with the reason instead, and nothing is created at a link's target.
TEST_F(FileLoggerTest, LogFileIsNeverOpenedThroughALinkOrANonRegularFile) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> plant;
        const char* reason;
    } cases[] = {
        {"dangling link",
         [&](const std::string& at) { ASSERT_EQ(symlink((temp_ / "elsewhere").c_str(), at.c_str()), 0); },
         "it is a symbolic link, which the log never follows"},
        {"link to a file",
         [&](const std::string& at) {
             // The temporary stream is closed at the end of the statement, so the contents are in
             // the file before the logger meets the link.
             std::ofstream(temp_ / "target") << "kept\n";
             ASSERT_EQ(symlink((temp_ / "target").c_str(), at.c_str()), 0) << strerror(errno);
         },
         "it is a symbolic link, which the log never follows"},
        {"pipe", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); },
         "it is not a regular file"},
    };
    // Planted before the logger is enabled (enabling refuses it) and after (the first line
    // refuses it).
    for (const bool plantedFirst : {true, false}) {
        for (const auto& given : cases) {
            const std::string path = temp_ / "App.log";
            if (plantedFirst)
                given.plant(path);
            {
                FileLogger fileLogger;
                try {
                    fileLogger.enable(temp_.path(), "App");
                    fileLogger.setLevel(8);
                    if (!plantedFirst)
                        given.plant(path);
                    logX(fileLogger);
                    ADD_FAILURE() << given.what << ": no open error";
                } catch (const FileLogger::Log_FileOpenError& error) {
                    EXPECT_EQ(error.getMessage(false),
                              " Failed to open log file \"" + (temp_ / "App.log") + "\": " + given.reason)
                        << given.what;
                }
                // Also reached when enable itself threw, so it has to accept a logger in that
                // state. It comes before the planted entry is removed, which frees the name for
                // the next case.
                fileLogger.disable();
            }
            EXPECT_FALSE(std::filesystem::exists(temp_ / "elsewhere")) << given.what;
            // The target exists only in the case of the link to a file; its contents show that
            // nothing was written through the link.
            if (std::filesystem::exists(temp_ / "target")) {
                EXPECT_EQ(readFile(temp_ / "target"), "kept\n") << given.what;
            }
            // Removes the link or pipe itself, not what a link leads to. The target is removed
            // separately, without a check, as the other cases have none.
            EXPECT_EQ(unlink(path.c_str()), 0) << strerror(errno);
            unlink((temp_ / "target").c_str());
        }
    }
}

// Values filled into an entry come from outside: their control characters are escaped, so
// that a file name with line ends cannot forge log lines.
TEST_F(FileLoggerTest, ControlCharactersInValuesAreEscaped) {
    // Tab, carriage return and line feed get their short forms, other control characters two hex
    // digits; backslashes and the byte 0xe9 pass unchanged. The value with the zero byte needs its
    // length of 17, or it would end there, and the space after \x1b keeps "de" from being read as
    // further hex digits.
    const struct {
        std::string value;
        std::string logged;
    } cases[] = {{"plain name.dat", "plain name.dat"},
                 {"a\nINFO    forged line", "a\\nINFO    forged line"},
                 {"cr\rlf\n", "cr\\rlf\\n"},
                 {std::string("tab\tnul\0esc\x1b del\x7f", 17), "tab\\tnul\\x00esc\\x1b del\\x7f"},
                 {"back\\slash and \xe9", "back\\slash and \xe9"}};
    for (const auto& given : cases) {
        EXPECT_EQ(FileLogger::escapeControls(given.value), given.logged);
        const std::string line =
            FileLogger::formatLine(3, "Mod", 0, 1, 2, "file \"%\" done\n", ParamStream::of(given.value));
        // Only the filled-in value is escaped: the line end in the entry's own text stays a real
        // one.
        EXPECT_NE(line.find("file \"" + given.logged + "\" done\n"), std::string::npos) << line;
    }
}

} // namespace
