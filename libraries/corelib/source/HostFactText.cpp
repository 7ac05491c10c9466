/*
 * Converts raw host values into report texts and codes, keeping no state between calls. Some
 * functions feed others: the code and processor type from architectureOf go into architecture, and
 * the numbers from releaseNumbers go into osVersion. Values that are missing or not recognised
 * mostly end in a fixed text or 0 instead of an error.
 */
#include "HostFactText.h"

#include "StringTools.h"

#include <algorithm>

namespace ZarvelCorelib {
namespace HostFactText {

std::string machineName(const std::string& hostName, const std::string& domain) {
    // "web1.example.org" with the domain "example.org" has 16 and 11 characters, so the first 16 -
    // 11 - 1 = 4 remain: "web1". The strict size test keeps that subtraction from wrapping when
    // host name and domain are equal.
    if (!domain.empty() && hostName.size() > domain.size() &&
        hostName.compare(hostName.size() - domain.size(), domain.size(), domain) == 0)
        return hostName.substr(0, hostName.size() - domain.size() - 1);
    return hostName;
}

std::string platform(const std::string& name, unsigned bits) {
    return bits == 0 ? name : name + "-" + StringTools::toString(bits);
}

std::string keyboardType(int type, int subType, int functionKeys) {
    return StringTools::toString(type) + "(" + StringTools::toString(subType) + "," +
           StringTools::toString(functionKeys) + ")";
}

std::string architecture(unsigned code, unsigned processorType) {
    switch (code) {
    case ArchIntel:
        return "i" + StringTools::toString(processorType);
    case ArchMips:
        return "mips";
    case ArchAlpha:
        return "alpha";
    case ArchPowerPc:
        return "powerpc";
    case ArchIa64:
        return "ia64";
    case ArchAmd64:
        return "amd64";
    case ArchIa32OnWin64:
        return "ia32_on_win64";
    case ArchUnknown:
        return "unknown";
    default:
        return "error";
    }
}

// Most names must match whole, but the mips and PowerPC ones match by prefix, so "mipsel" and
// "ppc64le" are recognised too. The processor type stays 0 except for the names "i386" to "i686".
void architectureOf(const std::string& machine, unsigned& code, unsigned& processorType) {
    processorType = 0;
    if (machine == "x86_64" || machine == "amd64") {
        code = ArchAmd64;
    } else if (machine.size() == 4 && machine[0] == 'i' && machine.compare(2, 2, "86") == 0 &&
               machine[1] >= '3' && machine[1] <= '6') {
        // The digits after the "i" are the type: "i486" gives 486, and "i686" is capped to 586.
        code = ArchIntel;
        // Processor types go up to 586 (Pentium); later processors report that too.
        processorType =
            std::min<unsigned>(586, static_cast<unsigned>(StringTools::toUInt(machine.substr(1))));
    } else if (machine == "ia64") {
        code = ArchIa64;
    } else if (machine == "aarch64" || machine == "arm64") {
        code = ArchArm64;
    } else if (machine.compare(0, 4, "mips") == 0) {
        code = ArchMips;
    } else if (machine == "alpha") {
        code = ArchAlpha;
    } else if (machine.compare(0, 3, "ppc") == 0 || machine.compare(0, 7, "powerpc") == 0) {
        code = ArchPowerPc;
    } else {
        code = ArchUnknown;
    }
}

// Relies on the number parser stopping at the first character that is no digit: "6.1.0-18-amd64"
// gives 6, and the rest after the first dot, "1.0-18-amd64", gives 1.
void releaseNumbers(const std::string& release, unsigned& major, unsigned& minor) {
    major = static_cast<unsigned>(StringTools::toUInt64(release));
    std::size_t dot = release.find('.');
    minor =
        dot == std::string::npos ? 0 : static_cast<unsigned>(StringTools::toUInt64(release.substr(dot + 1)));
}

std::string operatingSystem(const std::map<std::string, std::string>& osRelease) {
    auto id = osRelease.find("ID");
    if (id == osRelease.end() || id->second.empty())
        return "linux_unknown";
    std::string name = "linux_" + id->second;
    auto version = osRelease.find("VERSION_ID");
    if (version != osRelease.end() && !version->second.empty())
        name += "_" + version->second;
    return name;
}

// Major and minor stay distinguishable while minor is below 100: 6.1 gives "601" and 5.15 gives
// "515".
std::string osVersion(unsigned major, unsigned minor) {
    return StringTools::toString(major * 100 + minor);
}

// "409" becomes "00000409", the form in which HostInfo looks up keyboard layouts. The padding
// works on a copy, so the argument keeps its text.
std::string paddedLanguageCode(const std::string& code) {
    std::string padded = code;
    return StringTools::padLeft(padded, 8, '0');
}

std::list<std::string> ipAddresses(const std::vector<ZarvelPlatform::Ipv4Address>& addresses) {
    std::vector<ZarvelPlatform::Ipv4Address> sorted = addresses;
    std::stable_sort(sorted.begin(), sorted.end());
    std::list<std::string> texts;
    for (const ZarvelPlatform::Ipv4Address& address : sorted) {
        // An empty text marks the first byte, which gets no dot before it. The cast makes each
        // byte convert as a number rather than as a character.
        std::string text;
        for (unsigned char byte : address)
            text += (text.empty() ? "" : ".") + StringTools::toString(static_cast<unsigned int>(byte));
        if (text != "127.0.0.1")
            texts.push_back(text);
    }
    return texts;
}

} // namespace HostFactText
} // namespace ZarvelCorelib
