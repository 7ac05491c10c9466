#include "ThreadLock.h"

#include "LogLevels.h"
#include "Logger.h"
#include "ParamStream.h"
#include "ProcessIds.h"

#include <cstdio>
#include <string>

namespace ZarvelCorelib {
namespace {

// A lock trace is a log entry, and a log entry travels over the message bus, whose
// delivery takes a ThreadLock again. While a thread is sending a lock trace it writes no
// further lock traces, so tracing cannot nest without end.
thread_local bool tracing = false;

// The process-wide logger of the lock traces. Made on first use and never destroyed, so
// that locks taken during static destruction still find it.
Logger& lockLogger() {
    static Logger* const logger = new Logger();
    return *logger;
}

// A lock's address in a trace. Kept as a pointer until a trace is really written: every
// lock and unlock (several per log entry) names its lock, and traces are off by default.
struct Address {
    const void* value;
};

std::string traceValue(const Address& address) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", address.value);
    return buffer;
}

template <typename Value> const Value& traceValue(const Value& value) {
    return value;
}

template <typename... Values> void trace(const char* text, const Values&... values) {
    // The process-wide maximum is checked first: by default it keeps the flood level
    // off, and the trace logger is then never made.
    if (maxLogLevel() < LogLevelFlood || tracing)
        return;
    tracing = true;
    try {
        lockLogger().flood(text, ParamStream::of(traceValue(values)...));
    } catch (...) {
        // A lock never throws, not even when a receiver of its trace fails.
    }
    tracing = false;
}

} // namespace

ThreadLock::ThreadLock() : initialised_(false), owner_(0), level_(0) {}

ThreadLock::~ThreadLock() {
    if (owner_.load() == ZarvelPlatform::currentThreadId()) {
        if (level_.load() > 1)
            level_.store(1);
        unlock();
    }
}

bool ThreadLock::lock(bool blocking) {
    trace("ThreadLock::lock: Going to lock % (%)", Address{this}, blocking ? "blocking" : "non-blocking");
    initialised_.store(true);
    const std::uint32_t self = ZarvelPlatform::currentThreadId();
    if (owner_.load() == self) {
        level_.fetch_add(1);
        trace("ThreadLock::lock: Already locked");
        return true;
    }
    const std::uint32_t holder = owner_.load();
    if (holder != 0 && !blocking) {
        trace("ThreadLock::lock: Failed to lock - lock belongs to thread %", holder);
        return false;
    }
    if (blocking)
        mutex_.lock();
    else if (!mutex_.try_lock())
        return false;
    level_.fetch_add(1);
    owner_.store(self);
    trace("ThreadLock::lock: Locked");
    return true;
}

bool ThreadLock::unlock() {
    trace("ThreadLock::unlock: Going to unlock %", Address{this});
    if (!initialised_.load())
        return false;
    const std::uint32_t holder = owner_.load();
    if (holder == 0 || holder != ZarvelPlatform::currentThreadId()) {
        trace("ThreadLock::unlock: Cannot unlock - locked by other thread %", holder);
        return false;
    }
    const int remaining = level_.fetch_sub(1) - 1;
    if (remaining == 0) {
        owner_.store(0);
        mutex_.unlock();
        trace("ThreadLock::unlock: Unlocked");
    } else {
        trace("ThreadLock::unlock: Nested locking (now at level % - actual unlock at zero)", remaining);
    }
    return true;
}

} // namespace ZarvelCorelib
