/*
 * Answers "system" messages that read facts about the machine or read and write values under one
 * fixed registry key. The constructor registers one hook for queries and one for sets; a message
 * arriving through either is routed by its group type, then by the type in its SystemQueryParam.
 * That parameter object carries everything both ways: the key, a typeless pointer to the caller's
 * variable and a result code. The code here writes the result code only on failure, so after a
 * success it still holds what it held before.
 */
#include "SystemBase.h"

#include "ConfTypes.h"
#include "HostInfo.h"
#include "StringTools.h"
#include "WinRegistry.h"

#include <cstdlib>
#include <list>
#include <map>

namespace ZarvelCorelib {

namespace {

// A new key needs three matching changes: a constant here, its name in systemKeys() and a case in
// querySystem(). With a name but no case, the query would end as handled with the caller's text
// unchanged.
enum SystemKey {
    SysHostName = 1,
    SysMachineName,
    SysPlatform,
    SysOs,
    SysOsVersion,
    SysOsLang,
    SysKeyboardLang,
    SysKeyboardType,
    SysArch,
    SysDomain,
    SysCurrentUser,
    SysOsBits,
    SysGroups,
    SysGroupUsers,
    SysUserGroups,
    SysIp,
    SysDiskSerial,
};

// The map is built on the first call and shared from then on. Lookup is exact and case-sensitive:
// "os" is found, "OS" is not.
const std::map<std::string, int>& systemKeys() {
    static const std::map<std::string, int> keys = {
        {"hostname", SysHostName},
        {"machinename", SysMachineName},
        {"platform", SysPlatform},
        {"os", SysOs},
        {"osversion", SysOsVersion},
        {"oslang", SysOsLang},
        {"keyboardlang", SysKeyboardLang},
        {"keyboardtype", SysKeyboardType},
        {"arch", SysArch},
        {"domain", SysDomain},
        {"currentuser", SysCurrentUser},
        {"osbits", SysOsBits},
        {"groups", SysGroups},
        {"groupusers", SysGroupUsers},
        {"usergroups", SysUserGroups},
        {"ip", SysIp},
        {"diskserial", SysDiskSerial},
    };
    return keys;
}

// Appends each item and a line feed, then takes the last line feed off again. Only what
// was appended is removed: an empty list leaves the caller's text as it was.
template <class Items> void appendLines(std::string& text, const Items& items) {
    // The items "a" and "b" appended to an empty text give "a\nb".
    for (const std::string& item : items)
        text += item + "\n";
    if (!items.empty())
        text.pop_back();
}

// Has no backslash at its end; localLocation adds one when the key names a subkey.
const char* const localRoot = "SOFTWARE\\Zarvel";

} // namespace

// Both hook ids must be kept, since handleHookedMessage compares against them and the destructor
// needs them for removal. A failed registration reaches the creator as
// SystemBase_FailedToSetIMSHook with the original error passed along.
SystemBase::SystemBase() : ImsAgent("system-base") {
    try {
        queryHook_ = setMessageHook(false, "system", "query", "", 1);
        setHook_ = setMessageHook(false, "system", "set", "", 1);
    } catch (const Exception& error) {
        throw SystemBase_FailedToSetIMSHook(ZARVEL_LOGSRC, error);
    }
}

// Exceptions from the removal are swallowed here because one leaving a destructor would terminate
// the program.
SystemBase::~SystemBase() {
    try {
        removeMessageHook(queryHook_);
        removeMessageHook(setHook_);
    } catch (const Exception&) {
    }
}

int SystemBase::handleHookedMessage(std::uint64_t hookId, const ImsMessage& message) {
    if (hookId != queryHook_ && hookId != setHook_)
        return NotHandled;
    return handleMessage(message);
}

// Looks at the message alone and not at the hook it came through, so the general and group types
// are tested here again.
int SystemBase::handleMessage(const ImsMessage& message) {
    if (message.generalType != "system")
        return NotHandled;
    if (message.groupType == "query")
        return query(message);
    if (message.groupType == "set")
        return set(message);
    return NotHandled;
}

int SystemBase::query(const ImsMessage& message) {
    // The cast gives null both for a missing parameter and for one of another class; either way
    // the message is declined and left untouched.
    SystemQueryParam* parameter = dynamic_cast<SystemQueryParam*>(message.parameter);
    if (!parameter)
        return NotHandled;
    if (parameter->type == ConfTypeSystemString)
        return querySystem(*parameter);
    // The range test relies on the local types being numbered consecutively from ConfTypeLocalInt
    // to ConfTypeLocalSet. A type added inside that range also needs a case in getLocal and
    // setLocal, whose switches have no default.
    if (parameter->type >= ConfTypeLocalInt && parameter->type <= ConfTypeLocalSet)
        return getLocal(*parameter);
    parameter->result = SystemQueryParam::ResultUnknownType;
    return Handled;
}

int SystemBase::set(const ImsMessage& message) {
    SystemQueryParam* parameter = dynamic_cast<SystemQueryParam*>(message.parameter);
    if (!parameter)
        return NotHandled;
    if (parameter->type >= ConfTypeLocalInt && parameter->type <= ConfTypeLocalSet)
        return setLocal(*parameter);
    // System facts are read-only: ConfTypeSystemString falls through to here like any unknown
    // type.
    parameter->result = SystemQueryParam::ResultSetFailed;
    return HandledStop;
}

int SystemBase::querySystem(SystemQueryParam& parameter) {
    std::string key = parameter.key;
    std::string argument;
    // Only the first dot separates, so an argument may contain dots itself: "usergroups.a.b" asks
    // for "usergroups" with the argument "a.b". Without a dot the argument stays empty; keys that
    // take none ignore it.
    std::size_t dot = key.find('.');
    if (dot != std::string::npos) {
        argument = key.substr(dot + 1);
        key.erase(dot);
    }
    auto found = systemKeys().find(key);
    if (found == systemKeys().end()) {
        parameter.result = SystemQueryParam::ResultNotFound;
        return Handled;
    }
    // The caller must have pointed value at a std::string, as the cast can't check it.
    std::string& text = *static_cast<std::string*>(parameter.value);
    switch (found->second) {
    case SysHostName:
        text = HostInfo::getHostName();
        break;
    case SysMachineName:
        text = HostInfo::getMachineName();
        break;
    case SysPlatform:
        text = HostInfo::getPlatform();
        break;
    case SysOs:
        text = HostInfo::getOs();
        break;
    case SysOsVersion:
        text = StringTools::toString(HostInfo::getOsVersion());
        break;
    case SysOsLang:
        text = HostInfo::getOsLang();
        break;
    case SysKeyboardLang:
        text = HostInfo::getKeyboardLang();
        break;
    case SysKeyboardType:
        text = HostInfo::getKeyboardType();
        break;
    case SysArch:
        text = HostInfo::getArch();
        break;
    case SysDomain:
        text = HostInfo::getDomain();
        break;
    case SysCurrentUser:
        text = HostInfo::getCurrentUser();
        break;
    case SysOsBits:
        text = StringTools::toString(HostInfo::getOsBits());
        break;
    // The list keys append to the caller's text while the single-value keys replace it. With "x"
    // already in the text, the groups "a" and "b" give "xa\nb".
    case SysGroups:
        appendLines(text, HostInfo::getGroups());
        break;
    case SysGroupUsers:
        appendLines(text, HostInfo::getGroupUsers(argument));
        break;
    case SysUserGroups:
        appendLines(text, HostInfo::getUserGroups(argument));
        break;
    case SysIp:
        appendLines(text, HostInfo::getIpAddresses());
        break;
    case SysDiskSerial:
        text = HostInfo::getDiskSerial(argument);
        break;
    }
    return HandledStop;
}

// Shared by getLocal and setLocal, so a value is read from the place it was written to as long as
// perUser and the current user are the same.
void SystemBase::localLocation(const SystemQueryParam& parameter, std::string& hive, std::string& key,
                               std::string& valueName) {
    // The && binds before the ?:, so the user name is fetched only for per-user values. The SYSTEM
    // account uses the machine hive even for those.
    hive = parameter.perUser && HostInfo::getCurrentUser() != "SYSTEM" ? "HKEY_CURRENT_USER"
                                                                       : "HKEY_LOCAL_MACHINE";
    // The last backslash splits subkey from value name: "a\b\c" becomes value "c" in
    // "SOFTWARE\Zarvel\a\b". A key without one names a value directly under the root.
    std::size_t slash = parameter.key.rfind('\\');
    if (slash == std::string::npos) {
        key = localRoot;
        valueName = parameter.key;
    } else {
        key = std::string(localRoot) + "\\" + parameter.key.substr(0, slash);
        valueName = parameter.key.substr(slash + 1);
    }
}

// The type decides what value is cast to, so it must match the caller's variable. The registry
// read comes before each assignment; when it throws, the variable keeps its old content and only
// the result code tells of the failure.
int SystemBase::getLocal(SystemQueryParam& parameter) {
    std::string hive, key, valueName;
    localLocation(parameter, hive, key, valueName);
    try {
        switch (parameter.type) {
        // Numbers are kept in the registry as text. Conversion reports no error: "12abc" reads as
        // 12, "abc" as 0, and a number beyond 64 bits as the nearest limit.
        case ConfTypeLocalInt:
            *static_cast<int64_t*>(parameter.value) =
                StringTools::toInt64(WinRegistry::getString(hive, key, valueName));
            break;
        case ConfTypeLocalUInt:
            *static_cast<uint64_t*>(parameter.value) =
                StringTools::toUInt64(WinRegistry::getString(hive, key, valueName));
            break;
        case ConfTypeLocalFloat:
            // Plain atof: a value beyond the range of a double reads as infinity.
            *static_cast<double*>(parameter.value) =
                std::atof(WinRegistry::getString(hive, key, valueName).c_str());
            break;
        case ConfTypeLocalString:
            *static_cast<std::string*>(parameter.value) = WinRegistry::getString(hive, key, valueName);
            break;
        case ConfTypeLocalSet:
            *static_cast<std::list<std::string>*>(parameter.value) =
                WinRegistry::getMultiString(hive, key, valueName);
            break;
        }
    } catch (const WinRegistry::Get_NotFound&) {
        // The specific handlers have to stand ahead of the general one, which would otherwise take
        // every exception derived from Exception and report it as no access.
        parameter.result = SystemQueryParam::ResultNotFound;
    } catch (const WinRegistry::Get_BadArguments&) {
        parameter.result = SystemQueryParam::ResultNotFound;
    } catch (const WinRegistry::Get_WrongType&) {
        parameter.result = SystemQueryParam::ResultWrongType;
    } catch (const Exception& error) {
        parameter.result = SystemQueryParam::ResultNoAccess;
        // The shown message without its leading blank.
        const std::string shown = error.getMessage(false);
        // substr(1) throws std::out_of_range on an empty string, hence the test. This general case
        // is the only one that fills in failure.
        parameter.failure = shown.empty() ? shown : shown.substr(1);
    }
    return HandledStop;
}

// Mirrors getLocal type by type, so that what is stored here can be read back there; the caller's
// variable is only read. Failures yield one of two result codes and no message text.
int SystemBase::setLocal(SystemQueryParam& parameter) {
    std::string hive, key, valueName;
    localLocation(parameter, hive, key, valueName);
    try {
        switch (parameter.type) {
        case ConfTypeLocalInt:
            WinRegistry::setString(hive, key, valueName,
                                   StringTools::toString(*static_cast<const int64_t*>(parameter.value)));
            break;
        case ConfTypeLocalUInt:
            WinRegistry::setString(hive, key, valueName,
                                   StringTools::toString(*static_cast<const uint64_t*>(parameter.value)));
            break;
        // Ordinary values are written with at most 14 decimals and no trailing zeros: 2.5 is
        // stored as "2.5", one third as "0.33333333333333", so a double may read back slightly
        // rounded.
        case ConfTypeLocalFloat:
            WinRegistry::setString(hive, key, valueName,
                                   StringTools::toString(*static_cast<const double*>(parameter.value)));
            break;
        case ConfTypeLocalString:
            WinRegistry::setString(hive, key, valueName, *static_cast<const std::string*>(parameter.value));
            break;
        case ConfTypeLocalSet:
            WinRegistry::setMultiString(hive, key, valueName,
                                        *static_cast<const std::list<std::string>*>(parameter.value));
            break;
        }
    } catch (const WinRegistry::Set_AccessDenied&) {
        parameter.result = SystemQueryParam::ResultSetAccessDenied;
    } catch (const Exception&) {
        parameter.result = SystemQueryParam::ResultSetFailed;
    }
    return HandledStop;
}

} // namespace ZarvelCorelib
