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

int openRegularFile(const std::string& path, int flags, std::int64_t* size) {
    int fd = open(systemPath(path).c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The status flags set are those of the open without O_NONBLOCK (F_SETFL takes only
    // status flags from them).
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        fcntl(fd, F_SETFL, flags & ~(O_TRUNC | O_NONBLOCK)) != 0 ||
        ((flags & O_TRUNC) != 0 && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    if (size != nullptr)
        *size = (flags & O_TRUNC) != 0 ? 0 : static_cast<std::int64_t>(st.st_size);
    return fd;
}

} // namespace Zarvel
