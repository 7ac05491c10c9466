// Changing the file system: copy, move, delete, permissions and directories.

#include "FileTools.h"
#include "FileToolsEntries.h"

#include "FileError.h"
#include "FileSystem.h"
#include "StringTools.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

namespace ZarvelCorelib {
namespace FileTools {

namespace {

namespace Platform = ZarvelPlatform;

const auto retryPause = std::chrono::milliseconds(25);

bool sameFile(const Platform::FileStatus& a, const Platform::FileStatus& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Copies size bytes from in to out in chunks, reporting each chunk.
bool copyBytes(std::FILE* in, std::FILE* out, uint64_t size, uint32_t bufferSize,
               const std::string& reportedPath, const Progress& progress) {
    if (bufferSize < 1024)
        bufferSize = 1024;
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(bufferSize, size));
    std::vector<char> buffer(chunk);
    uint64_t copied = 0;
    while (copied < size) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(chunk, size - copied));
        if (std::fread(buffer.data(), 1, wanted, in) != wanted ||
            std::fwrite(buffer.data(), 1, wanted, out) != wanted)
            return false;
        copied += wanted;
        if (progress)
            progress(reportedPath, 0, copied, size);
    }
    return true;
}

// Closes a written stream; false when buffered data could not be written.
bool closeWritten(std::FILE* out, bool sync) {
    bool ok = std::fflush(out) == 0;
    if (!ok)
        Platform::setLastFileError();
    if (ok && sync)
        ok = Platform::syncOpenFile(Platform::handleOf(out));
    return std::fclose(out) == 0 && ok;
}

using Placement = Platform::RenameResult;

Placement placeFile(const std::string& source, const std::string& destination, bool overwrite) {
    return Platform::renamePath(source, destination, overwrite);
}

// A move between file systems: the source is copied to a temporary file beside the
// destination, which is written, synced and closed before it takes the destination's name;
// the source is deleted only after that.
bool moveAcrossFileSystems(const std::string& source, const std::string& destination, bool overwrite,
                           uint32_t bufferSize, bool verify, const Progress& progress) {
    Platform::FileStatus info;
    if (!Platform::targetStatus(source, info) || info.kind != Platform::FileKind::Regular)
        return false;
    std::string directory = getParentDirectory(destination);
    if (directory.empty())
        directory = ".";
    std::string name = destination.substr(destination.find_last_of('/') + 1);
    std::string temporary = joinName(directory, "." + name + ".XXXXXX");
    const Platform::FileHandle file = Platform::createUniqueFile(temporary);
    if (file == Platform::invalidFile)
        return false;
    std::FILE* out = Platform::streamOver(file, "wb");
    std::FILE* in = openRegularForReading(source);
    bool ok = out != nullptr && in != nullptr;
    if (ok)
        ok = copyBytes(in, out, info.size, bufferSize, destination, progress);
    if (in != nullptr)
        std::fclose(in);
    if (out != nullptr)
        ok = closeWritten(out, true) && ok;
    else
        Platform::closeFile(file);
    if (ok && verify)
        ok = compareFiles(source, temporary) == 0;
    if (ok) {
        Platform::setPermissionBits(temporary, info.permissionBits);
        ok = placeFile(temporary, destination, overwrite) == Placement::Done;
    }
    if (!ok) {
        const int error = Platform::lastFileError();
        Platform::removeFile(temporary);
        // The reason is the failure's, not the clean-up's.
        Platform::setLastFileError(error);
        return false;
    }
    return deleteFile(source, true);
}

// Windows-style permissions: bit 0 readable, bit 1 writable; without bit 1 the entry is
// made read-only for everyone. Reading is never taken away.
bool applyPermissions(const std::string& path, int flags) {
    Platform::FileStatus info;
    if (!Platform::targetStatus(path, info))
        return false;
    unsigned bits = info.permissionBits;
    if (flags & 1)
        bits = Platform::withOwnerRead(bits, info.kind == Platform::FileKind::Directory);
    return Platform::setPermissionBits(path, Platform::withWrite(bits, (flags & 2) != 0));
}

// Up to two tries with a short pause between them, the second only where it may go
// otherwise: a file in use, or access that a change of permissions may have given.
template <typename Attempt> bool twoTries(Attempt attempt) {
    if (attempt())
        return true;
    const int error = Platform::lastFileError();
    if (error != EBUSY && error != EACCES && error != EPERM)
        return false;
    std::this_thread::sleep_for(retryPause);
    return attempt();
}

} // namespace

