#include "ProcessIds.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace ZarvelPlatform {

// The kernel's thread id: unique in the system while the thread runs, and the number
// that tools such as ps and /proc show. Not cached, so that it stays right after fork.
std::uint32_t currentThreadId() {
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

std::uint32_t currentProcessId() {
    return static_cast<std::uint32_t>(getpid());
}

} // namespace ZarvelPlatform
