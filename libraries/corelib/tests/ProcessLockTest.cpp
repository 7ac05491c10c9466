// The single-instance lock: its machine-wide name, nesting in the owning process, and a
// second process (flock on the same lock file) and a second holder seeing it held.

#include "ProcessLock.h"
#include "NamedLock.h"
#include "ProcessRunner.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZarvelCorelib;

namespace {

// Every test gets a lock directory of its own.
class ProcessLockTest : public testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("ZARVEL_LOCK_DIR");
        hadPrevious_ = previous != nullptr;
        previous_ = hadPrevious_ ? previous : "";
        setenv("ZARVEL_LOCK_DIR", directory_.path().c_str(), 1);
    }
    void TearDown() override {
        if (hadPrevious_)
            setenv("ZARVEL_LOCK_DIR", previous_.c_str(), 1);
        else
            unsetenv("ZARVEL_LOCK_DIR");
    }

    static std::string lockFile(const ProcessLock& lock) {
        return ZarvelPlatform::NamedLock(lock.getName()).filePath();
    }
    // Exit code of `flock -n FILE true`: 0 when the file could be locked, 1 when it is held.
    static int flockProbe(const std::string& file) {
        return ZarvelTest::runProcess({"/usr/bin/flock", "-n", file, "true"}, {}, "", "", 10).exitCode;
    }

private:
    ZarvelTest::TempDirectory directory_;
    bool hadPrevious_ = false;
    std::string previous_;
};

TEST_F(ProcessLockTest, NamesBecomeMachineWideMutexNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a/b:c\\d", "Global\\a_b_c_d"}, {"Moltrap_Single", "Global\\Moltrap_Single"}, {"::", "Global\\__"}};
    for (const auto& [name, prepared] : cases) {
        ProcessLock lock(name);
        EXPECT_FALSE(lock.isPrepared());
        EXPECT_TRUE(lock.prepareName());
        EXPECT_EQ(lock.getName(), prepared);
        EXPECT_TRUE(lock.prepareName()); // once prepared it stays as it is
        EXPECT_EQ(lock.getName(), prepared);
    }
    ProcessLock empty("");
    EXPECT_FALSE(empty.prepareName());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(empty.lock(30));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(40));
}

TEST_F(ProcessLockTest, AnotherProcessSeesTheLockHeld) {
    auto lock = std::make_unique<ProcessLock>("Caddow_Single");
    ASSERT_TRUE(lock->prepareName());
    const std::string file = lockFile(*lock);
    EXPECT_EQ(flockProbe(file), 0);
    ASSERT_TRUE(lock->lock(100));
    EXPECT_EQ(lock->getCount(), 1);
    EXPECT_EQ(lock->getOwner(), static_cast<std::uint32_t>(getpid()));
    EXPECT_EQ(flockProbe(file), 1);
    // Locking again in the same process succeeds and counts.
    EXPECT_TRUE(lock->lock(100));
    EXPECT_EQ(lock->getCount(), 2);
    EXPECT_EQ(flockProbe(file), 1);
    lock.reset();
    EXPECT_EQ(flockProbe(file), 0);
}

TEST_F(ProcessLockTest, ASecondHolderFailsAfterTheTimeout) {
    ProcessLock first("Vennick_Single");
    ASSERT_TRUE(first.lock(100));
    ASSERT_TRUE(first.prepareName());
    // Another process waiting for the same lock file gives up after its timeout too.
    const ZarvelTest::ProcessResult waiter =
        ZarvelTest::runProcess({"/usr/bin/flock", "-w", "0.1", lockFile(first), "true"}, {}, "", "", 10);
    EXPECT_EQ(waiter.exitCode, 1);

    // A second lock object of the same name: 100 / 10 + 1 attempts, 10 ms apart.
    ProcessLock second("Vennick_Single");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(second.lock(100));
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, std::chrono::milliseconds(100));
    EXPECT_LT(waited, std::chrono::seconds(3));
    EXPECT_EQ(second.getCount(), 0);
    EXPECT_EQ(second.tryCreate(static_cast<std::uint32_t>(getpid())), ProcessLock::AlreadyExists);
}

TEST_F(ProcessLockTest, AnUnusableLockDirectoryIsAFailureNotAnotherInstance) {
    ProcessLock lock("Corbly_Single");
    ASSERT_TRUE(lock.prepareName());
    // The lock file's place is taken by a directory, which cannot be locked as a file.
    ASSERT_EQ(mkdir(lockFile(lock).c_str(), 0700), 0);
    EXPECT_EQ(lock.tryCreate(static_cast<std::uint32_t>(getpid())), ProcessLock::CreateFailed);
    EXPECT_FALSE(lock.lock(0));
    EXPECT_TRUE(lock.couldNotBeMade());
    EXPECT_EQ(lock.failure(), "\"" + lockFile(lock) + "\": Is a directory");
}

// A lock directory set for the suite is used also when it cannot be made: taking the lock
// fails there with the reason instead of going elsewhere. A lock held elsewhere is no such
// failure.
TEST_F(ProcessLockTest, ALockDirectoryThatCannotBeMadeSaysWhereAndWhy) {
    ZarvelTest::TempDirectory scratch;
    FILE* blocker = std::fopen((scratch / "blocker").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {scratch / "blocker/locks", "Not a directory"},
        {scratch / "missing/locks", "No such file or directory"},
    };
    for (const auto& [directory, reason] : cases) {
        setenv("ZARVEL_LOCK_DIR", directory.c_str(), 1);
        ProcessLock lock("Moltrap_Single");
        EXPECT_FALSE(lock.lock(0));
        EXPECT_TRUE(lock.couldNotBeMade());
        EXPECT_EQ(lock.failure(), "\"" + directory + "/Global%5CMoltrap_Single.lock\": " + reason);
    }
}

TEST_F(ProcessLockTest, ALockHeldElsewhereIsNoFailureToMakeIt) {
    ProcessLock first("Caddow_Single");
    ASSERT_TRUE(first.lock(0));
    ProcessLock second("Caddow_Single");
    EXPECT_FALSE(second.lock(0));
    EXPECT_FALSE(second.couldNotBeMade());
    EXPECT_EQ(second.failure(), "");
}

} // namespace
