// Changing the file system: copy, move, delete, permissions and directories.

#include "FileTools.h"
#include "FileToolsEntries.h"

#include "FileSteps.h"
#include "StringTools.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ZarvelCorelib {
namespace FileTools {

namespace {

const auto retryPause = std::chrono::milliseconds(25);

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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
    if (ok && sync)
        ok = fsync(fileno(out)) == 0;
    return std::fclose(out) == 0 && ok;
}

enum class Placement { Done, Failed, NeedsCopy };

// Renames without ever replacing an existing destination. Where the file system has no
// no-replace rename, a hard link and the removal of the old name do the same; where it
// has neither (or the names lie on different file systems) the file must be copied.
Placement renameNoReplace(const std::string& source, const std::string& destination) {
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return Placement::Done;
    if (errno == EXDEV)
        return Placement::NeedsCopy;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return Placement::Failed;
    if (link(source.c_str(), destination.c_str()) != 0)
        return errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP ? Placement::NeedsCopy
                                                                       : Placement::Failed;
    if (unlink(source.c_str()) != 0) {
        unlink(destination.c_str());
        return Placement::Failed;
    }
    return Placement::Done;
}

Placement placeFile(const std::string& source, const std::string& destination, bool overwrite) {
    if (!overwrite)
        return renameNoReplace(source, destination);
    if (std::rename(source.c_str(), destination.c_str()) == 0)
        return Placement::Done;
    return errno == EXDEV ? Placement::NeedsCopy : Placement::Failed;
}

// A move between file systems: the source is copied to a temporary file beside the
// destination, which is written, synced and closed before it takes the destination's name;
// the source is deleted only after that.
bool moveAcrossFileSystems(const std::string& source, const std::string& destination, bool overwrite,
                           uint32_t bufferSize, bool verify, const Progress& progress) {
    struct stat info;
    if (stat(source.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    std::string directory = getParentDirectory(destination);
    if (directory.empty())
        directory = ".";
    std::string name = destination.substr(destination.find_last_of('/') + 1);
    std::string temporary = joinName(directory, "." + name + ".XXXXXX");
    const int descriptor = mkstemp(&temporary[0]);
    if (descriptor < 0)
        return false;
    std::FILE* out = fdopen(descriptor, "wb");
    std::FILE* in = openRegularForReading(source);
    bool ok = out != nullptr && in != nullptr;
    if (ok)
        ok = copyBytes(in, out, static_cast<uint64_t>(info.st_size), bufferSize, destination, progress);
    if (in != nullptr)
        std::fclose(in);
    if (out != nullptr)
        ok = closeWritten(out, true) && ok;
    else
        close(descriptor);
    if (ok && verify)
        ok = compareFiles(source, temporary) == 0;
    if (ok) {
        fchmodat(AT_FDCWD, temporary.c_str(), info.st_mode & 07777, 0);
        ok = placeFile(temporary, destination, overwrite) == Placement::Done;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    return deleteFile(source, true);
}

// Windows-style permissions: bit 0 readable, bit 1 writable; without bit 1 the entry is
// made read-only for everyone. Reading is never taken away.
bool applyPermissions(const std::string& path, int flags) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    mode_t mode = info.st_mode & 07777;
    if (flags & 1)
        mode |= S_IRUSR | (S_ISDIR(info.st_mode) ? S_IXUSR : 0);
    if (flags & 2)
        mode |= S_IWUSR;
    else
        mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    return chmod(path.c_str(), mode) == 0;
}

// Up to two tries with a short pause between them.
template <typename Attempt> bool twoTries(Attempt attempt) {
    if (attempt())
        return true;
    std::this_thread::sleep_for(retryPause);
    return attempt();
}

} // namespace

bool copyFile(const std::string& sourcePath, const std::string& destinationPath, bool overwrite,
              uint32_t bufferSize, bool verify, const Progress& progress) {
    const std::string source = systemPath(sourcePath);
    const std::string destination = systemPath(destinationPath);
    struct stat sourceInfo;
    if (source.empty() || destination.empty() || stat(source.c_str(), &sourceInfo) != 0 ||
        !S_ISREG(sourceInfo.st_mode))
        return false;
    if (fileExists(destination)) {
        if (!overwrite)
            return false;
        // A copy onto the file itself would truncate it before reading it.
        struct stat destinationInfo;
        if (stat(destination.c_str(), &destinationInfo) == 0 && sameFile(sourceInfo, destinationInfo))
            return false;
    }
    std::FILE* in = openRegularForReading(source);
    // Without overwrite the destination is created exclusively, so that a file that
    // appeared since the test above is never replaced.
    std::FILE* out = std::fopen(destination.c_str(), overwrite ? "wb" : "wbx");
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
    struct stat sourceInfo;
    if (source.empty() || destination.empty() || lstat(source.c_str(), &sourceInfo) != 0 ||
        S_ISDIR(sourceInfo.st_mode))
        return false;
    ZarvelPlatform::passFileStep();
    struct stat destinationInfo;
    if (lstat(destination.c_str(), &destinationInfo) == 0) {
        if (!overwrite)
            return false;
        // Never replace a directory, and never "move" a file onto itself (another name of
        // the same file would be removed, or the file deleted before the move).
        struct stat sourceTarget;
        if (S_ISDIR(destinationInfo.st_mode) || sameFile(sourceInfo, destinationInfo) ||
            (stat(source.c_str(), &sourceTarget) == 0 && sameFile(sourceTarget, destinationInfo)))
            return false;
    }
    switch (placeFile(source, destination, overwrite)) {
    case Placement::Done:
        return true;
    case Placement::NeedsCopy:
        return moveAcrossFileSystems(source, destination, overwrite, bufferSize, verify, progress);
    default:
        return false;
    }
}

bool deleteFile(const std::string& given, bool force) {
    if (given.empty())
        return false;
    const std::string path = systemPath(given);
    ZarvelPlatform::passFileStep();
    bool permissionsChanged = false;
    return twoTries([&] {
        if (unlink(path.c_str()) == 0)
            return true;
        if (force && !permissionsChanged && (errno == EACCES || errno == EPERM)) {
            permissionsChanged = true;
            struct stat info;
            // The file itself only, never the target of a link.
            if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                applyPermissions(path, 2);
        }
        return false;
    });
}

bool truncateFile(const std::string& given, uint64_t length) {
    if (given.empty())
        return false;
    const std::string path = systemPath(given);
    ZarvelPlatform::passFileStep();
    // The file itself: a link at its name is refused, never followed.
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat info;
    const bool truncated = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                           ftruncate(descriptor, static_cast<off_t>(length)) == 0;
    return close(descriptor) == 0 && truncated;
}

bool removeDirectory(const std::string& given, bool recursive, bool force, const Progress& progress) {
    const std::string path = systemPath(given);
    if (!isRealDirectory(path))
        return false;
    if (access(path.c_str(), R_OK) != 0) {
        if (!force)
            return false;
        applyPermissions(path, 3);
    }
    if (recursive && !deleteContents(path, recursive, force, progress))
        return false;
    return twoTries([&] { return rmdir(path.c_str()) == 0; });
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
    if (mkdir(path.c_str(), 0777) != 0)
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
        if (fileExists(level))
            return false;
        if (mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (!isDirectory(level))
            return false;
    }
    return true;
}

} // namespace FileTools
} // namespace ZarvelCorelib
