#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Zarvel {

std::string systemPath(const std::string& path) {
    std::string converted = path;
    for (char& c : converted)
        if (c == '\\')
            c = '/';
    return converted;
}

int openRegularFile(const std::string& path, int flags) {
    int fd = open(systemPath(path).c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace Zarvel
