#include "ProcessIds.h"

#include <atomic>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZarvelPlatform {
namespace {

// Bumped in the child after a fork: the child's thread has a new id, so every cached id
// from before the fork is stale.
std::atomic<unsigned> forkGeneration{0};

void onForkChild() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

} // namespace

// The kernel's thread id: unique in the system while the thread runs, and the number
// that tools such as ps and /proc show. Every log entry and lock operation asks for it,
// so it is cached per thread; the cache is dropped after a fork.
std::uint32_t currentThreadId() {
    static const bool registered = (pthread_atfork(nullptr, nullptr, onForkChild), true);
    (void)registered;
    thread_local unsigned cachedGeneration = ~0u;
    thread_local std::uint32_t cachedId = 0;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (cachedGeneration != generation) {
        cachedId = static_cast<std::uint32_t>(syscall(SYS_gettid));
        cachedGeneration = generation;
    }
    return cachedId;
}

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(getpid()); }

} // namespace ZarvelPlatform
