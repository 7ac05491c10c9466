#include "FileSync.h"

#include "FileError.h"
#include "FileSteps.h"

#include <fcntl.h>
#include <unistd.h>

namespace ZarvelPlatform {
namespace {

// Opens the path read-only (a directory as well), runs the sync on it and closes it.
template <typename Sync> bool syncOpened(const std::string& path, int flags, Sync sync) {
    if (!passFileStep())
        return false;
    const int descriptor = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_CLOEXEC | flags);
    if (descriptor < 0) {
        setLastFileError();
        return false;
    }
    const bool synced = sync(descriptor) == 0;
    if (!synced)
        setLastFileError();
    const bool closed = ::close(descriptor) == 0;
    if (synced && !closed)
        setLastFileError();
    return closed && synced;
}

} // namespace

bool syncFile(const std::string& path) {
    return syncOpened(path, O_NOFOLLOW, ::fsync);
}

bool syncDirectory(const std::string& path) {
    return syncOpened(path, O_DIRECTORY, ::fsync);
}

} // namespace ZarvelPlatform
