// The logger front end: level names, the two gates, level messages, the entries it sends
// and how it logs exceptions.

#include "Logger.h"
#include "DateTime.h"
#include "Exception.h"
#include "Ims.h"
#include "LogEntrySink.h"
#include "LogLevels.h"
#include "MaxLogLevelGuard.h"
#include "ProcessIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZarvelCorelib;

namespace {

using EntrySink = ZarvelTest::LogEntrySink;

// Sets one logger's level through its own level message.
int sendLevel(Logger& logger, const std::string& level) {
    // The message goes straight to this logger's handler and not over the bus, so the other
    // loggers of the process keep their levels.
    ImsAgent sender("level-sender");
    ImsMessage message("debug", "level", level, nullptr);
    return logger.handleMessage(message);
}

TEST(LogLevels, NamesAndNumbers) {
    // 9 and -1 sit just outside the named range of 0 to 8, and both give "undefined".
    const std::vector<std::pair<int, std::string>> names = {
        {0, "none"},  {1, "fatal"}, {2, "error"}, {3, "warning"},   {4, "info"},      {5, "verbose"},
        {6, "debug"}, {7, "trace"}, {8, "flood"}, {9, "undefined"}, {-1, "undefined"}};
    for (const auto& [number, name] : names)
        EXPECT_EQ(logLevelName(number), name) << number;
    // The lookup ignores case but not blanks: "WARNING" gives 3, while "verbose " gives 0. An
    // unknown or empty name gives 0 as well, the number of "none", so a caller can't tell them
    // apart by the result.
    const std::vector<std::pair<std::string, int>> numbers = {{"WARNING", 3}, {"Flood", 8},    {"trace", 7},
                                                              {"none", 0},    {"verbose ", 0}, {" info", 0},
                                                              {"", 0},        {"x", 0}};
    for (const auto& [name, number] : numbers)
        EXPECT_EQ(logLevelFromName(name), number) << name;
}

TEST(Logger, EntriesPassTheLoggersLevelAndTheProcessMaximum) {
    // An entry is sent when its level is above neither the logger's level nor the maximum. With
    // logger 7 and maximum 2, entry 2 passes and entry 3 is stopped.
    struct GateCase {
        int loggerLevel;
        int maximum;
        int entryLevel;
        bool sent;
    };
    const std::vector<GateCase> cases = {
        {7, 7, 8, false}, {7, 7, 7, true}, {7, 2, 3, false}, {7, 2, 2, true},  {7, 2, 1, true},
        {3, 7, 4, false}, {3, 7, 3, true}, {0, 7, 1, false}, {5, 8, 6, false}, {8, 8, 8, true},
        {6, 0, 1, false}, {4, 4, 4, true}, {4, 5, 5, false}, {5, 4, 5, false},
    };
    // The guard stands before the first change, so the old maximum also returns when an ASSERT
    // leaves the test early.
    MaxLogLevelGuard restore;
    Logger logger;
    logger.setModule("gates");
    EntrySink sink("gates");
    for (const GateCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "logger " << c.loggerLevel << " maximum " << c.maximum << " entry " << c.entryLevel);
        // Level messages have to stay within the maximum, so it is raised before the level is
        // sent. Otherwise the 0 left by row {6, 0, 1} would stand in the way of level 4 in the
        // next row.
        setMaxLogLevel(8);
        EXPECT_EQ(sendLevel(logger, std::to_string(c.loggerLevel)), ImsAgent::Handled);
        ASSERT_EQ(logger.getLevel(), c.loggerLevel);
        // The row's maximum comes in only after the level is set, which makes pairs such as level
        // 7 under maximum 2 possible.
        setMaxLogLevel(c.maximum);
        sink.entries.clear();
        // Each level has a method of its own. A row with an entry level outside 1 to 8 would log
        // nothing here.
        switch (c.entryLevel) {
        case 1:
            logger.fatal("entry");
            break;
        case 2:
            logger.error("entry");
            break;
        case 3:
            logger.warning("entry", ParamStream());
            break;
        case 4:
            logger.info("entry");
            break;
        case 5:
            logger.verbose("entry");
            break;
        case 6:
            logger.debug("entry");
            break;
        case 7:
            logger.trace("entry");
            break;
        case 8:
            logger.flood("entry");
            break;
        }
        // This has to be an ASSERT, because the checks below read entries[0].
        ASSERT_EQ(sink.entries.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sink.entries[0].fields.level, c.entryLevel);
            // Levels 1 to 3 go out in the group "functional" and 4 to 8 in "debug". The message
            // type is the level as text, so a warning is "functional" with "3".
            EXPECT_EQ(sink.entries[0].group, c.entryLevel < 4 ? "functional" : "debug");
            EXPECT_EQ(sink.entries[0].messageType, std::to_string(c.entryLevel));
        }
        // Asks both gates about level 6 without sending an entry: logger 7 with maximum 7 gives
        // true, logger 7 with maximum 2 gives false.
        EXPECT_EQ(logger.isDebugEnabled(), c.loggerLevel >= 6 && c.maximum >= 6);
    }
}

