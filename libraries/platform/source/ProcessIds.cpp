#include "ProcessIds.h"

#include <atomic>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZarvelPlatform {
namespace {

// Bumped in the child after a fork: the child has a new process id and its thread a new
// thread id, so every id cached before the fork is stale.
std::atomic<unsigned> forkGeneration{0};

void onForkChild() {
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Every log entry and lock operation asks for these ids, and a system call each time is
// a large share of a run; so each thread asks the kernel once per fork generation.
struct CachedId {
    unsigned generation = ~0u;
    std::uint32_t id = 0;

    template <typename Ask> std::uint32_t get(Ask ask) {
        static const bool registered = (pthread_atfork(nullptr, nullptr, onForkChild), true);
        (void)registered;
        const unsigned current = forkGeneration.load(std::memory_order_relaxed);
        if (generation != current) {
            id = static_cast<std::uint32_t>(ask());
            generation = current;
        }
        return id;
    }
};

} // namespace

// The kernel's thread id: unique in the system while the thread runs, and the number
// that tools such as ps and /proc show.
std::uint32_t currentThreadId() {
    thread_local CachedId threadId;
    return threadId.get([] { return syscall(SYS_gettid); });
}

std::uint32_t currentProcessId() {
    thread_local CachedId processId;
    return processId.get([] { return getpid(); });
}

} // namespace ZarvelPlatform
