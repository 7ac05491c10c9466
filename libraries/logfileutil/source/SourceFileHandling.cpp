/*
 * Converts the ways of handling a source file to names and back, forms the names of parsed files,
 * and makes and compares textual identities of files and directories. A file's identity joins
 * device, inode, size and write time with colons, a directory's only device and inode.
 * sourceFileMatch reads a file's present status, writes it in the form of the recorded identity
 * and leaves the comparison to sameFileIdentity, which drops the device. An empty string means
 * that no identity could be had; as the recorded one it matches nothing.
 */
#include "SourceFileHandling.h"

#include "FileTools.h"
#include "StringTools.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Zarvel {

namespace {

// Indexed by the value of SourceFileHandling: the casts below go both ways, so the order here must
// follow the enumerators, counted from 0.
const char* const names[] = {"leave", "delete", "rename"};
const std::string parsedEnding = ".parsed";

} // namespace

const char* sourceFileHandlingName(SourceFileHandling handling) {
    return names[static_cast<int>(handling)];
}

// Compares the exact spelling; for an unknown name the result is false and handling keeps its
// value.
bool sourceFileHandlingOf(const std::string& name, SourceFileHandling& handling) {
    for (int code = 0; code < static_cast<int>(std::size(names)); ++code)
        if (name == names[code]) {
            handling = static_cast<SourceFileHandling>(code);
            return true;
        }
    return false;
}

std::set<std::string> sourceFileHandlingNames() {
    return {std::begin(names), std::end(names)};
}

bool requestedSourceFileHandling(const ZarvelCorelib::CmdParser& parser, SourceFileHandling& handling) {
    std::map<std::string, int> choices;
    for (int code = 0; code < static_cast<int>(std::size(names)); ++code)
        choices[names[code]] = code;
    int code = 0;
    if (!parser.getChoice("srcfilehandling", code, choices))
        return false;
    // Reached only when the parser gave a choice, so a caller's default in handling survives
    // otherwise.
    handling = static_cast<SourceFileHandling>(code);
    return true;
}

std::string parsedName(const std::string& name) {
    // The name's last extension: from its last dot, unless a separator follows that. The
    // name is one entry of a directory: a backslash in it stays a character of it.
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && name.find('\\', dot) == std::string::npos;
    // For example, access.1.log becomes access.1.parsed, and a name without a dot, such as access,
    // becomes access.parsed.
    return (extension ? name.substr(0, dot) : name) + parsedEnding;
}

bool isParsedName(const std::string& name) {
    // The size is checked first because the subtraction would wrap around for a name shorter than
    // the ending.
    return name.size() >= parsedEnding.size() &&
           name.compare(name.size() - parsedEnding.size(), parsedEnding.size(), parsedEnding) == 0;
}

namespace {

std::string number(std::uint64_t value) {
    return ZarvelCorelib::StringTools::toString(static_cast<unsigned long long>(value));
}

// The identity of a directory entry's status.
std::string identityOf(const ZarvelPlatform::DirectoryAnchor::EntryStatus& entry) {
    return sourceFileIdentity(entry.device, entry.inode, entry.size, entry.writeSeconds, entry.writeNanoseconds);
}

// The identity of the status in the form of `recorded`: that of an earlier version when the
// recorded one has its two parts.
std::string identityLike(const ZarvelPlatform::DirectoryAnchor::EntryStatus& entry,
                         const std::string& recorded) {
    // One colon means two parts, the size and the write time in milliseconds. The present status
    // is written the same way, as the two forms could never compare equal.
    if (std::count(recorded.begin(), recorded.end(), ':') == 1)
        return number(entry.size) + ":" +
               number(ZarvelCorelib::FileTools::fileTimeMilliseconds(entry.writeSeconds,
                                                                     entry.writeNanoseconds));
    return identityOf(entry);
}

} // namespace

std::string sourceFileIdentity(const ZarvelPlatform::DirectoryAnchor& directory, const std::string& name) {
    const ZarvelPlatform::DirectoryAnchor::EntryStatus entry = directory.status(name);
    // Anything but a regular file has no identity, so the result is empty.
    if (entry.kind != ZarvelPlatform::DirectoryAnchor::EntryKind::Regular)
        return std::string();
    return identityOf(entry);
}

std::string sourceFileIdentityAt(const std::string& path) {
    std::string directory;
    std::string name;
    splitSourcePath(path, directory, name);
    return sourceFileIdentity(ZarvelPlatform::DirectoryAnchor(directory), name);
}

std::string sourceFileIdentity(std::uint64_t device, std::uint64_t inode, std::uint64_t size,
                               std::int64_t writeSeconds, std::int64_t writeNanoseconds) {
    std::string nanoseconds = number(static_cast<std::uint64_t>(writeNanoseconds));
    // Pads the fraction to nine digits, so that 5000000 nanoseconds read as .005000000. The size
    // test keeps the count of zeros from wrapping below zero.
    nanoseconds.insert(0, nanoseconds.size() < 9 ? 9 - nanoseconds.size() : 0, '0');
    return number(device) + ":" + number(inode) + ":" + number(size) + ":" +
           ZarvelCorelib::StringTools::toString(static_cast<long long>(writeSeconds)) + "." + nanoseconds;
}

SourceFileMatch sourceFileMatch(const ZarvelPlatform::DirectoryAnchor& directory, const std::string& name,
                                const std::string& identity) {
    const ZarvelPlatform::DirectoryAnchor::EntryStatus entry = directory.status(name);
    if (entry.kind != ZarvelPlatform::DirectoryAnchor::EntryKind::Regular)
        return SourceFileMatch::None;
    // A regular file with an empty recorded identity counts as Other, not as None.
    return sameFileIdentity(identity, identityLike(entry, identity)) ? SourceFileMatch::Same
                                                                     : SourceFileMatch::Other;
}

std::string directoryIdentity(const ZarvelPlatform::DirectoryAnchor& directory) {
    ZarvelPlatform::DirectoryAnchor::Identity identity;
    if (!directory.identity(identity))
        return std::string();
    return number(identity.device) + ":" + number(identity.inode);
}

namespace {

// An identity without its first field, the device, when it has `fields` fields; else as
// it is.
std::string_view withoutDevice(std::string_view identity, std::size_t fields) {
    // Fields are colons plus one. With four fields, 8:12:300:17.000000005 loses its 8; a file
    // identity of two parts has no device and stays whole.
    if (static_cast<std::size_t>(std::count(identity.begin(), identity.end(), ':')) + 1 != fields)
        return identity;
    return identity.substr(identity.find(':') + 1);
}

} // namespace

// The test for empty keeps two missing identities from passing as the same file.
bool sameFileIdentity(const std::string& recorded, const std::string& present) {
    return !recorded.empty() && withoutDevice(recorded, 4) == withoutDevice(present, 4);
}

bool sameDirectoryIdentity(const std::string& recorded, const std::string& present) {
    return !recorded.empty() && withoutDevice(recorded, 2) == withoutDevice(present, 2);
}

// Splits at the last slash: /var/log/a.log gives /var/log and a.log, while a bare a.log gives an
// empty directory. The path is read again after directory is set, so the two must not be one
// string.
void splitSourcePath(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file directly in the root directory.
    if (slash == 0)
        directory = "/";
}

std::string withoutTrailingSeparators(std::string directory) {
    // Stops at one character, so the root directory stays /; /logs// becomes /logs, and an empty
    // string stays empty.
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string spelledDirectory(const std::string& directory) {
    return withoutTrailingSeparators(ZarvelCorelib::FileTools::withWorkingDirectory(directory));
}

} // namespace Zarvel
