#include "FileOps.h"

#include "FileUtils.h"
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel {
namespace FileOps {
namespace {

constexpr int kMoveAttempts = 6;
constexpr unsigned kMovePauseMs = 2000;

int lastMoveError = 0;

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool copyContent(int in, int out) {
    std::unique_ptr<char[]> buffer(new char[65536]);
    while (true) {
        ssize_t got = read(in, buffer.get(), 65536);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAll(out, buffer.get(), static_cast<std::size_t>(got)))
            return false;
    }
}

bool renameOnce(const std::string& from, const std::string& to, bool overwrite) {
    if (overwrite)
        return rename(from.c_str(), to.c_str()) == 0;
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without no-replace renames: a hard link fails on an existing target.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    unlink(from.c_str());
    return true;
}

// A move to another file system: copy (never replacing unless allowed), flush, then
// remove the source.
bool moveAcross(const std::string& from, const std::string& to, bool overwrite) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EXDEV;
        return false;
    }
    if (!copy(from, to, overwrite))
        return false;
    int fd = open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool synced = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0)
        close(fd);
    if (!synced || unlink(from.c_str()) != 0) {
        int error = errno;
        unlink(to.c_str());
        errno = error;
        return false;
    }
    return true;
}

// Only these failures can pass by themselves; retrying the others only delays.
bool mayPass(int error) {
    return error == EBUSY || error == ETXTBSY || error == EINTR || error == EAGAIN;
}

DateTime utcTime(const struct timespec& when) {
    std::int64_t seconds = when.tv_sec;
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
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return false;
    info.exists = true;
    if (S_ISDIR(st.st_mode))
        info.flags |= ATTR_DIRECTORY;
    if ((st.st_mode & 0222) == 0)
        info.flags |= ATTR_READONLY;
    if (info.flags == 0)
        info.flags = ATTR_NORMAL;
    info.created = utcTime(st.st_ctim);
    info.accessed = utcTime(st.st_atim);
    info.written = utcTime(st.st_mtim);
    if (S_ISDIR(st.st_mode)) {
        info.size = 0;
        return true;
    }
    // Only a regular file that can be opened for reading has information: a link, FIFO or
    // other special file fails, as does a file that may not be read. Asked of the file's
    // status rather than by opening it, which costs five system calls more per file.
    if (!S_ISREG(st.st_mode) || !readable(path))
        return false;
    info.size = st.st_size;
    return true;
}

} // namespace

int lastError() {
    return lastMoveError;
}

bool copy(const std::string& from, const std::string& to, bool overwrite) {
    // The opens take the paths as the system does.
    int in = openRegularFile(from, O_RDONLY);
    if (in < 0)
        return false;
    int out = openRegularFile(to, O_WRONLY | O_CREAT | (overwrite ? O_TRUNC : O_EXCL));
    if (out < 0) {
        close(in);
        return false;
    }
    bool copied = copyContent(in, out);
    close(in);
    if (close(out) != 0)
        copied = false;
    return copied;
}

bool move(const std::string& fromPath, const std::string& toPath, bool overwrite) {
    const std::string from = systemPath(fromPath);
    const std::string to = systemPath(toPath);
    for (int attempt = 1; attempt <= kMoveAttempts; ++attempt) {
        bool moved = renameOnce(from, to, overwrite);
        if (!moved && errno == EXDEV)
            moved = moveAcross(from, to, overwrite);
        if (moved) {
            lastMoveError = 0;
            return true;
        }
        int error = errno;
        if (!mayPass(error) || attempt == kMoveAttempts) {
            lastMoveError = error;
            return false;
        }
        usleep(kMovePauseMs * 1000);
    }
    return false;
}

bool remove(const std::string& path) {
    return unlink(systemPath(path).c_str()) == 0;
}

std::string currentDirectory() {
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    if (!cwd)
        return "";
    std::string result = cwd.get();
    if (result.empty() || result.back() != '/')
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
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    mode_t mode = st.st_mode & 07777;
    // Read-only is the one attribute with a counterpart here: no write permission.
    // The others (archive, hidden, offline, system, temporary) have none and are
    // accepted without effect; without read-only the owner may write again.
    if (flags & ATTR_READONLY)
        mode &= ~static_cast<mode_t>(0222);
    else
        mode |= S_IWUSR;
    return chmod(path.c_str(), mode) == 0;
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
    return access(systemPath(path).c_str(), R_OK) == 0;
}

std::vector<DirectoryEntry> list(const std::string& directory, const std::string& pattern) {
    std::vector<DirectoryEntry> entries;
    std::string base = directory.empty() ? std::string(".") : systemPath(directory);
    int dirFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return entries;
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return entries;
    }
    while (struct dirent* entry = readdir(dir)) {
        // A name holding a backslash would stand for another file in every operation.
        if (std::strchr(entry->d_name, '\\') != nullptr ||
            fnmatch(pattern.c_str(), entry->d_name, FNM_NOESCAPE) != 0)
            continue;
        // The kind of the entry itself, a link not followed: from the directory where it
        // keeps it, else from the entry's status.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG)
            entries.push_back({entry->d_name, 1});
        else if (type == DT_DIR)
            entries.push_back({entry->d_name, 0});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace FileOps
} // namespace Zarvel
