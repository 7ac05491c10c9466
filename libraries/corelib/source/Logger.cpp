/*
 * Turns log calls into messages on the bus. A named method such as info() passes its level to
 * gated(), which checks isEnabled(); log() then fills an entry and broadcasts it, and
 * logException() does so once for each exception in a tree. In the other direction, level messages
 * arrive through the hook set in the constructor and change level_, which later gate checks read.
 */
#include "Logger.h"

#include "DateTime.h"
#include "Exception.h"
#include "Ims.h"
#include "ProcessIds.h"

#include <cstdlib>

namespace ZarvelCorelib {

Logger::Logger() : ImsAgent("logger"), module_("anonymous"), level_(LogLevelTrace), levelHookId_(0) {
    try {
        // The empty message glob puts no limit on the third text, so one hook hears level messages
        // for every number.
        levelHookId_ = setMessageHook(false, "debug", "level", "", 1);
    } catch (const Exception&) {
        // A logger that cannot hear level messages still logs at its own level.
    }
}

Logger::~Logger() {
    // Id 0 means no hook was set. Removing the hook here, before the base destructor runs, takes
    // it off while the Logger overrides are still in place.
    if (levelHookId_ != 0)
        removeMessageHook(levelHookId_);
}

void Logger::setModule(const std::string& name) {
    // "configuration" becomes "configurat"; a shorter name is kept whole.
    module_ = name.substr(0, maxModuleLength);
}

void Logger::log(int level, const std::string& text, const ParamStream& parameters) {
    // An entry that no receiver would take is not built at all.
    if (!isWanted(level))
        return;
    // The entry lives on the stack and the message does not own it. That works because the bus
    // delivers before sendMessage() returns; a receiver that needs the data later must copy it.
    LogMessageParameter entry;
    entry.level = level;
    entry.module = module_;
    entry.time = DateTime::now().getMilliseconds();
    entry.threadId = ZarvelPlatform::currentThreadId();
    entry.processId = ZarvelPlatform::currentProcessId();
    entry.text = text;
    entry.parameters = parameters;
    // Level 3 is sent as ("debug", "functional", "3") and level 4 as ("debug", "debug", "4").
    // Neither group is "level", so entries do not match the loggers' own level hooks.
    ImsMessage message("debug", level < LogLevelInfo ? "functional" : "debug", std::to_string(level), &entry);
    sendMessage(message);
}

void Logger::logException(int level, const Exception& error) {
    if (!isWanted(level))
        return;
    // The recursion goes to the deepest exception first: when A holds B and B holds C, the entries
    // come out as C, B, A.
    for (const Exception& nested : error.getNested())
        logException(level, nested);
    // An exception without a template still gets an entry, so the class name shows in the log; the
    // text tells a pure container from one that carries nothing.
    if (!error.getTemplate().empty())
        log(level, error.getClassName() + ": " + error.getLogText(), error.getParameters());
    else if (!error.getNested().empty())
        log(level, error.getClassName() + ": Container for above exceptions", ParamStream());
    else
        log(level, error.getClassName() + ": <NO MESSAGE>", ParamStream());
}

// With the logger at level 4, an entry of level 5 stops here. Calling log() directly goes past
// this check.
void Logger::gated(int level, const std::string& text, const ParamStream& parameters) {
    if (isEnabled(level))
        log(level, text, parameters);
}

void Logger::gated(int level, const Exception& error) {
    if (isEnabled(level))
        logException(level, error);
}

// The named methods down to flood() only fix the level. Those without parameters hand over an
// empty ParamStream, for which ParamStream::format() leaves a "%" in the text as it is.
void Logger::fatal(const std::string& text) {
    gated(LogLevelFatal, text, ParamStream());
}
void Logger::fatal(const Exception& error) {
    gated(LogLevelFatal, error);
}
void Logger::error(const std::string& text) {
    gated(LogLevelError, text, ParamStream());
}
void Logger::error(const std::string& text, const ParamStream& parameters) {
    gated(LogLevelError, text, parameters);
}
void Logger::error(const Exception& error) {
    gated(LogLevelError, error);
}
void Logger::warning(const std::string& text, const ParamStream& parameters) {
    gated(LogLevelWarning, text, parameters);
}
void Logger::warning(const Exception& error) {
    gated(LogLevelWarning, error);
}
void Logger::info(const std::string& text) {
    gated(LogLevelInfo, text, ParamStream());
}
void Logger::info(const std::string& text, const ParamStream& parameters) {
    gated(LogLevelInfo, text, parameters);
}
void Logger::verbose(const std::string& text) {
    gated(LogLevelVerbose, text, ParamStream());
}
void Logger::verbose(const std::string& text, const ParamStream& parameters) {
    gated(LogLevelVerbose, text, parameters);
}
void Logger::verbose(const Exception& error) {
    gated(LogLevelVerbose, error);
}
void Logger::debug(const std::string& text) {
    gated(LogLevelDebug, text, ParamStream());
}
void Logger::debug(const std::string& text, const ParamStream& parameters) {
    gated(LogLevelDebug, text, parameters);
}
void Logger::debug(const Exception& error) {
    gated(LogLevelDebug, error);
}
void Logger::trace(const std::string& text) {
    gated(LogLevelTrace, text, ParamStream());
}
void Logger::trace(const std::string& text, const ParamStream& parameters) {
    gated(LogLevelTrace, text, parameters);
}
void Logger::flood(const std::string& text) {
    gated(LogLevelFlood, text, ParamStream());
}
void Logger::flood(const std::string& text, const ParamStream& parameters) {
    gated(LogLevelFlood, text, parameters);
}

int Logger::handleMessage(const ImsMessage& message) {
    // Another agent can hand over a message directly, without the hook's globs, so the types are
    // checked here too.
    if (message.generalType != "debug" || message.groupType != "level")
        return NotHandled;
    const long level = std::strtol(message.messageType.c_str(), nullptr, 10);
    // With a maximum of 5, "5" is taken, while "6" leaves the level as it was.
    if (level >= 0 && level <= maxLogLevel())
        level_.store(static_cast<int>(level));
    // Answers handled without stop, so the same message goes on to the hooks of other loggers.
    return Handled;
}

int Logger::handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) {
    if (hookId != levelHookId_)
        return NotHandled;
    return handleMessage(message);
}

} // namespace ZarvelCorelib
