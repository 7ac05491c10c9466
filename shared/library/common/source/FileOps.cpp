#include "FileOps.h"

#include "DirectoryAnchor.h"
#include "FileError.h"
#include "FileSystem.h"
#include "FileUtils.h"
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace Zarvel {
namespace FileOps {
namespace {

using ZarvelPlatform::FileHandle;
using ZarvelPlatform::FileKind;
using ZarvelPlatform::invalidFile;

constexpr int kMoveAttempts = 6;
constexpr unsigned kMovePauseMs = 2000;
constexpr std::size_t kCopyPiece = 65536;

int lastMoveError = 0;

bool copyContent(FileHandle in, FileHandle out) {
    std::unique_ptr<char[]> buffer(new char[kCopyPiece]);
    while (true) {
        std::int64_t got = ZarvelPlatform::readFile(in, buffer.get(), kCopyPiece);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        const std::size_t size = static_cast<std::size_t>(got);
        if (ZarvelPlatform::writeFile(out, buffer.get(), size) != size)
            return false;
    }
}

// A move to another file system: copy (never replacing unless allowed), sync, then remove
// the source; a failure removes the copy again.
bool moveAcross(const std::string& from, const std::string& to, bool overwrite) {
    if (ZarvelPlatform::pathKind(from) != FileKind::Regular) {
        ZarvelPlatform::setLastFileError(EXDEV);
        return false;
    }
    if (!copy(from, to, overwrite))
        return false;
    FileHandle copied = ZarvelPlatform::openForReading(to);
    bool synced = copied != invalidFile && ZarvelPlatform::syncOpenFile(copied);
    if (copied != invalidFile)
        ZarvelPlatform::closeFile(copied);
    if (!synced || !ZarvelPlatform::removeFile(from)) {
        const int error = ZarvelPlatform::lastFileError();
        ZarvelPlatform::removeFile(to);
        ZarvelPlatform::setLastFileError(error);
        return false;
    }
    return true;
}

bool moveOnce(const std::string& from, const std::string& to, bool overwrite) {
    switch (ZarvelPlatform::renamePath(from, to, overwrite)) {
    case ZarvelPlatform::RenameResult::Done:
        return true;
    case ZarvelPlatform::RenameResult::OtherFileSystem:
        return moveAcross(from, to, overwrite);
    default:
        return false;
    }
}

// Only these failures can pass by themselves; retrying the others only delays.
bool mayPass(int error) {
    return error == EBUSY || error == ETXTBSY || error == EINTR || error == EAGAIN;
}

DateTime utcTime(std::int64_t seconds) {
    return DateTime(static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, 0, 2147483647)));
}

std::string absolutePath(const std::string& path) {
    std::string full = path;
    if (path.empty() || path[0] != '/')
        full = currentDirectory() + path;
    return FileUtils::normalisePath(full);
}

// The file information without the full path, which existence checks do not need.
bool readInfo(const std::string& path, FileInfo& info) {
    info = FileInfo();
    ZarvelPlatform::FileStatus status;
    if (path.empty() || !ZarvelPlatform::pathStatus(path, status))
        return false;
    info.exists = true;
    const bool directory = status.kind == FileKind::Directory;
    if (directory)
        info.flags |= ATTR_DIRECTORY;
    // No write permission for anyone.
    if (ZarvelPlatform::withWrite(status.permissionBits, false) == status.permissionBits)
        info.flags |= ATTR_READONLY;
    if (info.flags == 0)
        info.flags = ATTR_NORMAL;
    info.created = utcTime(status.changeSeconds);
    info.accessed = utcTime(status.accessSeconds);
    info.written = utcTime(status.writeSeconds);
    if (directory) {
        info.size = 0;
        return true;
    }
    // Only a regular file that can be opened for reading has information: a link, FIFO or
    // other special file fails, as does a file that may not be read. Asked of the file's
    // status rather than by opening it, which costs five system calls more per file.
    if (status.kind != FileKind::Regular || !readable(path))
        return false;
    info.size = static_cast<std::int64_t>(status.size);
    return true;
}

// Whether the name matches the wildcard pattern: "*" any run of characters, "?" any one
// character, everything else itself. On a mismatch only the last star seen takes one
// character more: what came before it is settled.
bool matches(const char* name, const std::string& pattern) {
    const std::size_t nameLength = std::strlen(name);
    std::size_t n = 0, p = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (n < nameLength) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

int lastError() {
    return lastMoveError;
}

bool copy(const std::string& from, const std::string& to, bool overwrite) {
    // The opens take the paths as the system does.
    FileHandle in = openRegularFile(from, OpenMode::Read);
    if (in == invalidFile)
        return false;
    FileHandle out = openRegularFile(to, overwrite ? OpenMode::Write : OpenMode::CreateNew);
    if (out == invalidFile) {
        ZarvelPlatform::closeFile(in);
        return false;
    }
    bool copied = copyContent(in, out);
    ZarvelPlatform::closeFile(in);
    if (!ZarvelPlatform::closeFile(out))
        copied = false;
    return copied;
}

bool move(const std::string& fromPath, const std::string& toPath, bool overwrite) {
    const std::string from = systemPath(fromPath);
    const std::string to = systemPath(toPath);
    for (int attempt = 1; attempt <= kMoveAttempts; ++attempt) {
        if (moveOnce(from, to, overwrite)) {
            lastMoveError = 0;
            return true;
        }
        const int error = ZarvelPlatform::lastFileError();
        if (!mayPass(error) || attempt == kMoveAttempts) {
            lastMoveError = error;
            return false;
        }
        Timer::sleep(kMovePauseMs);
    }
    return false;
}

bool remove(const std::string& path) {
    return ZarvelPlatform::removeFile(systemPath(path));
}

std::string currentDirectory() {
    std::string result = ZarvelPlatform::currentDirectory();
    if (result.empty())
        return "";
    if (result.back() != '/')
        result += '/';
    return result;
}

bool getInfo(const std::string& given, FileInfo& info) {
    const std::string path = systemPath(given);
    bool found = readInfo(path, info);
    if (info.exists)
        info.fullPath = absolutePath(path);
    return found;
}

bool setAttributes(const std::string& given, std::uint32_t flags) {
    const std::string path = systemPath(given);
    ZarvelPlatform::FileStatus status;
    if (!ZarvelPlatform::pathStatus(path, status) || status.kind == FileKind::Link)
        return false;
    // Read-only is the one attribute with a counterpart here: no write permission.
    // The others (archive, hidden, offline, system, temporary) have none and are
    // accepted without effect; without read-only the owner may write again.
    const bool writable = (flags & ATTR_READONLY) == 0;
    return ZarvelPlatform::setPermissionBits(path,
                                             ZarvelPlatform::withWrite(status.permissionBits, writable));
}

bool exists(const std::string& path) {
    if (path.empty())
        return false;
    std::string target = systemPath(path);
    if (target.size() > 1 && target.back() == '/')
        target.pop_back();
    FileInfo info;
    return readInfo(target, info);
}

bool readable(const std::string& path) {
    return ZarvelPlatform::mayRead(systemPath(path));
}

std::vector<DirectoryEntry> list(const std::string& directory, const std::string& pattern) {
    std::vector<DirectoryEntry> entries;
    list(directory, pattern, entries);
    return entries;
}

bool list(const std::string& directory, const std::string& pattern, std::vector<DirectoryEntry>& entries,
          std::vector<std::string>* others) {
    entries.clear();
    if (others != nullptr)
        others->clear();
    const std::string base = directory.empty() ? std::string(".") : systemPath(directory);
    const bool listed = ZarvelPlatform::listDirectory(base, [&](const char* name, FileKind kind) {
        // A name holding a backslash would stand for another file in every operation.
        if (std::strchr(name, '\\') != nullptr || !matches(name, pattern))
            return;
        if (kind == FileKind::Regular || kind == FileKind::Directory)
            entries.push_back({name, kind == FileKind::Regular ? 1 : 0});
        else if (others != nullptr)
            others->push_back(name);
    });
    if (!listed)
        return false;
    if (others != nullptr)
        std::sort(others->begin(), others->end());
    // A directory's own entries, which the listing leaves out, are directories too.
    for (const char* own : {".", ".."})
        if (matches(own, pattern))
            entries.push_back({own, 0});
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return true;
}

bool entriesChangeable(const std::string& directory) {
    const ZarvelPlatform::DirectoryAnchor anchor(directory.empty() ? std::string() : systemPath(directory));
    return anchor.isOpen() && anchor.canChangeEntries();
}

} // namespace FileOps
} // namespace Zarvel
