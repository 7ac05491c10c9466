/*
 * Connects a named agent to the message bus and writes debug entries about what the agent does
 * there. Sending, hooking and unhooking follow one path: debugLogger() decides whether an entry is
 * worth building, then the call goes on to the bus, or reports failure when there is none. The
 * entries go through one shared Logger, which is itself an agent on the same bus, so the quiet
 * flag and the "debug" type tests keep logging from feeding itself. A flag that outlives the
 * shared Logger covers agents used late during exit.
 */
#include "ImsAgent.h"

#include "Ims.h"
#include "LogLevels.h"
#include "Logger.h"
#include "ParamStream.h"

#include <atomic>

namespace ZarvelCorelib {
namespace {

// The bus's own logger: built during static initialisation (or earlier, by the first agent
// that needs it) and destroyed at exit. The flag tells agents destroyed after it that it
// is gone; being constant-initialised it outlives every other static.
std::atomic<bool> busLoggerGone{false};

struct BusLogger {
    Logger logger;
    // The destructor body runs before the member is destroyed, so the flag is already set while
    // the logger is going away.
    ~BusLogger() { busLoggerGone.store(true); }
};

BusLogger& busLoggerHolder() {
    static BusLogger holder;
    return holder;
}

// Forces the holder to be built during static initialisation even when no agent has asked for it
// yet.
const bool busLoggerBuilt = (busLoggerHolder(), true);

// The bus's logger when an agent's debug entries at `level` would be written.
Logger* debugLogger(bool quiet, int level) {
    // The cheap tests come first, so a caller skips building message texts when nothing would be
    // written.
    if (quiet || maxLogLevel() < level)
        return nullptr;
    Logger* logger = ImsAgent::busLogger();
    if (logger == nullptr || !logger->isEnabled(level))
        return nullptr;
    return logger;
}

} // namespace

Logger* ImsAgent::busLogger() {
    (void)busLoggerBuilt;
    if (busLoggerGone.load())
        return nullptr;
    return &busLoggerHolder().logger;
}

ImsAgent::ImsAgent(const std::string& name) : bus_(nullptr), name_(name), quiet_(name == "logger") {
    // The shared logger is itself an agent named "logger". Asking for busLogger() while it is
    // being built would re-enter the initialisation of its own static holder, so quiet agents skip
    // this.
    if (!quiet_) {
        if (Logger* logger = busLogger()) {
            // Only a module that is still unset or at its default is renamed; a name given earlier
            // stays.
            if (logger->getModule().empty() || logger->getModule() == "anonymous")
                logger->setModule("imsagent");
        }
    }
    try {
        bus_ = &Ims::instance();
    } catch (const Exception&) {
        // Without a bus the agent sends nothing and sets no hook.
    }
}

ImsAgent::~ImsAgent() {
    // Reaches hooks on every bus, not just bus_, because an agent may also have been hooked to
    // another one.
    Ims::forgetAgent(this);
}

int ImsAgent::handleMessage(const ImsMessage&) {
    return NotHandled;
}

int ImsAgent::handleHookedMessage(std::uint64_t, const ImsMessage&) {
    return NotHandled;
}

bool ImsAgent::sendMessage(ImsMessage& message) {
    message.sender = this;
    // Log entries travel as "debug" messages themselves; tracing them would produce further
    // entries about entries.
    if (message.generalType != "debug") {
        if (Logger* logger = debugLogger(quiet_, LogLevelTrace))
            logger->trace("ImsAgent::sendMessage:\n%", ParamStream::of(message.toString()));
    }
    if (bus_ == nullptr)
        return false;
    return bus_->send(message);
}

bool ImsAgent::sendMessage(ImsAgent* target, ImsMessage& message) {
    message.sender = this;
    if (target == nullptr)
        return false;
    if (message.generalType != "debug") {
        if (Logger* logger = debugLogger(quiet_, LogLevelTrace))
            logger->trace("ImsAgent::sendMessage: To \"%\":\n%",
                          ParamStream::of(target->getName(), message.toString()));
    }
    // Goes past the bus and its hooks. An answer of 2 or 3 both give true.
    return target->handleMessage(message) != NotHandled;
}

std::uint64_t ImsAgent::setMessageHook(bool once, const std::string& generalGlob,
                                       const std::string& groupGlob, const std::string& messageGlob,
                                       int tier) {
    if (generalGlob != "debug") {
        if (Logger* logger = debugLogger(quiet_, LogLevelVerbose))
            logger->verbose("ImsAgent::setMessageHook: Setting hook:\n\t%\n\t%\n\t%\n\t%",
                            ParamStream::of(once ? "yes" : "no", generalGlob, groupGlob, messageGlob));
    }
    if (bus_ == nullptr)
        return 0;
    try {
        return bus_->setHook(this, once, generalGlob, groupGlob, messageGlob, tier);
    } catch (const Exception& error) {
        throw Hook_Duplicate(ZARVEL_LOGSRC, error);
    }
}

bool ImsAgent::removeMessageHook(std::uint64_t id) {
    if (Logger* logger = debugLogger(quiet_, LogLevelVerbose))
        logger->verbose("ImsAgent::removeMessageHook: Removing hook %", ParamStream::of(id));
    if (bus_ == nullptr)
        return false;
    return bus_->removeHook(id);
}

bool ImsAgent::removeMessageHook(std::uint64_t id, Ims& bus) {
    if (Logger* logger = debugLogger(quiet_, LogLevelVerbose))
        logger->verbose("ImsAgent::removeMessageHook: Removing hook % from specific IMS system",
                        ParamStream::of(id));
    return bus.removeHook(id);
}

} // namespace ZarvelCorelib
