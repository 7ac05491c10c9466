#pragma once
// The raw facts about the host that the system reports (names, system release, user,
// groups, addresses, volume ids), read from the operating system. The suite turns them
// into its fact texts; tests put a fake source in place of the real one.

#include <array>
#include <map>
#include <string>
#include <vector>

namespace ZarvelPlatform {

// What uname reports.
struct SystemIdentity {
    std::string systemName; // "Linux"
    std::string release;    // kernel release, such as "6.1.0-18-amd64"
    std::string machine;    // hardware name, such as "x86_64"
    std::string domainName; // NIS domain name; "(none)" when unset
};

struct GroupEntry {
    std::string name;
    std::vector<std::string> members; // user names listed as members
};

using Ipv4Address = std::array<unsigned char, 4>; // first byte first

class HostFactSource {
public:
    virtual ~HostFactSource() = default;

    // Each returns false when the fact cannot be had.
    virtual bool hostName(std::string& name) const = 0;
    virtual bool systemIdentity(SystemIdentity& identity) const = 0;
    // The name=value lines of the operating-system release file, values unquoted.
    virtual bool osRelease(std::map<std::string, std::string>& fields) const = 0;
    // The name of the user the process runs as (effective user).
    virtual bool currentUser(std::string& name) const = 0;
    // The local groups with their listed members, in the order of the group database.
    virtual bool groups(std::vector<GroupEntry>& entries) const = 0;
    // The IPv4 addresses of the host's interfaces, loopback included, in interface order.
    // LinuxHostFactSource takes them from ZARVEL_SIM_IPV4_ADDRESSES instead when that is
    // set (see Ipv4AddressesVariable).
    virtual bool ipv4Addresses(std::vector<Ipv4Address>& addresses) const = 0;
    // The file-system id of the volume that holds the path.
    virtual bool volumeId(const std::string& path, unsigned long long& id) const = 0;
    virtual bool environmentVariable(const std::string& name, std::string& value) const = 0;
};

// The facts of the machine the process runs on.
class LinuxHostFactSource : public HostFactSource {
public:
    bool hostName(std::string& name) const override;
    bool systemIdentity(SystemIdentity& identity) const override;
    bool osRelease(std::map<std::string, std::string>& fields) const override;
    bool currentUser(std::string& name) const override;
    bool groups(std::vector<GroupEntry>& entries) const override;
    bool ipv4Addresses(std::vector<Ipv4Address>& addresses) const override;
    bool volumeId(const std::string& path, unsigned long long& id) const override;
    bool environmentVariable(const std::string& name, std::string& value) const override;
};

// For tests and the sample run: when this environment variable is set, its addresses (dotted
// quads separated by blanks or commas; none when it is empty) stand for the addresses of the
// host's interfaces, so that what depends on them does not depend on the machine.
extern const char* const Ipv4AddressesVariable;

// The addresses of such a list; false when an item is not a dotted quad.
bool parseIpv4List(const std::string& text, std::vector<Ipv4Address>& addresses);

// Parses the text of an os-release file: lines NAME=VALUE, the value unquoted when it
// stands in double or single quotes (backslash escapes inside double quotes honoured);
// blank lines and lines starting with "#" are skipped.
std::map<std::string, std::string> parseOsRelease(const std::string& text);

} // namespace ZarvelPlatform
