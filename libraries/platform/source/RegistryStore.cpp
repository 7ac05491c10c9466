/*
 * Keeps typed values as files in a directory tree, where hives and keys are directories, and
 * reads, writes and deletes them with calls relative to open directory descriptors. Names are
 * first split and escaped into directory names; then openKeyDirectory walks from the root to the
 * key, and the operation works on the descriptor it leaves behind. Paths as text serve only for
 * messages below the root, and fail() keeps the latest one in failure_. A key must exist before a
 * value is written, so createKey comes before writeValue. The free functions at the end convert
 * text and multi-string data and touch no files.
 */
#include "RegistryStore.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace ZarvelPlatform {

namespace {

// The match is exact because a hive name becomes a directory name without escaping; this list is
// what keeps separators and ".." out of that first step.
const char* const hiveNames[] = {
    "HKEY_CLASSES_ROOT",  "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
    "HKEY_LOCAL_MACHINE", "HKEY_USERS",          "HKEY_PERFORMANCE_DATA",
};

// escapeName turns '@' into "%40", so a sub-key's directory can never have the same name as a
// value's file in the same key.
const char valuePrefix = '@';
// An escaped key name cannot start with "." and a value file starts with '@', so a temporary file
// left by a killed process is never taken for either.
const char* const temporaryPrefix = ".tmp-";

// ENOTDIR counts as NotFound because openStep reports a link or a plain file on the way with it.
// Errors without a case, such as a full disk, become Failed.
RegistryStatus statusFromErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return RegistryStatus::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return RegistryStatus::AccessDenied;
    case ENOMEM:
        return RegistryStatus::OutOfMemory;
    default:
        return RegistryStatus::Failed;
    }
}

// Opens the directory `name` below `parent` for use as the base of further steps, never
// through a symbolic link: a link, like any other thing that is no directory, is
// NotFound (errno ENOTDIR).
int openStep(int parent, const std::string& name) {
    // O_PATH needs no read permission on the directory, but the descriptor serves only as a base
    // for further steps: it cannot be listed or synced.
    return openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A write may take only part of the bytes, so the loop goes on from `done`; a signal before
// anything was written just repeats the call. On false, errno holds the reason and part of the
// bytes may be in the file.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Appends to `bytes` until the end of the file. The append can throw std::bad_alloc, which
// readValue turns into OutOfMemory.
bool readAll(int fd, std::string& bytes) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Makes a rename or removal in the directory last through a crash. The key's own descriptor is
// O_PATH, which fsync refuses, so "." is opened again for reading. Errors are ignored, as the
// change itself has already been made.
void syncDirectory(int directory) {
    int readable = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable >= 0) {
        fsync(readable);
        close(readable);
    }
}

// Removes the directory `name` below `parent` with everything in it, without following
// symbolic links: a link inside is removed as a link.
RegistryStatus removeTree(int parent, const std::string& name) {
    // This descriptor needs O_RDONLY, since the directory is listed through it. One stays open for
    // each level of the recursion.
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return statusFromErrno(errno);
    // From here on the stream owns fd, and closedir closes it; only when fdopendir fails is fd
    // closed by hand, after errno has been read.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        RegistryStatus status = statusFromErrno(errno);
        close(fd);
        return status;
    }
    RegistryStatus status = RegistryStatus::Ok;
    // A null entry means the end or a read error. After an error the entries left over make the
    // final removal of the directory fail, so that is still reported.
    while (struct dirent* entry = readdir(dir)) {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        struct stat info;
        if (fstatat(fd, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            status = statusFromErrno(errno);
            break;
        }
        RegistryStatus removed = RegistryStatus::Ok;
        if (S_ISDIR(info.st_mode))
            removed = removeTree(fd, child);
        else if (unlinkat(fd, child.c_str(), 0) != 0)
            removed = statusFromErrno(errno);
        // The first failure stops the work, and what was removed before it stays removed: a failed
        // deletion can leave a partly emptied key.
        if (removed != RegistryStatus::Ok) {
            status = removed;
            break;
        }
    }
    closedir(dir);
    if (status == RegistryStatus::Ok && unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0)
        status = statusFromErrno(errno);
    return status;
}

