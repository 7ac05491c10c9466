// Path text: separators, extensions, parents, roots, dots and environment references.

#include "FileTools.h"
#include "FileToolsEntries.h"

#include "StringTools.h"

#include "FileSystem.h"

#include <cstdlib>
#include <vector>

namespace ZarvelCorelib {
namespace FileTools {

namespace {

// Works on paths as text, consulting the system only for environment variables and the current
// directory. Functions that take a path by reference edit it in place and return it, which lets
// normalisePath chain them: references are expanded first, then dots are collapsed. Most of the
// editing starts with toSlashes, because the later steps search for '/' alone. The read-only
// queries accept either separator or convert a copy.
const char slash = '/';
const char backslash = '\\';

bool isSeparator(char c) {
    return c == slash || c == backslash;
}

size_t lastSeparator(const std::string& path, size_t before = std::string::npos) {
    return path.find_last_of("/\\", before);
}

// Replaces each reference that starts with `open` and ends before `close` (the closing
// character itself is dropped with the reference when dropClose is set) by the value of
// the environment variable it names; names not set stay as they are.
void expandReferences(std::string& path, char open, char close, bool dropClose) {
    // The search resumes behind an inserted value, so a value that contains its own reference
    // cannot loop forever. With HOME=/u, "%HOME%/x" has start 0 and end 5: six characters are
    // replaced and the search goes on at 2.
    size_t position = 0;
    while (true) {
        const size_t start = path.find(open, position);
        if (start == std::string::npos)
            return;
        const size_t end = path.find(close, start + 1);
        if (end == std::string::npos)
            return;
        const std::string name = path.substr(start + 1, end - start - 1);
        std::string value;
        if (!name.empty() && getEnv(name, value)) {
            path.replace(start, end - start + (dropClose ? 1 : 0), value);
            position = start + value.size();
        } else {
            // An unset name is skipped together with its closing '%', which therefore cannot open
            // the next reference; a closing '/' is not consumed.
            position = dropClose ? end + 1 : end;
        }
    }
}

} // namespace

char separator() {
    return slash;
}

// The static string outlives each call, so the returned reference stays valid.
const std::string& separatorText() {
    static const std::string text(1, slash);
    return text;
}

std::string& toSlashes(std::string& path) {
    return StringTools::replaceChar(path, backslash, slash);
}

std::string systemPath(const std::string& path) {
    std::string converted = path;
    return toSlashes(converted);
}

// An empty path stays empty: a separator there would turn a relative name joined to it into an
// entry of the root.
std::string& addTrailingSeparator(std::string& path) {
    if (!path.empty() && !isSeparator(path.back()))
        path += slash;
    return path;
}

std::string& stripTrailingSeparators(std::string& path) {
    toSlashes(path);
    // The size test keeps the root: "//" shrinks to "/" and no further.
    while (path.size() > 1 && path.back() == slash)
        path.pop_back();
    return path;
}

// The dot must lie in the last component: "a/b.txt" gives 4, while "dir.d/file" gives npos because
// a separator follows the dot. A final dot gives the path's size, an empty extension.
size_t extensionStart(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return std::string::npos;
    return dot + 1;
}

// Without any dot this still returns the size, so only extensionStart tells whether there is an
// extension.
size_t extensionEnd(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.find_first_of("/\\", dot) != std::string::npos)
        return std::string::npos;
    return path.size();
}

std::string getExtension(const std::string& path) {
    const size_t start = extensionStart(path);
    const size_t end = extensionEnd(path);
    if (start == std::string::npos || end == std::string::npos)
        return std::string();
    return path.substr(start, end - start);
}

std::string& stripExtension(std::string& path) {
    toSlashes(path);
    const size_t start = extensionStart(path);
    // start is one past the dot, so erasing from start - 1 removes the dot as well.
    if (start != std::string::npos)
        path.erase(start - 1);
    return path;
}

bool isShortcut(const std::string& path) {
    return StringTools::toLowerCopy(getExtension(path)) == "lnk";
}

std::string getParentDirectory(const std::string& path) {
    std::string text = path;
    toSlashes(text);
    if (text.empty())
        return std::string();
    size_t before = std::string::npos;
    if (text.back() == slash) {
        if (text.size() == 1)
            return std::string();
        // Starts the search in front of the trailing separator: for "a/b/" it begins at index 2
        // and finds the one at 1, giving "a".
        before = text.size() - 2;
    }
    const size_t found = lastSeparator(text, before);
    if (found == std::string::npos)
        return std::string();
    if (found == 0)
        return separatorText(); // an entry of the root: its parent is the root, not ""
    return text.substr(0, found);
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && isSeparator(path[0]);
}

size_t rootStart(const std::string& path) {
    return isAbsolutePath(path) ? 0 : std::string::npos;
}

// Together with rootStart this gives the half-open range 0 to 1 of the root, or npos twice for a
// relative path.
size_t rootEnd(const std::string& path) {
    return isAbsolutePath(path) ? 1 : std::string::npos;
}

std::string getRoot(const std::string& path) {
    return isAbsolutePath(path) ? separatorText() : std::string();
}

namespace {

// True when collapsing would give the path back unchanged: no component (between
// separators, apart from the one leading '/' and the one trailing '/') is empty, "." or "..".
bool hasNothingToCollapse(const std::string& path) {
    // The path must be non-empty and already hold '/' as its only separator, since front() is read
    // and only '/' is searched for.
    const size_t size = path.size();
    size_t begin = path.front() == slash ? 1 : 0;
    while (begin < size) {
        size_t end = path.find(slash, begin);
        if (end == std::string::npos)
            end = size;
        const size_t length = end - begin;
        if (length == 0 || (path[begin] == '.' && (length == 1 || (length == 2 && path[begin + 1] == '.'))))
            return false;
        begin = end + 1;
    }
    return true;
}

} // namespace

std::string& collapseDots(std::string& path) {
    if (path.empty())
        return path;
    toSlashes(path);
    if (hasNothingToCollapse(path))
        return path;
    const bool absolute = path.front() == slash;
    const bool trailing = path.back() == slash;

    std::vector<std::string> components;
    StringTools::split(path, components, slash, 0, true);
    std::vector<std::string> kept;
    for (const std::string& component : components) {
        if (component == "." || component.empty())
            continue;
        // A ".." cancels the name kept before it, but not another "..": "a/b/../c" becomes "a/c",
        // while "../../a" keeps both.
        if (component == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
            continue;
        }
        kept.push_back(component);
    }

    std::string result = absolute ? separatorText() : std::string();
    result += StringTools::join(kept, slash);
    if (trailing) {
        if (kept.empty() && !absolute)
            result = "."; // a relative directory that collapses to itself, never to the root
        // The result cannot be empty here: it holds the root, a kept name or ".". Thus "a/../"
        // becomes "./", and "/" does not get a second slash.
        if (result.back() != slash)
            result += slash;
    }
    path = result;
    return path;
}

std::string& expandPath(std::string& path) {
    if (path.empty())
        return path;
    toSlashes(path);
    // The '%' pass runs first, so a '$' reference inside a value it inserted is still expanded by
    // the second pass.
    expandReferences(path, '%', '%', true);
    expandReferences(path, '$', slash, false);
    return path;
}

std::string& longPathName(std::string& path) {
    return toSlashes(path);
}

// Expansion has to come before collapsing, because a variable's value may bring in backslashes,
// "." or "..".
std::string& normalisePath(std::string& path) {
    return longPathName(collapseDots(expandPath(path)));
}

// A path that is already absolute only has its separators converted; its dots stay. Otherwise
// "../x" on base "/home/u" becomes "/home/u/../x" and then "/home/x". With an empty base the path
// stays relative.
std::string& makeAbsolute(std::string& path, const std::string& base) {
    toSlashes(path);
    if (isAbsolutePath(path))
        return path;
    std::string absolute = base;
    toSlashes(absolute);
    addTrailingSeparator(absolute);
    path = absolute + path;
    return collapseDots(path);
}

// Only the sign of the result has meaning, as with std::string::compare.
int compareNoCase(const std::string& a, const std::string& b) {
    return StringTools::toLowerCopy(a).compare(StringTools::toLowerCopy(b));
}

std::string getCurrentDirectory() {
    return ZarvelPlatform::currentDirectory();
}

// Unlike makeAbsolute, this neither converts backslashes nor collapses dots. An empty path gives
// the current directory, and the path comes back unchanged when that directory is unknown.
std::string withWorkingDirectory(const std::string& path) {
    // Absolute for the system: a leading backslash is a name here.
    if (!path.empty() && path.front() == slash)
        return path;
    std::string absolute = getCurrentDirectory();
    if (absolute.empty())
        return path;
    if (!path.empty())
        absolute = addTrailingSeparator(absolute) + path;
    return absolute;
}

// A variable set to an empty text counts as found; value is left alone when the name is not set.
bool getEnv(const std::string& name, std::string& value) {
    const char* found = std::getenv(name.c_str());
    if (found == nullptr)
        return false;
    value = found;
    return true;
}

} // namespace FileTools
} // namespace ZarvelCorelib