bool copyFile(const std::string& sourcePath, const std::string& destinationPath, bool overwrite,
              uint32_t bufferSize, bool verify, const Progress& progress) {
    const std::string source = systemPath(sourcePath);
    const std::string destination = systemPath(destinationPath);
    Platform::FileStatus sourceInfo;
    if (source.empty() || destination.empty() || !Platform::targetStatus(source, sourceInfo) ||
        sourceInfo.kind != Platform::FileKind::Regular)
        return false;
    if (fileExists(destination)) {
        if (!overwrite)
            return false;
        // A copy onto the file itself would truncate it before reading it.
        Platform::FileStatus destinationInfo;
        if (Platform::targetStatus(destination, destinationInfo) && sameFile(sourceInfo, destinationInfo))
            return false;
    }
    std::FILE* in = openRegularForReading(source);
    // Without overwrite the destination is created exclusively, so that a file that
    // appeared since the test above is never replaced.
    std::FILE* out = openRegularForWriting(
        destination, overwrite ? Platform::WriteMode::Truncate : Platform::WriteMode::CreateNew, "wb");
    bool ok = in != nullptr && out != nullptr;
    if (ok)
        ok = copyBytes(in, out, fileSize(source), bufferSize, destination, progress);
    if (in != nullptr)
        std::fclose(in);
    if (out != nullptr)
        ok = closeWritten(out, false) && ok;
    if (ok && verify)
        ok = compareFiles(source, destination) == 0;
    return ok;
}

bool moveFile(const std::string& sourcePath, const std::string& destinationPath, bool overwrite,
              uint32_t bufferSize, bool verify, const Progress& progress) {
    const std::string source = systemPath(sourcePath);
    const std::string destination = systemPath(destinationPath);
    Platform::FileStatus sourceInfo;
    if (source.empty() || destination.empty() || !Platform::pathStatus(source, sourceInfo) ||
        sourceInfo.kind == Platform::FileKind::Directory)
        return false;
    Platform::FileStatus destinationInfo;
    if (Platform::pathStatus(destination, destinationInfo)) {
        if (!overwrite) {
            Platform::setLastFileError(EEXIST);
            return false;
        }
        // Never replace a directory, and never "move" a file onto itself (another name of
        // the same file would be removed, or the file deleted before the move).
        Platform::FileStatus sourceTarget;
        if (destinationInfo.kind == Platform::FileKind::Directory || sameFile(sourceInfo, destinationInfo) ||
            (Platform::targetStatus(source, sourceTarget) && sameFile(sourceTarget, destinationInfo)))
            return false;
    }
    switch (placeFile(source, destination, overwrite)) {
    case Placement::Done:
        return true;
    case Placement::OtherFileSystem:
        return moveAcrossFileSystems(source, destination, overwrite, bufferSize, verify, progress);
    default:
        return false;
    }
}

bool deleteFile(const std::string& given, bool force) {
    if (given.empty())
        return false;
    const std::string path = systemPath(given);
    bool permissionsChanged = false;
    return twoTries([&] {
        if (Platform::removeFile(path))
            return true;
        const int error = Platform::lastFileError();
        if (force && !permissionsChanged && (error == EACCES || error == EPERM)) {
            permissionsChanged = true;
            // The file itself only, never the target of a link.
            if (Platform::pathKind(path) == Platform::FileKind::Regular)
                applyPermissions(path, 2);
            Platform::setLastFileError(error);
        }
        return false;
    });
}

bool truncateFile(const std::string& given, uint64_t length) {
    if (given.empty())
        return false;
    // The file itself: a link at its name is refused, never followed.
    return Platform::truncatePath(systemPath(given), length);
}

