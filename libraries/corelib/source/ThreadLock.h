#pragma once
// Re-entrant lock of the core library: the thread that holds it may take it again
// without waiting and must give it back as often. It can be taken blocking or not and
// never throws. Traces go to a process-wide logger at level flood, so they cost nothing
// unless that level is on.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace ZarvelCorelib {

class ThreadLock {
public:
    ThreadLock();
    // Releases the lock when the destroying thread holds it (at any level).
    virtual ~ThreadLock();
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    // Takes the lock; without blocking, false when another thread holds it.
    bool lock(bool blocking);
    // Gives one level back; false when the calling thread does not hold the lock.
    bool unlock();

    // The thread id of the holder, 0 when free.
    std::uint32_t owner() const { return owner_.load(); }
    int level() const { return level_.load(); }

private:
    // Read by threads that do not hold the lock, hence atomic; changed only by the
    // holder while it holds the mutex.
    std::atomic<bool> initialised_;
    std::atomic<std::uint32_t> owner_;
    std::atomic<int> level_;
    std::mutex mutex_;
};

// Holds a ThreadLock (blocking) for the life of a scope.
class ThreadLockGuard {
public:
    explicit ThreadLockGuard(ThreadLock& lock) : lock_(lock) { lock_.lock(true); }
    ~ThreadLockGuard() { lock_.unlock(); }
    ThreadLockGuard(const ThreadLockGuard&) = delete;
    ThreadLockGuard& operator=(const ThreadLockGuard&) = delete;

private:
    ThreadLock& lock_;
};

} // namespace ZarvelCorelib
