// The re-entrant thread lock: nesting, non-blocking attempts from other threads, unlocks
// by threads that do not hold it, and its traces at level flood.

#include "ThreadLock.h"
#include "ImsAgent.h"
#include "LogLevels.h"
#include "Logger.h"
#include "MaxLogLevelGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace ZarvelCorelib;

namespace {

// The attempt needs its own thread because the lock is re-entrant: a holder asking again would
// nest instead of being refused. A successful attempt is undone on the same thread, as an unlock
// from elsewhere is refused. Joining before the return lets a plain bool carry the result. With
// blocking set while the caller holds the lock, the join would never return.
bool lockFromOtherThread(ThreadLock& lock, bool blocking) {
    bool result = false;
    std::thread other([&] {
        result = lock.lock(blocking);
        if (result)
            lock.unlock();
    });
    other.join();
    return result;
}

// The result starts as true, so a caller expecting false passes only if unlock itself reported the
// refusal.
bool unlockFromOtherThread(ThreadLock& lock) {
    bool result = true;
    std::thread other([&] { result = lock.unlock(); });
    other.join();
    return result;
}

TEST(ThreadLock, NestedLockingNeedsAsManyUnlocks) {
    ThreadLock lock;
    EXPECT_FALSE(lock.unlock()); // never taken
    EXPECT_TRUE(lock.lock(true));
    EXPECT_TRUE(lock.lock(false));
    EXPECT_EQ(lock.level(), 2);
    EXPECT_TRUE(lock.unlock());
    EXPECT_EQ(lock.level(), 1);
    // One of two levels is still held, so the other thread must be turned away. The attempt has to
    // be non-blocking, since this thread is itself waiting in the join.
    EXPECT_FALSE(lockFromOtherThread(lock, false));
    EXPECT_TRUE(lock.unlock());
    // An owner of 0 means that no thread holds the lock.
    EXPECT_EQ(lock.owner(), 0u);
    EXPECT_TRUE(lockFromOtherThread(lock, false));
    EXPECT_FALSE(lock.unlock()); // no longer held
}

TEST(ThreadLock, AnUnlockByAnotherThreadChangesNothing) {
    ThreadLock lock;
    ASSERT_TRUE(lock.lock(true));
    const std::uint32_t owner = lock.owner();
    EXPECT_FALSE(unlockFromOtherThread(lock));
    EXPECT_EQ(lock.owner(), owner);
    EXPECT_EQ(lock.level(), 1);
    EXPECT_TRUE(lock.unlock());
}

TEST(ThreadLock, ABlockingLockWaitsForTheHolder) {
    ThreadLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    auto worker = [&] {
        for (int i = 0; i < 500; ++i) {
            ASSERT_TRUE(lock.lock(true));
            ASSERT_TRUE(lock.lock(true));
            // A lone holder sees 1 here; a second thread inside would see 2, and maxInside keeps
            // that value after the decrement.
            const int now = ++inside;
            if (now > maxInside.load())
                maxInside.store(now);
            --inside;
            lock.unlock();
            lock.unlock();
        }
    };
    std::thread one(worker), two(worker), three(worker);
    one.join();
    two.join();
    three.join();
    EXPECT_EQ(maxInside.load(), 1);
    EXPECT_EQ(lock.owner(), 0u);
}

// Collects the flood entries that lock traces produce.
class TraceSink : public ImsAgent {
public:
    // The id returned for the hook is kept to recognise its own messages and to remove the hook on
    // destruction, while texts still exists.
    TraceSink() : ImsAgent("trace-sink") { id_ = setMessageHook(false, "debug", "debug", "8", 1); }
    ~TraceSink() override { removeMessageHook(id_); }
    int handleHookedMessage(std::uint64_t id, const ImsMessage& message) override {
        if (id != id_)
            return NotHandled;
        // A message whose parameter is not a log entry gives null here; it counts as handled but
        // adds no text.
        auto* entry = dynamic_cast<Logger::LogMessageParameter*>(message.parameter);
        if (entry != nullptr) {
            ParamStream parameters = entry->parameters;
            texts.push_back(parameters.format(entry->text));
        }
        return Handled;
    }
    std::vector<std::string> texts;

private:
    std::uint64_t id_;
};

// Turns the flood level on for every logger of the process, and off again.
class ThreadLockTraces : public testing::Test {
protected:
    void SetUp() override {
        setMaxLogLevel(8);
        broadcastLevel("8");
    }
    void TearDown() override { broadcastLevel("7"); }
    static std::string addressOf(const void* lock) {
        char address[32];
        std::snprintf(address, sizeof address, "%p", lock);
        return address;
    }

private:
    static void broadcastLevel(const std::string& level) {
        ImsAgent sender("level-sender");
        ImsMessage message("debug", "level", level, nullptr);
        sender.sendMessage(message);
    }
    // As a member, the guard is constructed before SetUp raises the maximum and destroyed after
    // TearDown has sent its level.
    MaxLogLevelGuard restoreMaximum_;
};

TEST_F(ThreadLockTraces, LockTracesDoNotRecurse) {
    // A lock trace is an entry whose delivery takes the bus's lock, which would trace again.
    // Each lock operation must give its own traces and then stop.
    {
        TraceSink sink;
        ThreadLock lock;
        const std::string address = addressOf(&lock);
        lock.lock(true);
        lock.lock(false);
        lock.unlock();
        lock.unlock();
        // The lock is free by now, so this unlock fails and its trace names thread 0, the owner
        // value for no holder.
        EXPECT_FALSE(lock.unlock());
        std::vector<std::string> ours;
        for (const std::string& text : sink.texts) {
            // Traces without an address are recognised by their wording; the " - " catches both
            // the nested-unlock and the cannot-unlock text.
            if (text.find(address) != std::string::npos || text.find(" - ") != std::string::npos ||
                text == "ThreadLock::lock: Locked" || text == "ThreadLock::lock: Already locked" ||
                text == "ThreadLock::unlock: Unlocked")
                ours.push_back(text);
        }
        // Five operations with two traces each give these ten entries.
        const std::vector<std::string> expected = {
            "ThreadLock::lock: Going to lock " + address + " (blocking)",
            "ThreadLock::lock: Locked",
            "ThreadLock::lock: Going to lock " + address + " (non-blocking)",
            "ThreadLock::lock: Already locked",
            "ThreadLock::unlock: Going to unlock " + address,
            "ThreadLock::unlock: Nested locking (now at level 1 - actual unlock at zero)",
            "ThreadLock::unlock: Going to unlock " + address,
            "ThreadLock::unlock: Unlocked",
            "ThreadLock::unlock: Going to unlock " + address,
            "ThreadLock::unlock: Cannot unlock - locked by other thread 0",
        };
        // The bus's own locks trace too, between ours; ours come in this order.
        EXPECT_EQ(ours, expected);
    }
}

TEST_F(ThreadLockTraces, DestroyingAHeldLockReleasesIt) {
    TraceSink sink;
    auto* lock = new ThreadLock();
    const std::string address = addressOf(lock);
    ASSERT_TRUE(lock->lock(true));
    ASSERT_TRUE(lock->lock(true));
    ASSERT_TRUE(lock->lock(true));
    // Dropping the traces of the three lock calls leaves only those of the destruction.
    sink.texts.clear();
    delete lock;
    // Three levels were held, yet one unlock pair is expected: destruction releases the lock in
    // one go and does not count down level by level.
    const std::vector<std::string> expected = {"ThreadLock::unlock: Going to unlock " + address,
                                               "ThreadLock::unlock: Unlocked"};
    EXPECT_EQ(sink.texts, expected);
}

} // namespace
