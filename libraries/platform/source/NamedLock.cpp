#include "NamedLock.h"

#include "FileError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZarvelPlatform {
namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes `path` when missing; true when it is a directory afterwards. When it is not,
// `reason` says why.
bool ensureDirectory(const std::string& path, mode_t mode, std::string& reason) {
    if (path.empty())
        return false;
    if (isDirectory(path))
        return true;
    if (mkdir(path.c_str(), mode) == 0) {
        chmod(path.c_str(), mode); // not narrowed by the umask: other users share it
        return true;
    }
    const int error = errno;
    if (isDirectory(path))
        return true;
    reason = error == EEXIST ? "it is not a directory" : errorText(error);
    return false;
}

const char* const kSystemLockDirectory = "/run/lock/zarvel";

std::string temporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && *tmp != '\0' && isDirectory(tmp))
        return tmp;
    return "/tmp";
}

// Opens the lock file, creating it when missing. An existing file is opened first
// without O_CREAT: in a sticky shared directory the kernel may refuse O_CREAT on a
// file that another user owns, although that file can be opened and locked. On failure
// `reason` says why.
int openLockFile(const std::string& path, std::string& reason) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) {
            if (fd < 0) {
                const int error = errno;
                // O_NOFOLLOW refuses a link with ELOOP, which says nothing to a reader.
                reason = error == ELOOP ? "it is a symbolic link, which is never followed" : errorText(error);
                setLastFileError(error);
                return -1;
            }
            struct stat st {};
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                reason = S_ISDIR(st.st_mode) ? errorText(EISDIR) : "it is not a regular file";
                close(fd);
                return -1;
            }
            return fd;
        }
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            const int error = errno;
            reason = errorText(error);
            setLastFileError(error);
            return -1;
        }
    }
    reason = "it keeps appearing and disappearing";
    return -1;
}

} // namespace

NamedLock::NamedLock(const std::string& name) : name_(name) {}

NamedLock::~NamedLock() {
    release();
}

std::string NamedLock::lockDirectory(std::string* fallback) {
    // A directory set by the administrator is the one every instance meets: when it
    // cannot be made, taking a lock there fails and says why, rather than going elsewhere.
    const char* configured = std::getenv("ZARVEL_LOCK_DIR");
    std::string reason;
    if (configured != nullptr && *configured != '\0') {
        ensureDirectory(configured, 0755, reason);
        return configured;
    }
    if (ensureDirectory(kSystemLockDirectory, 01777, reason))
        return kSystemLockDirectory;
    const std::string temporary = temporaryDirectory();
    // A run of another user may find the system's directory usable and lock another file.
    if (fallback != nullptr)
        *fallback = std::string("cannot use the lock directory \"") + kSystemLockDirectory + "\": " + reason +
                    "; the lock is taken in \"" + temporary +
                    "\" instead, where a run of another user may not meet it";
    return temporary;
}

std::string NamedLock::fileNameFor(const std::string& name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : name) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-';
        if (plain) {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 0xF];
        }
    }
    return result + ".lock";
}

std::string NamedLock::filePath() const {
    return lockDirectory() + "/" + fileNameFor(name_);
}

std::string NamedLock::filePath(std::string& fallback) const {
    fallback.clear();
    return lockDirectory(&fallback) + "/" + fileNameFor(name_);
}

NamedLock::Result NamedLock::acquire() {
    failureReason_.clear();
    if (fd_ >= 0)
        return Result::Acquired;
    if (name_.empty()) {
        failureReason_ = "the lock has no name";
        return Result::Failed;
    }
    int fd = openLockFile(filePath(fallbackNote_), failureReason_);
    if (fd < 0)
        return Result::Failed;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (error == EINTR)
            continue;
        close(fd);
        if (error == EWOULDBLOCK)
            return Result::AlreadyExists;
        failureReason_ = errorText(error);
        setLastFileError(error);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

bool NamedLock::release() {
    if (fd_ < 0)
        return true;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
    return true;
}

} // namespace ZarvelPlatform