TEST(Logger, LevelMessagesStayWithinTheProcessMaximum) {
    MaxLogLevelGuard restore;
    Logger logger;
    EXPECT_EQ(logger.getLevel(), 7);
    // Handled only says that the message was one for the logger. 9 and -1 are both answered with
    // it and leave the level at 7.
    EXPECT_EQ(sendLevel(logger, "9"), ImsAgent::Handled);
    EXPECT_EQ(logger.getLevel(), 7);
    EXPECT_EQ(sendLevel(logger, "-1"), ImsAgent::Handled);
    EXPECT_EQ(logger.getLevel(), 7);
    EXPECT_EQ(sendLevel(logger, "3"), ImsAgent::Handled);
    EXPECT_EQ(logger.getLevel(), 3);
    EXPECT_EQ(sendLevel(logger, "abc"), ImsAgent::Handled); // strtol gives 0
    EXPECT_EQ(logger.getLevel(), 0);
    // General type and group type must both fit: "debug" with "debug" and "conf" with "level" are
    // each turned down, whatever level they carry.
    EXPECT_EQ(logger.handleMessage(ImsMessage("debug", "debug", "3", nullptr)), ImsAgent::NotHandled);
    EXPECT_EQ(logger.handleMessage(ImsMessage("conf", "level", "3", nullptr)), ImsAgent::NotHandled);
    // Over the bus: every logger of the process hears the broadcast on its level hook.
    setMaxLogLevel(8);
    ImsAgent sender("level-sender");
    ImsMessage broadcast("debug", "level", "8", nullptr);
    EXPECT_TRUE(sender.sendMessage(broadcast));
    EXPECT_EQ(logger.getLevel(), 8);
    // On the hook path the hook number counts too. With 999999 a message that handleMessage would
    // take is not handled, and the level stays 8.
    EXPECT_EQ(logger.handleHookedMessage(999999, ImsMessage("debug", "level", "2", nullptr)),
              ImsAgent::NotHandled);
    EXPECT_EQ(logger.getLevel(), 8);
    // MaxLogLevelGuard puts back only the maximum. The levels raised by the broadcast need this
    // second one, or later tests in the process would start with loggers at 8.
    ImsMessage back("debug", "level", "7", nullptr); // the process's other loggers too
    sender.sendMessage(back);
}

TEST(Logger, AnEntryCarriesModuleTimeIdsTextAndParameters) {
    Logger logger;
    // setModule keeps the first 10 characters, and the sink below has to be given that shortened
    // name.
    logger.setModule("fourteen-chars");
    EXPECT_EQ(logger.getModule(), "fourteen-c");
    EntrySink sink("fourteen-c");
    // The two clock readings enclose the call. The bounds allow equality because all three times
    // can fall in the same millisecond.
    const std::uint64_t before = DateTime::now().getMilliseconds();
    logger.error("Failed % times in \"%\"", ParamStream::of(3, std::string("x")));
    const std::uint64_t after = DateTime::now().getMilliseconds();
    ASSERT_EQ(sink.entries.size(), 1u);
    const Logger::LogMessageParameter& entry = sink.entries[0].fields;
    EXPECT_EQ(entry.level, 2);
    EXPECT_EQ(entry.module, "fourteen-c");
    EXPECT_GE(entry.time, before);
    EXPECT_LE(entry.time, after);
    EXPECT_EQ(entry.threadId, ZarvelPlatform::currentThreadId());
    EXPECT_EQ(entry.processId, ZarvelPlatform::currentProcessId());
    // The entry carries the template with its placeholders still in it, and the parameters travel
    // beside it. Only the filled form shows 3 and x.
    EXPECT_EQ(entry.text, "Failed % times in \"%\"");
    EXPECT_EQ(sink.entries[0].filled, "Failed 3 times in \"x\"");
}

