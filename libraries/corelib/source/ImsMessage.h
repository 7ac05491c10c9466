#pragma once
// One message of the in-process message bus: three type texts (general, group, message
// type), an optional payload and the sending agent. As a hook pattern the three texts
// are globs.

#include "ImsMessageParameter.h"

#include <string>

namespace ZarvelCorelib {

class ImsAgent;

class ImsMessage {
public:
    ImsMessage();
    ImsMessage(const std::string& generalType, const std::string& groupType, const std::string& messageType,
               ImsMessageParameter* parameter);
    // A copy never owns the payload: only the original deletes it, so that a payload is
    // deleted once however often its message was copied.
    ImsMessage(const ImsMessage& other);
    ImsMessage& operator=(const ImsMessage& other);
    // Deletes the payload when the message owns it.
    ~ImsMessage();

    // "\tGeneral type: ...\n\tGroup type  : ...\n\tMessage type: ..." for debug entries.
    std::string toString() const;

    std::string generalType;
    std::string groupType;
    std::string messageType;
    ImsMessageParameter* parameter;
    bool ownsParameter;
    ImsAgent* sender;
};

} // namespace ZarvelCorelib
