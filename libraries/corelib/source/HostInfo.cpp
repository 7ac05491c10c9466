/*
 * Answers questions about the host, partly from a process-wide table of texts and partly by asking
 * the fact source afresh. The first lookup that misses fills the whole table through collectAll,
 * and the simple getters then read from it, two of them turning the text back into a number.
 * Volume ids, addresses and groups bypass the table. Both paths reach the machine through
 * source(), which prefers an override set by setFactSource; setting one empties the table so that
 * old and new facts do not mix.
 */
#include "HostInfo.h"

#include "HostFactSource.h"
#include "HostFactText.h"
#include "StringTools.h"
#include "WinRegistry.h"

#include <cstdlib>
#include <map>

namespace ZarvelCorelib {
namespace HostInfo {

namespace {

const char* const unknownText = "[unknown]";

// A function-local static is built on first use, so the table also works when it is asked for
// during the static initialisation of another source file.
std::map<int, std::string>& table() {
    static std::map<int, std::string> facts;
    return facts;
}

// Returns a reference to the pointer itself, so that setFactSource can assign through it. Null
// selects the machine's own source.
const ZarvelPlatform::HostFactSource*& sourceOverride() {
    static const ZarvelPlatform::HostFactSource* override = nullptr;
    return override;
}

const ZarvelPlatform::HostFactSource& source() {
    static const ZarvelPlatform::LinuxHostFactSource machine;
    return sourceOverride() ? *sourceOverride() : machine;
}

// Language name and short name of a language code, from the keyboard-layout keys of the
// local-settings store: "name:short", "name:[unknown]" or "[unknown]".
std::string languageText(const std::string& root, const std::string& key, const std::string& value) {
    std::string code, name;
    try {
        // The stored code may be shorter than the names of the layout keys, so it is padded before
        // it becomes part of the key path.
        code = HostFactText::paddedLanguageCode(WinRegistry::getString(root, key, value));
        name = WinRegistry::getString(
            "HKEY_LOCAL_MACHINE", "SYSTEM\\ControlSet001\\Control\\Keyboard Layouts\\" + code, "Layout Text");
    } catch (const Exception&) {
        return unknownText;
    }
    // This lookup has its own try block so that a missing short name does not cost the layout name
    // already found.
    try {
        return name + ":" +
               WinRegistry::getString("HKEY_LOCAL_MACHINE",
                                      "SYSTEM\\ControlSet001\\Control\\Keyboard Layout\\DosKeybCodes", code);
    } catch (const Exception&) {
        return name + ":" + unknownText;
    }
}

std::string byteOrder() {
    const unsigned short probe = 1;
    // The first byte in memory of the 16-bit value 1 is 1 when the low byte is stored first and 0
    // otherwise. Reading an object through unsigned char is allowed by the aliasing rules.
    return *reinterpret_cast<const unsigned char*>(&probe) == 1 ? "little" : "big";
}

} // namespace

// Only the pointer is kept, so the source must outlive its use here. Without the clear, get would
// go on returning facts of the previous source.
void setFactSource(const ZarvelPlatform::HostFactSource* source) {
    sourceOverride() = source;
    table().clear();
}

// The order matters: the machine name is built from the host name and domain entries, and the
// display falls back to the host name entry, so those must be stored first. Each constant of Key
// gets an entry, even when its query fails. Calling this again overwrites the entries in place.
void collectAll() {
    std::map<int, std::string>& facts = table();
    const ZarvelPlatform::HostFactSource& machine = source();

    std::string hostName;
    facts[KeyHostName] = machine.hostName(hostName) ? hostName : unknownText;

    ZarvelPlatform::SystemIdentity identity;
    // Without an identity the facts that depend on it still get values: domain "[undef]",
    // architecture "unknown", and version numbers 0.
    bool haveIdentity = machine.systemIdentity(identity);
    std::string domain = haveIdentity ? identity.domainName : "";
    // Linux reports "(none)" when no domain name is set, so it counts the same as an empty one.
    facts[KeyDomain] = domain.empty() || domain == "(none)" ? "[undef]" : domain;
    facts[KeyMachineName] = HostFactText::machineName(facts[KeyHostName], facts[KeyDomain]);

    unsigned code = HostFactText::ArchUnknown, processorType = 0;
    if (haveIdentity)
        HostFactText::architectureOf(identity.machine, code, processorType);
    facts[KeyArch] = HostFactText::architecture(code, processorType);

    std::map<std::string, std::string> osRelease;
    // Whatever a failed read may have left in the map is discarded, so the system name becomes
    // "linux_unknown" rather than resting on partial fields.
    if (!machine.osRelease(osRelease))
        osRelease.clear();
    facts[KeyOs] = HostFactText::operatingSystem(osRelease);
    unsigned major = 0, minor = 0;
    if (haveIdentity)
        HostFactText::releaseNumbers(identity.release, major, minor);
    facts[KeyMajorVersion] = StringTools::toString(major);
    facts[KeyMinorVersion] = StringTools::toString(minor);
    facts[KeyOsVersion] = HostFactText::osVersion(major, minor);

    // This is the pointer width of the running process, not of the kernel: a 32-bit build on a
    // 64-bit kernel reports 32.
    unsigned bits = static_cast<unsigned>(sizeof(void*) * 8);
    facts[KeyOsBits] = StringTools::toString(bits);
    facts[KeyPlatform] = HostFactText::platform("linux", bits);
    facts[KeyOsLang] =
        languageText("HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Control\\Nls\\Language", "Default");
    facts[KeyKeyboardLang] = languageText("HKEY_CURRENT_USER", "Keyboard Layout\\Preload", "1");
    // There is no keyboard query here: the numbers read as a failed query gives them.
    facts[KeyKeyboardType] = HostFactText::keyboardType(0, 0, 0);

    std::string user;
    facts[KeyCurrentUser] = machine.currentUser(user) ? user : unknownText;
    // Sessions of a terminal server have no counterpart: the text of a failed query.
    facts[KeySession] = "";
    std::string display;
    // A DISPLAY that is set but empty counts as not set.
    facts[KeyDisplay] =
        machine.environmentVariable("DISPLAY", display) && !display.empty() ? display : facts[KeyHostName];
    facts[KeyByteOrder] = byteOrder();
}

// A key outside Key is never stored, so each request for one collects all facts again and then
// returns an empty string.
std::string get(int key) {
    auto fact = table().find(key);
    if (fact == table().end()) {
        collectAll();
        fact = table().find(key);
        if (fact == table().end())
            return std::string();
    }
    return fact->second;
}

std::string getHostName() {
    return get(KeyHostName);
}
std::string getMachineName() {
    return get(KeyMachineName);
}
std::string getPlatform() {
    return get(KeyPlatform);
}
std::string getOs() {
    return get(KeyOs);
}
unsigned int getOsVersion() {
    return static_cast<unsigned int>(std::strtoul(get(KeyOsVersion).c_str(), nullptr, 10));
}
std::string getOsLang() {
    return get(KeyOsLang);
}
std::string getKeyboardLang() {
    return get(KeyKeyboardLang);
}
std::string getKeyboardType() {
    return get(KeyKeyboardType);
}
std::string getArch() {
    return get(KeyArch);
}
std::string getDomain() {
    return get(KeyDomain);
}
std::string getCurrentUser() {
    return get(KeyCurrentUser);
}
unsigned int getOsBits() {
    return static_cast<unsigned int>(std::strtoul(get(KeyOsBits).c_str(), nullptr, 10));
}

std::string getDiskSerial(const std::string& rootPath) {
    unsigned long long id = 0;
    if (!source().volumeId(rootPath, id))
        return unknownText;
    return StringTools::toString(id);
}

std::list<std::string> getIpAddresses() {
    std::vector<ZarvelPlatform::Ipv4Address> addresses;
    if (!source().ipv4Addresses(addresses))
        return {};
    return HostFactText::ipAddresses(addresses);
}

std::set<std::string> getGroups() {
    std::vector<ZarvelPlatform::GroupEntry> groups;
    std::set<std::string> names;
    if (source().groups(groups))
        for (const ZarvelPlatform::GroupEntry& group : groups)
            names.insert(group.name);
    return names;
}

// The scan does not stop at the first match, so entries that share the name have their members
// merged. A failed read looks the same as a group without members.
std::set<std::string> getGroupUsers(const std::string& groupName) {
    std::vector<ZarvelPlatform::GroupEntry> groups;
    std::set<std::string> members;
    if (source().groups(groups))
        for (const ZarvelPlatform::GroupEntry& group : groups)
            if (group.name == groupName)
                members.insert(group.members.begin(), group.members.end());
    return members;
}

std::set<std::string> getUserGroups(const std::string& user) {
    // One read of the group database: the groups whose member set holds the user.
    std::vector<ZarvelPlatform::GroupEntry> groups;
    std::set<std::string> result;
    if (source().groups(groups))
        for (const ZarvelPlatform::GroupEntry& group : groups)
            for (const std::string& member : group.members)
                if (member == user)
                    result.insert(group.name);
    return result;
}

} // namespace HostInfo
} // namespace ZarvelCorelib
