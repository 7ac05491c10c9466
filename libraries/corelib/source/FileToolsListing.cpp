// Directory listings.

#include "FileTools.h"
#include "FileToolsEntries.h"

#include "FileSystem.h"
#include "StringTools.h"

#include <deque>

namespace ZarvelCorelib {
namespace FileTools {

// Lists directories, counts trees and reads whole files. Each listing goes through readEntries,
// which sorts the names of one directory level into sets by kind; listDirectory hands the file and
// directory names to its caller and drops the others. Two wrappers ask it for one kind each, and
// countRecursive calls them level by level, joining each name to its parent to get the next path.
std::string joinName(const std::string& dir, const std::string& name) {
    std::string path = dir;
    addTrailingSeparator(path);
    return path + name;
}

bool isRealDirectory(const std::string& path) {
    return !path.empty() && ZarvelPlatform::pathKind(path) == ZarvelPlatform::FileKind::Directory;
}

bool readEntries(const std::string& dir, const std::string& pattern, DirectoryEntries& entries) {
    using ZarvelPlatform::FileKind;
    return ZarvelPlatform::listDirectory(dir, [&](const char* entry, FileKind kind) {
        std::string name = entry;
        if (name.find('\\') != std::string::npos || !StringTools::wildcardMatch(name, pattern))
            return;
        if (kind == FileKind::Directory)
            entries.directories.insert(std::move(name));
        else if (kind == FileKind::Regular)
            entries.files.insert(std::move(name));
        else
            entries.others.insert(std::move(name));
    });
}

namespace {

// A null target means the caller does not want this kind, so the names are dropped with the local
// entries.
void moveNames(std::set<std::string>& names, std::set<std::string>* into) {
    if (into == nullptr)
        return;
    if (into->empty())
        into->swap(names);
    else
        into->merge(names);
}

} // namespace

bool listDirectory(const std::string& dir, const std::string& pattern, std::set<std::string>* files,
                   std::set<std::string>* directories) {
    // isDirectory follows a link, so a link to a directory can itself be listed, while links found
    // inside it land in the others set and are not reported.
    if (!isDirectory(dir))
        return false;
    std::string absolute = dir;
    stripTrailingSeparators(absolute);
    makeAbsolute(absolute, getCurrentDirectory());
    DirectoryEntries entries;
    if (!readEntries(absolute, pattern, entries))
        return false;
    // The names move over (into an empty set as a whole); any already in the sets stay as
    // they are.
    moveNames(entries.files, files);
    moveNames(entries.directories, directories);
    return true;
}

std::set<std::string> listFiles(const std::string& dir, const std::string& pattern) {
    std::set<std::string> files;
    if (!listDirectory(dir, pattern, &files, nullptr))
        files.clear();
    return files;
}

std::set<std::string> listDirectories(const std::string& dir, const std::string& pattern) {
    std::set<std::string> directories;
    if (!listDirectory(dir, pattern, nullptr, &directories))
        directories.clear();
    return directories;
}

// Walks breadth first with a queue. A directory that fails directoryPattern is neither counted nor
// entered, so files below it do not count either. With two files in dir, one in its only
// subdirectory and "*" for both patterns, the counts are 1 and 3. They stay untouched when dir is
// no directory.
bool countRecursive(const std::string& dir, const std::string& directoryPattern,
                    const std::string& filePattern, uint64_t& directoryCount, uint64_t& fileCount) {
    if (!isDirectory(dir))
        return false;
    directoryCount = 0;
    fileCount = 0;
    std::deque<std::string> queue{dir};
    while (!queue.empty()) {
        const std::string current = queue.front();
        queue.pop_front();
        fileCount += listFiles(current, filePattern).size();
        for (const std::string& name : listDirectories(current, directoryPattern)) {
            ++directoryCount;
            queue.push_back(joinName(current, name));
        }
    }
    return true;
}

// A failed open leaves text as it was; a read error returns false with the part read so far in it.
bool readFile(const std::string& path, std::string& text) {
    std::FILE* stream = openRegularForReading(path);
    if (stream == nullptr)
        return false;
    text.clear();
    char ch;
    while (readChar(stream, ch))
        text += ch;
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    return !failed;
}

} // namespace FileTools
} // namespace ZarvelCorelib
