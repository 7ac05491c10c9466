#include "RegistryStore.h"

#include <cerrno>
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

const char* const hiveNames[] = {
    "HKEY_CLASSES_ROOT",  "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
    "HKEY_LOCAL_MACHINE", "HKEY_USERS",          "HKEY_PERFORMANCE_DATA",
};

const char valuePrefix = '@';
const char* const temporaryPrefix = ".tmp-";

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

bool isDirectory(const std::string& path, RegistryStatus& status) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        status = statusFromErrno(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        status = RegistryStatus::NotFound;
        return false;
    }
    return true;
}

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

void syncDirectory(const std::string& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Removes a directory and everything in it without following symbolic links.
RegistryStatus removeTree(const std::string& directory) {
    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return statusFromErrno(errno);
    RegistryStatus status = RegistryStatus::Ok;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = directory + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            status = statusFromErrno(errno);
            break;
        }
        RegistryStatus removed = RegistryStatus::Ok;
        if (S_ISDIR(info.st_mode))
            removed = removeTree(path);
        else if (unlink(path.c_str()) != 0)
            removed = statusFromErrno(errno);
        if (removed != RegistryStatus::Ok) {
            status = removed;
            break;
        }
    }
    closedir(dir);
    if (status == RegistryStatus::Ok && rmdir(directory.c_str()) != 0)
        status = statusFromErrno(errno);
    return status;
}

} // namespace

RegistryStore::RegistryStore(std::string rootDirectory) : root_(std::move(rootDirectory)) {}

RegistryStore RegistryStore::fromEnvironment() {
    const char* root = std::getenv("ZARVEL_REGISTRY_ROOT");
    return RegistryStore(root && *root ? root : defaultRoot());
}

bool RegistryStore::isHive(const std::string& hive) {
    for (const char* name : hiveNames)
        if (hive == name)
            return true;
    return false;
}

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

std::string RegistryStore::keyDirectory(const std::string& hive, const std::string& keyPath) const {
    std::string directory = root_ + "/" + hive;
    for (const std::string& component : splitKeyPath(keyPath))
        directory += "/" + escapeName(component);
    return directory;
}

std::string RegistryStore::valueFileName(const std::string& name) {
    return valuePrefix + escapeName(name);
}

RegistryStatus RegistryStore::openKey(const std::string& hive, const std::string& keyPath) const {
    if (!isHive(hive))
        return RegistryStatus::NotFound;
    RegistryStatus status = RegistryStatus::Ok;
    isDirectory(keyDirectory(hive, keyPath), status);
    return status;
}

RegistryStatus RegistryStore::createKey(const std::string& hive, const std::string& keyPath) const {
    if (!isHive(hive))
        return RegistryStatus::NotFound;
    // The root may lie several levels below an existing directory.
    std::string directory;
    std::vector<std::string> steps;
    std::string rootPart;
    for (std::size_t i = 0; i <= root_.size(); ++i) {
        if (i == root_.size() || root_[i] == '/') {
            if (!rootPart.empty())
                steps.push_back(root_.substr(0, i));
            rootPart.clear();
        } else {
            rootPart += root_[i];
        }
    }
    directory = root_ + "/" + hive;
    steps.push_back(directory);
    for (const std::string& component : splitKeyPath(keyPath)) {
        directory += "/" + escapeName(component);
        steps.push_back(directory);
    }
    for (const std::string& step : steps) {
        if (mkdir(step.c_str(), 0755) == 0)
            continue;
        if (errno != EEXIST)
            return statusFromErrno(errno);
        RegistryStatus status = RegistryStatus::Ok;
        if (!isDirectory(step, status))
            return RegistryStatus::Failed;
    }
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::readValue(const std::string& hive, const std::string& keyPath,
                                        const std::string& name, RegistryValue& value) const {
    RegistryStatus status = openKey(hive, keyPath);
    if (status != RegistryStatus::Ok)
        return status;
    std::string path = keyDirectory(hive, keyPath) + "/" + valueFileName(name);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ELOOP ? RegistryStatus::Failed : statusFromErrno(errno);
    struct stat info;
    std::string bytes;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    try {
        ok = ok && readAll(fd, bytes);
    } catch (const std::bad_alloc&) {
        close(fd);
        return RegistryStatus::OutOfMemory;
    }
    close(fd);
    if (!ok)
        return RegistryStatus::Failed;
    std::size_t lineEnd = bytes.find('\n');
    if (lineEnd == std::string::npos || lineEnd == 0 || lineEnd > 10)
        return RegistryStatus::Failed;
    unsigned long long type = 0;
    for (std::size_t i = 0; i < lineEnd; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return RegistryStatus::Failed;
        type = type * 10 + static_cast<unsigned>(bytes[i] - '0');
    }
    if (type > 0xFFFFFFFFull)
        return RegistryStatus::Failed;
    value.type = static_cast<std::uint32_t>(type);
    value.data = bytes.substr(lineEnd + 1);
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::writeValue(const std::string& hive, const std::string& keyPath,
                                         const std::string& name, const RegistryValue& value) const {
    RegistryStatus status = openKey(hive, keyPath);
    if (status != RegistryStatus::Ok)
        return status;
    std::string directory = keyDirectory(hive, keyPath);
    std::string temporary = directory + "/" + temporaryPrefix + "XXXXXX";
    int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return statusFromErrno(errno);
    bool ok = fchmod(fd, 0644) == 0 && writeAll(fd, std::to_string(value.type) + "\n") &&
              writeAll(fd, value.data) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temporary.c_str(), (directory + "/" + valueFileName(name)).c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return statusFromErrno(error);
    }
    syncDirectory(directory);
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::deleteValue(const std::string& hive, const std::string& keyPath,
                                          const std::string& name) const {
    RegistryStatus status = openKey(hive, keyPath);
    if (status != RegistryStatus::Ok)
        return status;
    std::string directory = keyDirectory(hive, keyPath);
    if (unlink((directory + "/" + valueFileName(name)).c_str()) != 0)
        return statusFromErrno(errno);
    syncDirectory(directory);
    return RegistryStatus::Ok;
}

RegistryStatus RegistryStore::deleteKey(const std::string& hive, const std::string& keyPath) const {
    RegistryStatus status = openKey(hive, keyPath);
    if (status != RegistryStatus::Ok)
        return status;
    if (splitKeyPath(keyPath).empty())
        return RegistryStatus::AccessDenied; // a hive itself cannot be deleted
    return removeTree(keyDirectory(hive, keyPath));
}

std::string withoutTrailingZeros(const std::string& bytes) {
    std::size_t end = bytes.find_last_not_of('\0');
    return end == std::string::npos ? std::string() : bytes.substr(0, end + 1);
}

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
