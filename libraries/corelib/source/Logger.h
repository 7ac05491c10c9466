#pragma once
// The log front end that every component owns: a module name and a level. An entry that
// passes the logger's level and the process-wide maximum level is sent as a message on the
// bus to whatever file loggers exist; the logger itself writes nothing. An entry that no
// receiver on the bus would take (see Ims::logEntryDemand) is neither built nor sent.

#include "Ims.h"
#include "ImsAgent.h"
#include "ImsMessageParameter.h"
#include "LogLevels.h"
#include "ParamStream.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ZarvelCorelib {

class Exception;

class Logger : public ImsAgent {
public:
    // One log entry, the payload of the bus's ("debug", "functional" or "debug", level)
    // messages.
    class LogMessageParameter : public ImsMessageParameter {
    public:
        int level = 0;
        std::string module;
        std::uint64_t time = 0; // DateTime milliseconds, UTC
        std::uint32_t threadId = 0;
        std::uint32_t processId = 0;
        std::string text; // template with "%" placeholders
        ParamStream parameters;
    };

    static constexpr std::size_t maxModuleLength = 10;

    // Module "anonymous", level 7, and a hook on ("debug", "level", "") in tier 1.
    Logger();
    ~Logger() override;

    // The module becomes the name cut to its first 10 characters.
    void setModule(const std::string& name);
    const std::string& getModule() const { return module_; }
    int getLevel() const { return level_.load(); }
    // An entry of `level` passes the logger's level and the process-wide maximum, and some
    // receiver would take it. Callers check it before building an entry's parameters.
    // Inline: hot paths ask it for every step they might trace.
    bool isEnabled(int level) const {
        return level_.load() >= level && maxLogLevel() >= level && isWanted(level);
    }
    bool isDebugEnabled() const { return isEnabled(LogLevelDebug); }

    // Sends one entry without the level gates (dropped only when no receiver would take it).
    void log(int level, const std::string& text, const ParamStream& parameters);
    // Logs the nested exceptions of `error` (oldest first) and then `error`, without gate.
    void logException(int level, const Exception& error);

    void fatal(const std::string& text);
    void fatal(const Exception& error);
    void error(const std::string& text);
    void error(const std::string& text, const ParamStream& parameters);
    void error(const Exception& error);
    void warning(const std::string& text, const ParamStream& parameters);
    void warning(const Exception& error);
    void info(const std::string& text);
    void info(const std::string& text, const ParamStream& parameters);
    void verbose(const std::string& text);
    void verbose(const std::string& text, const ParamStream& parameters);
    void verbose(const Exception& error);
    void debug(const std::string& text);
    void debug(const std::string& text, const ParamStream& parameters);
    void debug(const Exception& error);
    void trace(const std::string& text);
    void trace(const std::string& text, const ParamStream& parameters);
    void flood(const std::string& text);
    void flood(const std::string& text, const ParamStream& parameters);

    // ("debug", "level", n) sets the level to n when 0 <= n <= the process-wide maximum,
    // and answers 2 either way; everything else answers 1.
    int handleMessage(const ImsMessage& message) override;
    int handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) override;

private:
    // Some receiver on the bus takes entries of this level.
    bool isWanted(int level) const {
        const Ims* bus = getBus();
        return bus != nullptr && bus->logEntryDemand() >= level;
    }
    void gated(int level, const std::string& text, const ParamStream& parameters);
    void gated(int level, const Exception& error);

    std::string module_;
    // Changed by level messages, which may come from another thread than the entries.
    std::atomic<int> level_;
    std::uint64_t levelHookId_;
};

} // namespace ZarvelCorelib
