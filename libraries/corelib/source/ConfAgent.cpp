/*
 * Turns a configuration question into a message on the bus and the answer back into a value or an
 * error. A reader such as queryString makes a parameter that points at its own local variable;
 * query or getLocal then takes ownership, sends it and switches on the result that the receiver
 * wrote into it. The value itself travels through that pointer, so a reader returns only when no
 * error was raised.
 */
#include "ConfAgent.h"

#include "ConfTypes.h"

#include <memory>
#include <new>

namespace ZarvelCorelib {

ConfAgent::ConfAgent() : ImsAgent("conf-agent") {}

void ConfAgent::query(ConfQueryParam* given) {
    // Owned from here on, so that an error passing through the send does not leak it.
    std::unique_ptr<ConfQueryParam> parameter(given);
    // The readers allocate with nothrow new, so running out of memory for the parameter arrives
    // here as null instead of as std::bad_alloc.
    if (!parameter)
        ZARVEL_THROW(Query_OutOfMemory, outOfMemoryTemplate);
    ImsMessage message("conf", "query", "", parameter.get());
    if (!sendMessage(message))
        ZARVEL_THROW(
            Query_ImsNotWorking,
            "@conf-agent.query.ims-not-working{Failed to query configuration entry \"%\" because IMS isn't "
            "working};",
            parameter->path);
    // A reference is enough because the parameter lives until the function is left; getLocal
    // deletes its parameter earlier and needs copies.
    const std::string& path = parameter->path;
    switch (parameter->result) {
    case ConfQueryParam::ResultNotFound:
        ZARVEL_THROW(Query_NotFound, "@conf-agent.query.not-found{Configuration entry \"%\" was not found};",
                     path);
    case ConfQueryParam::ResultWrongType:
        ZARVEL_THROW(Query_WrongType,
                     "@conf-agent.query.wrong-type{Configuration entry \"%\" is not of requested type (%)};",
                     path, confTypeName(parameter->valueType));
    // Raised as Query_WrongType too, so a catcher of that class gets both cases and only the text
    // tells them apart; getLocal has a separate class for this one.
    case ConfQueryParam::ResultUnknownType:
        ZARVEL_THROW(
            Query_WrongType,
            "@conf-agent.query.unknown-type{Got request for configuration entry \"%\" of type %, but no such "
            "type is defined};",
            path, confTypeName(parameter->valueType));
    // The braces give kind its own scope, since a later case label may not jump over its
    // initialisation. A parameter without "ltype" is reported with an empty kind.
    case ConfQueryParam::ResultBadListKind: {
        auto kind = parameter->attributes.find("ltype");
        ZARVEL_THROW(
            Query_BadListKind,
            "@conf-agent.query.bad-list-kind{Cannot set list entry \"%\" from a value of kind \"%\"};", path,
            kind == parameter->attributes.end() ? std::string() : kind->second);
    }
    case ConfQueryParam::ResultInvalidPath:
        ZARVEL_THROW(Query_InvalidPath,
                     "@conf-agent.query.invalid-path{Invalid configuration node path \"%\"};", path);
    case ConfQueryParam::ResultFailedToRemove:
        ZARVEL_THROW(Query_FailedToRemove,
                     "@conf-agent.query.failed-to-remove{Failed to remove configuration node at \"%\"};",
                     path);
    // Any result not listed above passes as success, so a new failing code needs a case of its
    // own.
    default:
        break;
    }
}

void ConfAgent::getLocal(SystemQueryParam* given) {
    std::unique_ptr<SystemQueryParam> parameter(given);
    if (!parameter)
        ZARVEL_THROW(GetLocal_OutOfMemory, outOfMemoryTemplate);
    ImsMessage message("system", "query", "", parameter.get());
    bool handled = sendMessage(message);
    // Everything the errors below need is copied out before the reset, which deletes the parameter
    // while the message still holds its address; neither may be used to reach it after that.
    const std::string key = parameter->key;
    const int type = parameter->type;
    const int result = parameter->result;
    const std::string failure = parameter->failure;
    parameter.reset();
    if (!handled)
        ZARVEL_THROW(
            GetLocal_ImsNotWorking,
            "@conf-agent.get-local.ims-not-working{Failed to query local configuration key \"%\" because IMS "
            "isn't working};",
            key);
    switch (result) {
    case SystemQueryParam::ResultNotFound:
        ZARVEL_THROW(GetLocal_NotFound,
                     "@conf-agent.get-local.not-found{Configuration key \"%\" was not found};", key);
    case SystemQueryParam::ResultWrongType:
        ZARVEL_THROW(
            GetLocal_WrongType,
            "@conf-agent.get-local.wrong-type{Configuration key \"%\" is not of requested type (%)};", key,
            confTypeName(type));
    case SystemQueryParam::ResultUnknownType:
        ZARVEL_THROW(
            GetLocal_UnknownType,
            "@conf-agent.get-local.unknown-type{Got request for configuration key \"%\" of type %, but no "
            "such type is defined};",
            key, confTypeName(type));
    case SystemQueryParam::ResultNoAccess:
        ZARVEL_THROW(GetLocal_NoAccess,
                     "@conf-agent.get-local.no-access{Got request for configuration key \"%\" of type %, but "
                     "failed to get access to it: %};",
                     key, confTypeName(type), failure);
    default:
        break;
    }
}

std::string ConfAgent::queryString(const std::string& path) {
    std::string value;
    query(new (std::nothrow) ConfQueryParam(path, ConfTypeString, &value, false));
    return value;
}

std::string ConfAgent::queryDir(const std::string& path) {
    std::string value;
    // The base does not convert between node types: a string node asked for as a directory raises
    // Query_WrongType.
    query(new (std::nothrow) ConfQueryParam(path, ConfTypeDir, &value, false));
    return value;
}

std::string ConfAgent::getLocalString(const std::string& key, bool perUser) {
    std::string value;
    getLocal(new (std::nothrow) SystemQueryParam(key, ConfTypeLocalString, &value, perUser));
    return value;
}

} // namespace ZarvelCorelib
