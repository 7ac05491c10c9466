#pragma once
// Host facts: a process-wide table of fact texts by key number, filled completely by
// collectAll the first time a key is asked for and kept from then on, and uncached facts
// (groups, addresses, volume ids) read on every call. Facts never fail: a fact that
// cannot be had gets its text for an unknown value.

#include <list>
#include <set>
#include <string>

namespace ZarvelPlatform {
class HostFactSource;
}

namespace ZarvelCorelib {
namespace HostInfo {

enum Key : int {
    KeyHostName = 0,
    KeyMachineName = 1,
    KeyPlatform = 2,
    KeyOs = 3,
    KeyOsVersion = 4,
    KeyOsLang = 5,
    KeyKeyboardLang = 6,
    KeyKeyboardType = 7,
    KeyArch = 8,
    KeyDomain = 9,
    KeyCurrentUser = 10,
    KeySession = 11,
    KeyDisplay = 12,
    KeyOsBits = 13,
    KeyByteOrder = 14,
    KeyMajorVersion = 15,
    KeyMinorVersion = 16,
};

// The text of a key, collecting all facts first when the key is not in the table.
std::string get(int key);
void collectAll();

std::string getHostName();
std::string getMachineName();
std::string getPlatform();
std::string getOs();
unsigned int getOsVersion();
std::string getOsLang();
std::string getKeyboardLang();
std::string getKeyboardType();
std::string getArch();
std::string getDomain();
std::string getCurrentUser();
unsigned int getOsBits();

// The file-system id of the volume holding the path in decimal; "[unknown]" on failure.
std::string getDiskSerial(const std::string& rootPath);
// The host's IPv4 addresses, dotted, sorted, without 127.0.0.1.
std::list<std::string> getIpAddresses();
// The names of the local groups; empty when they cannot be read.
std::set<std::string> getGroups();
// The members of a local group; empty for an unknown group.
std::set<std::string> getGroupUsers(const std::string& group);
// The groups whose members include the user.
std::set<std::string> getUserGroups(const std::string& user);

// Replaces the fact source (null: the machine's own) and empties the table. For tests.
void setFactSource(const ZarvelPlatform::HostFactSource* source);

} // namespace HostInfo
} // namespace ZarvelCorelib