bool removeDirectory(const std::string& given, bool recursive, bool force, const Progress& progress) {
    const std::string path = systemPath(given);
    if (!isRealDirectory(path))
        return false;
    if (!Platform::mayRead(path)) {
        if (!force)
            return false;
        applyPermissions(path, 3);
    }
    if (recursive && !deleteContents(path, recursive, force, progress))
        return false;
    return twoTries([&] { return Platform::removeDirectory(path); });
}

bool deleteContents(const std::string& given, bool recursive, bool force, const Progress& progress) {
    const std::string dir = systemPath(given);
    DirectoryEntries entries;
    if (!isRealDirectory(dir) || !readEntries(dir, "*", entries))
        return false;
    uint64_t count = 0;
    // Links and other special entries go as names, like files: their targets stay.
    entries.files.insert(entries.others.begin(), entries.others.end());
    for (const std::string& name : entries.files) {
        const std::string path = joinName(dir, name);
        const bool deleted = deleteFile(path, force);
        if (progress)
            progress(path, deleted ? 3 : 1, ++count, 0);
    }
    for (const std::string& name : entries.directories) {
        const std::string path = joinName(dir, name);
        const bool removed = removeDirectory(path, recursive, force, progress);
        if (progress)
            progress(path, removed ? 2 : 0, ++count, 0);
    }
    return true;
}

bool setPermissions(const std::string& given, int flags, bool recursive, const Progress& progress) {
    const std::string path = systemPath(given);
    if (path.empty() || !applyPermissions(path, flags))
        return false;
    if (!recursive || !isRealDirectory(path))
        return true;
    uint64_t total = 0;
    if (progress) {
        uint64_t directories = 0;
        countRecursive(path, "*", "*", directories, total);
    }
    std::string top = path;
    stripTrailingSeparators(top);
    std::deque<std::string> queue{top};
    bool result = true;
    uint64_t count = 0;
    while (!queue.empty()) {
        const std::string current = queue.front();
        queue.pop_front();
        DirectoryEntries entries;
        if (!readEntries(current, "*", entries)) {
            result = false;
            continue;
        }
        for (const std::string& name : entries.files) {
            const std::string file = joinName(current, name);
            const bool done = applyPermissions(file, flags);
            result = result && done;
            if (progress)
                progress(file, done ? 1 : 0, ++count, total);
        }
        for (const std::string& name : entries.directories) {
            const std::string sub = joinName(current, name);
            if (!applyPermissions(sub, flags))
                return false;
            queue.push_back(sub);
        }
    }
    return result;
}

bool createDirectory(const std::string& given, bool replace) {
    if (given.empty())
        return false;
    const std::string path = systemPath(given);
    if (fileExists(path)) {
        if (!replace)
            return false;
        if (isRealDirectory(path))
            removeDirectory(path, true, true);
        else
            deleteFile(path, true);
    }
    if (!Platform::makeDirectory(path))
        return false;
    return isDirectory(path);
}

bool createPath(const std::string& path) {
    if (path.empty())
        return false;
    std::string target = path;
    collapseDots(target);
    if (target.back() == '/')
        target.pop_back();
    else
        target = getParentDirectory(target);

    std::vector<std::string> components;
    StringTools::split(target, components, '/', 0, true);
    std::string level = isAbsolutePath(target) ? "/" : "";
    for (const std::string& component : components) {
        if (!level.empty() && level.back() != '/')
            level += '/';
        level += component;
        if (isDirectory(level))
            continue;
        // Something that is no directory stands where one is needed.
        if (fileExists(level)) {
            Platform::setLastFileError(ENOTDIR);
            return false;
        }
        if (!Platform::makeDirectory(level) && Platform::lastFileError() != EEXIST)
            return false;
        if (!isDirectory(level)) {
            Platform::setLastFileError(ENOTDIR);
            return false;
        }
    }
    return true;
}

} // namespace FileTools
} // namespace ZarvelCorelib
