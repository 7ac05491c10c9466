#pragma once
// The rules that turn raw host facts into the texts the system reports. Pure functions:
// the facts come from HostInfo's fact source.

#include "HostFactSource.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace ZarvelCorelib {
namespace HostFactText {

// Processor architecture codes, as the suite's reports know them.
enum ArchitectureCode : unsigned {
    ArchIntel = 0,
    ArchMips = 1,
    ArchAlpha = 2,
    ArchPowerPc = 3,
    ArchIa64 = 6,
    ArchAmd64 = 9,
    ArchIa32OnWin64 = 10,
    ArchArm64 = 12,
    ArchUnknown = 0xFFFF,
};

// The host name; when the domain is not empty, the host name is longer than it and ends
// with it, the domain and the one character before it are removed.
std::string machineName(const std::string& hostName, const std::string& domain);

// The platform name, then "-" and the bits when those are not 0 ("linux-64").
std::string platform(const std::string& name, unsigned bits);

// "A(B,C)" of the three keyboard numbers.
std::string keyboardType(int type, int subType, int functionKeys);

// By code: 0 "i" and the processor type ("i586"), 1 "mips", 2 "alpha", 3 "powerpc",
// 6 "ia64", 9 "amd64", 10 "ia32_on_win64", 0xFFFF "unknown", any other "error".
std::string architecture(unsigned code, unsigned processorType);

// The code and processor type of a hardware name that uname reports ("x86_64" is 9,
// "i686" is 0 with type 586, "aarch64" 12); ArchUnknown for a name it does not know.
void architectureOf(const std::string& machine, unsigned& code, unsigned& processorType);

// Major and minor number of a release text such as "6.1.0-18-amd64" (leading digits,
// then the digits after the first "."); 0 where there are none.
void releaseNumbers(const std::string& release, unsigned& major, unsigned& minor);

// The operating-system name from the os-release fields: "linux_", the ID and, when there
// is one, "_" and the VERSION_ID ("linux_debian_12"); "linux_unknown" without an ID.
std::string operatingSystem(const std::map<std::string, std::string>& osRelease);

// Major times 100 plus minor, in decimal.
std::string osVersion(unsigned major, unsigned minor);

// A language code padded on the left with "0" to 8 characters.
std::string paddedLanguageCode(const std::string& code);

// The dotted texts of the addresses, sorted by address (first byte most significant),
// without 127.0.0.1.
std::list<std::string> ipAddresses(const std::vector<ZarvelPlatform::Ipv4Address>& addresses);

} // namespace HostFactText
} // namespace ZarvelCorelib
