/*
 * Implements the copying, ownership and debug text of a bus message. The payload pointer is shared
 * by copies, while the duty to delete it stays with a message whose ownsParameter was set after
 * construction.
 */
#include "ImsMessage.h"

namespace ZarvelCorelib {

ImsMessage::ImsMessage() : parameter(nullptr), ownsParameter(false), sender(nullptr) {}

ImsMessage::ImsMessage(const std::string& general, const std::string& group, const std::string& message,
                       ImsMessageParameter* payload)
    : generalType(general), groupType(group), messageType(message), parameter(payload), ownsParameter(false),
      sender(nullptr) {}

ImsMessage::ImsMessage(const ImsMessage& other)
    : generalType(other.generalType), groupType(other.groupType), messageType(other.messageType),
      parameter(other.parameter), ownsParameter(false), sender(other.sender) {}

ImsMessage& ImsMessage::operator=(const ImsMessage& other) {
    // Going on with the same object would clear its ownership flag below.
    if (this == &other)
        return *this;
    // An owned payload is deleted unless the other message points to the same one, which would
    // leave the pointer taken below dangling.
    if (ownsParameter && parameter != other.parameter)
        delete parameter;
    generalType = other.generalType;
    groupType = other.groupType;
    messageType = other.messageType;
    parameter = other.parameter;
    ownsParameter = false;
    sender = other.sender;
    return *this;
}

ImsMessage::~ImsMessage() {
    if (ownsParameter)
        delete parameter;
}

std::string ImsMessage::toString() const {
    return "\tGeneral type: " + generalType + "\n\tGroup type  : " + groupType +
           "\n\tMessage type: " + messageType;
}

} // namespace ZarvelCorelib
