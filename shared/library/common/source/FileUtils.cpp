/*
 * Edits path strings and offers simple file calls on top of FileOps, with whole-file reads going
 * through BasicFile. The dependency runs both ways: FileOps uses normalisePath() for full paths
 * and Timer::sleep() between move attempts. The path functions work on the text alone and never
 * look at the disk, so normalisePath() does not resolve links.
 */
#include "FileUtils.h"

#include "BasicFile.h"
#include "FileOps.h"

#include <cstdlib>
#include <ctime>
#include <vector>

namespace Zarvel {
namespace FileUtils {
namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

bool exists(const std::string& path) {
    return FileOps::exists(path);
}

bool rename(const std::string& from, const std::string& to, bool overwrite) {
    return FileOps::move(from, to, overwrite);
}

bool copy(const std::string& from, const std::string& to, bool overwrite) {
    return FileOps::copy(from, to, overwrite);
}

std::string currentDirectory() {
    return FileOps::currentDirectory();
}

// An empty path stays empty, because adding "/" would turn a relative path into the root.
void addTrailingSeparator(std::string& path) {
    if (!path.empty() && !isSeparator(path.back()))
        path += kPathSeparator;
}

std::size_t collapseSeparators(std::string& path) {
    if (path.empty())
        return 0;
    std::string result(1, path[0] == '\\' ? kPathSeparator : path[0]);
    // The test looks at the input's previous character, so only the first separator of a run is
    // written. The exception for index 1 keeps a leading pair: "///a//b" becomes "//a/b".
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (!isSeparator(path[i]))
            result += path[i];
        else if (!isSeparator(path[i - 1]) || i == 1)
            result += kPathSeparator;
    }
    path = result;
    return path.size();
}

std::string extension(const std::string& path) {
    std::string::size_type dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// The extra 1 takes the dot as well, so "a.txt" becomes "a". A path ending in a dot has an empty
// extension and keeps the dot.
std::string stripExtension(std::string& path) {
    std::string ext = extension(path);
    if (!ext.empty())
        path.erase(path.size() - ext.size() - 1);
    return ext;
}

std::string baseName(const std::string& path) {
    std::string::size_type at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool checkControlChars(const std::string& text, const std::string& allowed) {
    for (char c : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 && allowed.find(c) == std::string::npos)
            return false;
    }
    return true;
}

bool remove(const std::string& path, bool force) {
    FileOps::FileInfo info;
    if (!FileOps::getInfo(path, info))
        return false;
    if (force)
        return removeOpenedFile(path);
    // Needed because the system asks for write permission on the directory, not on the file, and
    // would remove a read-only file without complaint.
    if (info.flags & FileOps::ATTR_READONLY)
        return false;
    return FileOps::remove(path);
}

bool removeOpenedFile(const std::string& path) {
    if (FileOps::remove(path))
        return true;
    // ATTR_NORMAL lacks the read-only flag, so this gives back write permission. Its result is
    // ignored because the second removal decides.
    FileOps::setAttributes(path, FileOps::ATTR_NORMAL);
    return FileOps::remove(path);
}

// A directory and an empty file also give 0, so 0 alone does not show that the call failed.
std::int64_t size(const std::string& path) {
    FileOps::FileInfo info;
    return FileOps::getInfo(path, info) ? info.size : 0;
}

bool readFile(const std::string& path, std::string& text) {
    text.clear();
    BasicFile file;
    if (!file.open(path, BasicFile::MODE_READ))
        return false;
    // The size of the opened file, so that what is read is what was measured.
    return file.read(text, file.size());
}

// Splits at separators, drops ".", then resolves ".." against the segments kept so far.
// "/a/./b/../c" splits into "", "a", ".", "b", "..", "c" and gives "/a/c"; the empty first segment
// restores the leading "/".
std::string normalisePath(const std::string& input) {
    if (input.empty())
        return input;
    std::string path = input;
    collapseSeparators(path);
    // The last separator is taken off so that the split yields no empty final segment, and the end
    // of the function keeps one if it was there.
    const bool trailing = path.back() == kPathSeparator;
    if (trailing)
        path.pop_back();

    std::vector<std::string> segments;
    std::string::size_type from = 0;
    while (true) {
        std::string::size_type at = path.find(kPathSeparator, from);
        bool last = at == std::string::npos;
        std::string segment = path.substr(from, last ? std::string::npos : at - from);
        // "." before a separator goes; a last "." stays.
        if (segment != "." || (last && !trailing))
            segments.push_back(segment);
        if (last)
            break;
        from = at + 1;
    }

    std::string result;
    std::size_t i = 0;
    for (; i < segments.size() && segments[i] == ".."; ++i)
        result += std::string("..") + kPathSeparator;
    std::vector<std::string> kept;
    for (; i < segments.size(); ++i) {
        const std::string& segment = segments[i];
        // An empty segment stands for the root and is not cancelled, so "/../a" stays as it is. A
        // kept ".." is not cancelled either: "a/../../.." gives "../..".
        if (segment == ".." && !kept.empty() && kept.back() != ".." && !kept.back().empty())
            kept.pop_back();
        else
            kept.push_back(segment);
    }
    for (const std::string& segment : kept)
        result += segment + kPathSeparator;
    // "a/.." leaves no segments, and the emptiness test avoids popping from an empty string.
    if (!trailing && !result.empty())
        result.pop_back();
    return result;
}

} // namespace FileUtils

namespace Timer {

void sleep(unsigned milliseconds) {
    struct timespec wait {};
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    // A signal ends nanosleep() early and stores the remaining time in `wait`, so the loop sleeps
    // just the rest. For 2500 ms the fields are 2 s and 500000000 ns.
    while (nanosleep(&wait, &wait) != 0) {
    }
}

} // namespace Timer

namespace SystemInfo {

bool getEnv(const std::string& name, std::string& value) {
    const char* found = std::getenv(name.c_str());
    if (found == nullptr)
        return false;
    // Copied because the environment's own buffer may change later. A variable set to nothing
    // gives true and "".
    value = found;
    return true;
}

} // namespace SystemInfo
} // namespace Zarvel
