#include "SourceFileHandling.h"

#include "FileTools.h"
#include "StringTools.h"

#include <iterator>

namespace Zarvel {

namespace {

const char* const names[] = {"leave", "delete", "rename"};
const std::string parsedEnding = ".parsed";

} // namespace

const char* sourceFileHandlingName(SourceFileHandling handling) {
    return names[static_cast<int>(handling)];
}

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
    handling = static_cast<SourceFileHandling>(code);
    return true;
}

std::string parsedName(const std::string& name) {
    // The name's last extension: from its last dot, unless a separator follows that. The
    // name is one entry of a directory: a backslash in it stays a character of it.
    const std::size_t dot = name.rfind('.');
    const bool extension = dot != std::string::npos && name.find('\\', dot) == std::string::npos;
    return (extension ? name.substr(0, dot) : name) + parsedEnding;
}

bool isParsedName(const std::string& name) {
    return name.size() >= parsedEnding.size() &&
           name.compare(name.size() - parsedEnding.size(), parsedEnding.size(), parsedEnding) == 0;
}

std::string sourceFileIdentity(const ZarvelPlatform::DirectoryAnchor& directory, const std::string& name) {
    const ZarvelPlatform::DirectoryAnchor::EntryStatus entry = directory.status(name);
    if (entry.kind != ZarvelPlatform::DirectoryAnchor::EntryKind::Regular)
        return std::string();
    return sourceFileIdentity(entry.size, ZarvelCorelib::FileTools::fileTimeMilliseconds(
                                              entry.writeSeconds, entry.writeNanoseconds));
}

std::string sourceFileIdentity(std::uint64_t size, std::uint64_t writeMilliseconds) {
    using ZarvelCorelib::StringTools::toString;
    return toString(static_cast<unsigned long long>(size)) + ":" +
           toString(static_cast<unsigned long long>(writeMilliseconds));
}

void splitSourcePath(const std::string& path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file directly in the root directory.
    if (slash == 0)
        directory = "/";
}

std::string withoutTrailingSeparators(std::string directory) {
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    return directory;
}

std::string spelledDirectory(const std::string& directory) {
    return withoutTrailingSeparators(ZarvelCorelib::FileTools::withWorkingDirectory(directory));
}

} // namespace Zarvel