// Creates a temporary file in a key directory that no other name can be: a name taken
// (by another writer, or by anything planted there) is never opened, another is tried.
int createTemporary(int directory, std::string& name) {
    // The process id separates processes and the counter separates calls within one, across
    // threads too; the clock makes a clash with a file left by an earlier process of the same id
    // unlikely.
    static std::atomic<unsigned> sequence{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = std::string(temporaryPrefix) + std::to_string(getpid()) + "-" + std::to_string(++sequence) +
               "-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        int fd = openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name is worth another try; any other error would come back, so it goes to
        // the caller in errno.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// A file descriptor that is closed when it goes.
class RegistryStore::Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Takes ownership of `fd` and closes the one held before. In a walk the next level must
    // therefore be opened before reset drops its parent.
    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

RegistryStore::RegistryStore(std::string rootDirectory) : root_(std::move(rootDirectory)) {}

RegistryStore RegistryStore::fromEnvironment() {
    const char* root = std::getenv("ZARVEL_REGISTRY_ROOT");
    // An empty variable counts as unset.
    return RegistryStore(root && *root ? root : defaultRoot());
}

bool RegistryStore::isHive(const std::string& hive) {
    for (const char* name : hiveNames)
        if (hive == name)
            return true;
    return false;
}

// '%' is escaped as well, so two names share a stored form only when they differ just in the case
// of ASCII letters. "Run/X" becomes "run%2fx", and ".." becomes "%2e.", since only the first dot
// is special. Bytes outside ASCII are escaped as they are, so the case of such letters does count.
std::string RegistryStore::escapeName(const std::string& name) {
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ' ' ||
                     (c == '.' && i > 0);
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        }
    }
    return escaped;
}

