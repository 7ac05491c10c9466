/*
 * Answers questions about the running machine by asking the C library, or reading a release file,
 * anew on each call; nothing is cached. Results are copied into the caller's strings and vectors,
 * since the system's own buffers and lists do not outlive the call. A query that returns false
 * leaves the caller's output as it was. The two text parsers stand apart from the system calls, so
 * they can be run on any string.
 */
#include "HostFactSource.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <ifaddrs.h>
#include <limits.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace ZarvelPlatform {

namespace {

// False only when the file cannot be opened; an empty file gives true and an empty text.
bool readTextFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Takes off one matching pair of quotes. Single-quoted text is taken literally, while inside
// double quotes a backslash is dropped and the character after it kept. A value with no pair, such
// as a lone quote, comes back unchanged.
std::string unquote(const std::string& value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.substr(1, value.size() - 2);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string result;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // The bound keeps a backslash from consuming the closing quote: in the four characters
        // "a\" the backslash is at 2, 2 + 2 is not below 4, so it is kept as text.
        if (value[i] == '\\' && i + 2 < value.size())
            ++i;
        result += value[i];
    }
    return result;
}

} // namespace

std::map<std::string, std::string> parseOsRelease(const std::string& text) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline cuts only at the line feed; a carriage return left behind would hide the closing
        // quote from unquote.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::size_t equals = line.find('=', start);
        if (equals == std::string::npos)
            continue;
        // Split at the first equals sign, so NAME="A=B" gives NAME and A=B. A repeated name keeps
        // its last value.
        fields[line.substr(start, equals - start)] = unquote(line.substr(equals + 1));
    }
    return fields;
}

bool LinuxHostFactSource::hostName(std::string& name) const {
    // One zeroed byte is held back from gethostname, so the name stays terminated even if it is
    // cut short.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    name = buffer;
    return true;
}

bool LinuxHostFactSource::systemIdentity(SystemIdentity& identity) const {
    struct utsname names;
    if (uname(&names) != 0)
        return false;
    identity.systemName = names.sysname;
    identity.release = names.release;
    identity.machine = names.machine;
    identity.domainName = names.domainname;
    return true;
}

bool LinuxHostFactSource::osRelease(std::map<std::string, std::string>& fields) const {
    std::string text;
    // The file under /usr/lib is read only when the one under /etc cannot be opened.
    if (!readTextFile("/etc/os-release", text) && !readTextFile("/usr/lib/os-release", text))
        return false;
    fields = parseOsRelease(text);
    return true;
}

bool LinuxHostFactSource::currentUser(std::string& name) const {
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no suggestion; 1024 is then just a first size.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    struct passwd entry;
    struct passwd* found = nullptr;
    for (;;) {
        int error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
        // Doubles the buffer until the entry fits. From 1024, ten doublings reach 1048576, where a
        // further ERANGE counts as failure.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // No error with a null result means that the user id has no entry.
        if (error != 0 || !found)
            return false;
        name = found->pw_name;
        return true;
    }
}

bool LinuxHostFactSource::groups(std::vector<GroupEntry>& entries) const {
    std::vector<char> buffer(16384);
    struct group entry;
    struct group* found = nullptr;
    entries.clear();
    // The read position in the group database is shared by the whole process, so it is rewound
    // first, and another walk at the same time would disturb this one.
    setgrent();
    for (;;) {
        int error = getgrent_r(&entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 24)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found)
            break;
        GroupEntry group;
        group.name = found->gr_name;
        // The member list ends with a null pointer; its strings lie in the buffer that the next
        // call overwrites, hence the copies.
        for (char** member = found->gr_mem; member && *member; ++member)
            group.members.push_back(*member);
        entries.push_back(group);
    }
    endgrent();
    return true;
}

const char* const Ipv4AddressesVariable = "ZARVEL_SIM_IPV4_ADDRESSES";

// Collects into a local list, so a bad item leaves the caller's addresses untouched. Text that is
// empty or only separators succeeds with no addresses.
bool parseIpv4List(const std::string& text, std::vector<Ipv4Address>& addresses) {
    std::vector<Ipv4Address> parsed;
    std::size_t start = 0;
    const char* const separators = " \t,";
    while ((start = text.find_first_not_of(separators, start)) != std::string::npos) {
        std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        struct in_addr address;
        if (inet_pton(AF_INET, text.substr(start, end - start).c_str(), &address) != 1)
            return false;
        // The address is in network byte order, so its bytes in memory run first to last on any
        // processor.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
        parsed.push_back({bytes[0], bytes[1], bytes[2], bytes[3]});
        start = end;
    }
    addresses = parsed;
    return true;
}

bool LinuxHostFactSource::ipv4Addresses(std::vector<Ipv4Address>& addresses) const {
    // Being set is what counts, even if empty. A malformed list makes the call fail rather than
    // fall back to the real interfaces.
    if (const char* simulated = std::getenv(Ipv4AddressesVariable))
        return parseIpv4List(simulated, addresses);
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    addresses.clear();
    for (struct ifaddrs* item = list; item; item = item->ifa_next) {
        // An interface without an address has a null pointer here, which must be tested before the
        // family is read.
        if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const struct sockaddr_in*>(item->ifa_addr);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&address->sin_addr.s_addr);
        addresses.push_back({bytes[0], bytes[1], bytes[2], bytes[3]});
    }
    freeifaddrs(list);
    return true;
}

bool LinuxHostFactSource::volumeId(const std::string& path, unsigned long long& id) const {
    struct statvfs info;
    if (statvfs(path.c_str(), &info) != 0)
        return false;
    id = info.f_fsid;
    return true;
}

// A variable set to nothing gives true and an empty value; only an unset one gives false.
bool LinuxHostFactSource::environmentVariable(const std::string& name, std::string& value) const {
    const char* text = std::getenv(name.c_str());
    if (!text)
        return false;
    value = text;
    return true;
}

} // namespace ZarvelPlatform