TEST(Logger, ExceptionsAreLoggedInnermostFirst) {
    Logger logger;
    logger.setModule("errors");
    EntrySink sink("errors");

    // The log source keeps the file name and drops its directory: "dir/Thing.cpp" shows as
    // "Thing.cpp" in the entry.
    const Exception raised("@a.b{Value % is wrong};", makeLogSrc("dir/Thing.cpp", 12), ParamStream::of(5));
    const Exception wrapper(makeLogSrc("Outer.cpp", 30), raised);
    logger.error(wrapper);
    ASSERT_EQ(sink.entries.size(), 2u);
    EXPECT_EQ(sink.entries[0].fields.text,
              "Exception: @a.b{Value % is wrong}; @logsrc{file=\"Thing.cpp\" line=12};");
    EXPECT_EQ(sink.entries[0].filled,
              "Exception: @a.b{Value 5 is wrong}; @logsrc{file=\"Thing.cpp\" line=12};");
    EXPECT_EQ(sink.entries[1].fields.text, "Exception: Container for above exceptions");
    EXPECT_EQ(sink.entries[1].fields.parameters.size(), 0u);

    sink.entries.clear();
    logger.fatal(Exception());
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].fields.text, "Exception: <NO MESSAGE>");
    EXPECT_EQ(sink.entries[0].fields.level, 1);

    // The exception forms pass the gate of their level first; logException does not.
    sink.entries.clear();
    logger.debug(raised);
    EXPECT_EQ(sink.entries.size(), 1u);
    MaxLogLevelGuard restore;
    setMaxLogLevel(2);
    // Verbose is 5 and warning is 3, both above the maximum of 2, so the count stays at the one
    // entry from the debug call.
    logger.verbose(raised);
    logger.warning(raised);
    EXPECT_EQ(sink.entries.size(), 1u);
    // This writes level 5 under a maximum of 2, so a caller of logException has to ask the gate
    // itself if the entry should obey it.
    logger.logException(5, raised);
    EXPECT_EQ(sink.entries.size(), 2u);
    EXPECT_EQ(sink.entries[1].fields.level, 5);
}

TEST(ImsAgentEntries, AgentsWriteDebugEntriesOnTheBussOwnLogger) {
    ASSERT_NE(ImsAgent::busLogger(), nullptr);
    ImsAgent agent("conf-agent");
    EXPECT_EQ(ImsAgent::busLogger()->getModule(), "imsagent");
    EntrySink sink("imsagent");
    MaxLogLevelGuard restore;
    // The three maxima separate the cases: 7 lets verbose (5) and trace (7) entries through, 6
    // only the verbose ones, and 4 neither.
    for (int maximum : {7, 6, 4}) {
        SCOPED_TRACE(maximum);
        setMaxLogLevel(maximum);
        sink.entries.clear();
        const std::uint64_t id = agent.setMessageHook(false, "conf", "query", "", 1);
        // Setting a hook on "debug" messages writes no entry, and neither does sending such a
        // message further down. Removing the hook does write one, as it does for the other hook.
        const std::uint64_t debugId = agent.setMessageHook(true, "debug", "x*", "?", 1);
        ImsMessage query("conf", "query", "", nullptr);
        agent.sendMessage(query);
        ImsMessage direct("system", "query", "1", nullptr);
        agent.sendMessage(&agent, direct);
        ImsMessage debug("debug", "x", "y", nullptr);
        agent.sendMessage(debug);
        agent.removeMessageHook(id);
        agent.removeMessageHook(debugId, Ims::instance());
        const std::vector<std::string> texts = sink.lines();
        std::vector<std::string> expected;
        if (maximum > 4)
            expected.push_back("verbose ImsAgent::setMessageHook: Setting hook:\n\tno\n\tconf\n\tquery\n\t");
        if (maximum > 6) {
            expected.push_back(
                "trace ImsAgent::sendMessage:\n\tGeneral type: conf\n\tGroup type  : query\n\tMessage "
                "type: ");
            expected.push_back(
                "trace ImsAgent::sendMessage: To \"conf-agent\":\n\tGeneral type: system\n\tGroup "
                "type  : query\n\tMessage type: 1");
        }
        if (maximum > 4) {
            expected.push_back("verbose ImsAgent::removeMessageHook: Removing hook " + std::to_string(id));
            expected.push_back("verbose ImsAgent::removeMessageHook: Removing hook " +
                               std::to_string(debugId) + " from specific IMS system");
        }
        // Comparing the whole list also checks the order and that the "debug" hook and message
        // added nothing.
        EXPECT_EQ(texts, expected);
    }
    // A quiet agent writes none.
    sink.entries.clear();
    // The loop ends with a maximum of 4, under which any agent would look quiet, so it has to be
    // raised first.
    setMaxLogLevel(7);
    ImsAgent quiet("logger");
    // The agent called "conf-agent" writes two verbose entries for these same two calls.
    quiet.removeMessageHook(quiet.setMessageHook(false, "conf", "query", "", 1));
    EXPECT_TRUE(sink.entries.empty());
}

TEST(Logger, LoggingWithoutAnyReceiverIsQuiet) {
    Logger logger;
    logger.setModule("nobody");
    EXPECT_NO_THROW(logger.error("nobody listens"));
    // Level 9 lies above the named levels, and log must take it without throwing.
    EXPECT_NO_THROW(logger.log(9, "any level", ParamStream()));
}

} // namespace