// Only the backslash separates: "\A\\B\" gives "A" and "B", while a '/' stays inside its component
// for escapeName to encode.
std::vector<std::string> RegistryStore::splitKeyPath(const std::string& keyPath) {
    std::vector<std::string> components;
    std::string current;
    for (char c : keyPath) {
        if (c == '\\') {
            if (!current.empty())
                components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        components.push_back(current);
    return components;
}

// The hive is at index 0, so a depth used as an index counts key components: 0 is the hive alone,
// 1 adds the first component.
std::vector<std::string> RegistryStore::directoryNames(const std::string& hive, const std::string& keyPath) {
    std::vector<std::string> names{hive};
    for (const std::string& component : splitKeyPath(keyPath))
        names.push_back(escapeName(component));
    return names;
}

// An empty value name is allowed and gives the file "@".
std::string RegistryStore::valueFileName(const std::string& name) {
    return valuePrefix + escapeName(name);
}

std::string RegistryStore::directoryPath(const std::vector<std::string>& names, std::size_t depth) const {
    std::string path = root_;
    for (std::size_t i = 0; i < names.size() && i <= depth; ++i)
        path += "/" + names[i];
    return path;
}

// The const operations write failure_ through here, so calls on one object from several threads
// need a lock held by the caller.
RegistryStatus RegistryStore::fail(const std::string& path, int error, RegistryStatus status) const {
    failure_ = path + ": " + std::strerror(error);
    return status;
}

RegistryStatus RegistryStore::fail(const std::string& path, int error) const {
    return fail(path, error, statusFromErrno(error));
}

// For conditions that have no error number; the status is always Failed.
RegistryStatus RegistryStore::fail(const std::string& path, const char* reason) const {
    failure_ = path + ": " + reason;
    return RegistryStatus::Failed;
}

RegistryStatus RegistryStore::openKeyDirectory(const std::string& hive, const std::string& keyPath,
                                               std::size_t depth, Descriptor& key) const {
    if (!isHive(hive))
        return RegistryStatus::NotFound;
    // The root is the administrator's choice and may be reached through links; nothing
    // below it is.
    key.reset(open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (key.get() < 0)
        return fail(root_, errno);
    const std::vector<std::string> steps = directoryNames(hive, keyPath);
    // allLevels is the largest size_t, so with it only the number of steps ends the loop.
    for (std::size_t i = 0; i < steps.size() && i <= depth; ++i) {
        int next = openStep(key.get(), steps[i]);
        if (next < 0) {
            // The failure is recorded before the reset, whose close could change errno. The
            // caller's descriptor is left empty on failure.
            RegistryStatus status = fail(directoryPath(steps, i), errno);
            key.reset();
            return status;
        }
        key.reset(next);
    }
    return RegistryStatus::Ok;
}

// The descriptor closes on return, so Ok tells only that the key existed at that moment; the other
// operations walk to the key again themselves.
RegistryStatus RegistryStore::openKey(const std::string& hive, const std::string& keyPath) const {
    Descriptor key;
    return openKeyDirectory(hive, keyPath, allLevels, key);
}

RegistryStatus RegistryStore::createKey(const std::string& hive, const std::string& keyPath) const {
    if (!isHive(hive))
        return RegistryStatus::NotFound;
    // The root may lie several levels below an existing directory.
    for (std::size_t i = 1; i <= root_.size(); ++i) {
        // Stops at each '/' and at the end, so "/var/lib/x" tries "/var", "/var/lib" and
        // "/var/lib/x". Starting at 1 skips the empty prefix before a leading '/'.
        if (i != root_.size() && root_[i] != '/')
            continue;
        if (mkdir(root_.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST)
            return fail(root_.substr(0, i), errno);
    }
    Descriptor current(open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (current.get() < 0)
        return fail(root_, errno);
    const std::vector<std::string> steps = directoryNames(hive, keyPath);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // An existing name is no error, so creating a key twice, or from two processes at once,
        // succeeds. Levels made before a failure remain.
        if (mkdirat(current.get(), steps[i].c_str(), 0755) != 0 && errno != EEXIST)
            return fail(directoryPath(steps, i), errno);
        // Whatever holds the name now must be a directory itself, not a link to one.
        int next = openStep(current.get(), steps[i]);
        if (next < 0)
            return errno == ENOTDIR ? fail(directoryPath(steps, i), "it is not a directory of the store")
                                    : fail(directoryPath(steps, i), errno);
        current.reset(next);
    }
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::readValue(const std::string& hive, const std::string& keyPath,
                                        const std::string& name, RegistryValue& value) const {
    Descriptor key;
    RegistryStatus status = openKeyDirectory(hive, keyPath, allLevels, key);
    if (status != RegistryStatus::Ok)
        return status;
    const std::string path =
        directoryPath(directoryNames(hive, keyPath), allLevels) + "/" + valueFileName(name);
    // O_NONBLOCK keeps the open from waiting for a writer when the name belongs to a FIFO; the
    // regular-file check below then rejects it. O_NOFOLLOW makes a link fail with ELOOP.
    Descriptor file(
        openat(key.get(), valueFileName(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        return errno == ELOOP ? fail(path, "it is a symbolic link") : fail(path, errno);
    struct stat info;
    std::string bytes;
    // The check uses the open descriptor, not the name, so it applies to the very file that is
    // read even if the name is replaced meanwhile.
    if (fstat(file.get(), &info) != 0)
        return fail(path, errno, RegistryStatus::Failed);
    if (!S_ISREG(info.st_mode))
        return fail(path, "it is not a regular file");
    try {
        if (!readAll(file.get(), bytes))
            return fail(path, errno, RegistryStatus::Failed);
    } catch (const std::bad_alloc&) {
        return RegistryStatus::OutOfMemory;
    }
    const char* const notAValue = "it is not a value file of the store";
    // The largest type, 4294967295, has ten digits, so a missing, empty or longer first line is
    // refused before any digit is read.
    std::size_t lineEnd = bytes.find('\n');
    if (lineEnd == std::string::npos || lineEnd == 0 || lineEnd > 10)
        return fail(path, notAValue);
    unsigned long long type = 0;
    for (std::size_t i = 0; i < lineEnd; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return fail(path, notAValue);
        // Ten digits give at most 9999999999, which fits the 64-bit type, so the range check below
        // sees the true number.
        type = type * 10 + static_cast<unsigned>(bytes[i] - '0');
    }
    if (type > 0xFFFFFFFFull)
        return fail(path, notAValue);
    // The caller's value is changed only after every check has passed. Only the first line feed
    // separates, so the data may hold line feeds and zero bytes, or be empty.
    value.type = static_cast<std::uint32_t>(type);
    value.data = bytes.substr(lineEnd + 1);
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::writeValue(const std::string& hive, const std::string& keyPath,
                                         const std::string& name, const RegistryValue& value) const {
    Descriptor key;
    RegistryStatus status = openKeyDirectory(hive, keyPath, allLevels, key);
    if (status != RegistryStatus::Ok)
        return status;
    const std::string keyDirectory = directoryPath(directoryNames(hive, keyPath), allLevels);
    std::string temporary;
    // The temporary file lies in the key's own directory, so the rename stays within one file
    // system and readers see either the whole old value or the whole new one.
    int fd = createTemporary(key.get(), temporary);
    if (fd < 0)
        return fail(keyDirectory, errno);
    // fchmod is needed because the umask may have narrowed the mode given at creation. The data is
    // synced before the rename, so that a crash cannot leave the value's name on unfinished
    // contents. The chain stops at the first failure, whose errno is saved before close can change
    // it.
    bool ok = fchmod(fd, 0644) == 0 && writeAll(fd, std::to_string(value.type) + "\n") &&
              writeAll(fd, value.data) && fsync(fd) == 0;
    int error = errno;
    // close can report a late write error; it counts only when no earlier step failed, so the
    // first reason is kept.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && renameat(key.get(), temporary.c_str(), key.get(), valueFileName(name).c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // The rename has not happened on this path, so the old value, if there was one, is still
        // whole.
        unlinkat(key.get(), temporary.c_str(), 0);
        return fail(keyDirectory + "/" + valueFileName(name), error);
    }
    syncDirectory(key.get());
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::deleteValue(const std::string& hive, const std::string& keyPath,
                                          const std::string& name) const {
    Descriptor key;
    RegistryStatus status = openKeyDirectory(hive, keyPath, allLevels, key);
    if (status != RegistryStatus::Ok)
        return status;
    // Removes the name itself, so a symbolic link there is removed and its target is left alone.
    if (unlinkat(key.get(), valueFileName(name).c_str(), 0) != 0)
        return statusFromErrno(errno);
    syncDirectory(key.get());
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::deleteKey(const std::string& hive, const std::string& keyPath) const {
    // Finds an unknown hive or a missing key first, so that a hive that does not exist answers
    // NotFound and not AccessDenied.
    RegistryStatus status = openKey(hive, keyPath);
    if (status != RegistryStatus::Ok)
        return status;
    const std::vector<std::string> components = splitKeyPath(keyPath);
    if (components.empty())
        return RegistryStatus::AccessDenied; // a hive itself cannot be deleted
    // The key is removed by its name in its parent, which is reached like any key.
    Descriptor parent;
    // The last component is left out: for "A\B\C" the depth is 2, which opens the hive, "a" and
    // "b", and "c" is then removed from there.
    status = openKeyDirectory(hive, keyPath, components.size() - 1, parent);
    if (status != RegistryStatus::Ok)
        return status;
    return removeTree(parent.get(), escapeName(components.back()));
}

// Zeros inside the text stay: "a\0b\0\0" becomes "a\0b", and bytes that are all zero become empty.
// Binary data ending in zeros would be shortened too.
std::string withoutTrailingZeros(const std::string& bytes) {
    std::size_t end = bytes.find_last_not_of('\0');
    return end == std::string::npos ? std::string() : bytes.substr(0, end + 1);
}

// {"a", "bc"} becomes "a\0bc\0\0", and an empty list a single zero byte. The result is built
// aside, so `bytes` keeps its old contents on false.
bool encodeMultiString(const std::vector<std::string>& elements, std::string& bytes) {
    std::string encoded;
    for (const std::string& element : elements) {
        if (element.empty() || element.find('\0') != std::string::npos)
            return false;
        encoded += element;
        encoded += '\0';
    }
    encoded += '\0';
    bytes = encoded;
    return true;
}

// "a\0bc" gives "a" and "bc", as does the untrimmed "a\0bc\0\0". Trimming still matters for an
// empty list: its lone zero byte would decode to one empty element, while empty input gives none.
std::vector<std::string> decodeMultiString(const std::string& bytes) {
    std::vector<std::string> elements;
    std::string current;
    bool previousWasZero = false;
    for (char c : bytes) {
        if (c == '\0') {
            if (previousWasZero)
                return elements;
            elements.push_back(current);
            current.clear();
            previousWasZero = true;
        } else {
            current += c;
            previousWasZero = false;
        }
    }
    if (!current.empty())
        elements.push_back(current);
    return elements;
}

} // namespace ZarvelPlatform
