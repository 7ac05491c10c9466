#pragma once
// A named participant of the in-process message bus. A receiver overrides
// handleHookedMessage, checks that the hook id is one of its own and passes the message on
// to handleMessage. Handler results: 1 not handled, 2 handled, 3 handled and stop.

#include "Exception.h"
#include "ImsMessage.h"

#include <cstdint>
#include <string>

namespace ZarvelCorelib {

class Ims;
class Logger;

class ImsAgent {
public:
    ZARVEL_ERROR_CLASS(Hook_Duplicate);

    enum Result { NotHandled = 1, Handled = 2, HandledStop = 3 };

    // Binds the agent to the process's bus. An agent named "logger" is quiet: it writes no
    // debug entries of its own.
    explicit ImsAgent(const std::string& name);
    // Takes every hook that still points to this agent off the bus.
    virtual ~ImsAgent();
    ImsAgent(const ImsAgent&) = delete;
    ImsAgent& operator=(const ImsAgent&) = delete;

    virtual int handleMessage(const ImsMessage& message);
    virtual int handleHookedMessage(std::uint64_t hookId, const ImsMessage& message);

    // Broadcasts over the bus; true when some handler answered 2 or 3.
    bool sendMessage(ImsMessage& message);
    // Hands the message to the target's handleMessage directly; true unless it answered 1.
    bool sendMessage(ImsAgent* target, ImsMessage& message);

    // Sets a hook with this agent as receiver and returns its id (0 without a bus);
    // ImsAgent::Hook_Duplicate wrapping the bus's error when the agent has that pattern.
    std::uint64_t setMessageHook(bool once, const std::string& generalGlob, const std::string& groupGlob,
                                 const std::string& messageGlob, int tier);
    bool removeMessageHook(std::uint64_t id);
    bool removeMessageHook(std::uint64_t id, Ims& bus);

    const std::string& getName() const { return name_; }
    bool isQuiet() const { return quiet_; }
    // Null when the bus could not be made.
    Ims* getBus() const { return bus_; }

    // The bus's own logger, through which agents write their debug entries; null once it
    // has been destroyed at exit.
    static Logger* busLogger();

private:
    Ims* bus_;
    std::string name_;
    bool quiet_;
};

} // namespace ZarvelCorelib
