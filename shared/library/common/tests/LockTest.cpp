/*
 * Tests two ways of keeping others out: a named guard held by a process and a lock file next to a
 * data file. The guard's lock ends with its holder while its file stays, so a leftover file does
 * not mean that it is held. The data file's lock is its text, with times, an owner and a note on
 * whether the file existed, and it is judged by owner and expiry. A forked child with two pipes
 * provides the second process.
 */
#include "LockFile.h"
#include "Monopoly.h"

#include "FileContents.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zarvel {
namespace {

using ZarvelTest::readFile;
using ZarvelTest::TempDirectory;
using ZarvelTest::writeFile;

// Points ZARVEL_LOCK_DIR at a fresh directory for the life of the object, so guards in these tests
// cannot meet those of real programs. It must outlive the guards that rely on it.
class LockDirectory {
public:
    LockDirectory() { setenv("ZARVEL_LOCK_DIR", dir_.path().c_str(), 1); }
    ~LockDirectory() { unsetenv("ZARVEL_LOCK_DIR"); }
    const TempDirectory& dir() const { return dir_; }

private:
    TempDirectory dir_;
};

TEST(Monopoly, HeldByOneProcessRefusedToASecond) {
    LockDirectory locks;
    // The pipes set the order: the child reports on "ready" once it has tried to take the guard,
    // then waits on "finish" until the parent has made its checks.
    int ready[2], finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Monopoly guard("Zarvel/Test\\Guard");
        char c = guard.enforce() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(finish[0], &c, 1);
        // _exit runs no destructors, so the lock is freed by the end of the process and not by the
        // guard.
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    {
        Monopoly second("Zarvel/Test\\Guard");
        // Both kinds of slash become "_", since the name is used as a file name.
        EXPECT_EQ(second.name(), "Zarvel_Test_Guard");
        EXPECT_FALSE(second.enforce());
        EXPECT_FALSE(second.isHeld());
        EXPECT_TRUE(second.heldElsewhere());
        EXPECT_EQ(second.lockPath(), locks.dir().path() + "/Zarvel_Test_Guard.lock");
        // Giving up a guard that was never obtained counts as success.
        EXPECT_TRUE(second.relax());
        Monopoly other("OtherName");
        EXPECT_TRUE(other.enforce());
    }
    char c = 'x';
    ASSERT_EQ(write(finish[1], &c, 1), 1);
    int status = 0;
    // The child must be gone before the next attempt, or its lock could still stand.
    waitpid(child, &status, 0);
    // The lock ends with its holder, and its file stays for the next one.
    Monopoly after("Zarvel/Test\\Guard");
    EXPECT_TRUE(after.enforce());
    // Taking a guard already held succeeds again, but its name cannot change until it is relaxed.
    EXPECT_TRUE(after.enforce());
    EXPECT_FALSE(after.setName("x"));
    EXPECT_TRUE(after.relax());
    EXPECT_TRUE(after.setName("x"));
    for (int fd : {ready[0], ready[1], finish[0], finish[1]})
        close(fd);
    EXPECT_EQ(ZarvelTest::listDirectory(locks.dir().path()),
              (std::vector<std::string>{"OtherName.lock", "Zarvel_Test_Guard.lock"}));
}

TEST(Monopoly, EmptyNameIsRefused) {
    Monopoly guard("");
    EXPECT_FALSE(guard.enforce());
    EXPECT_FALSE(guard.heldElsewhere());
}

// A lock file that cannot be made is told apart from another holder, with the reason.
TEST(Monopoly, LockThatCannotBeMadeSaysWhy) {
    LockDirectory locks;
    // A directory under the lock's name makes opening the lock file fail.
    ASSERT_EQ(mkdir((locks.dir().path() + "/Guard.lock").c_str(), 0755), 0);
    Monopoly guard("Guard");
    EXPECT_FALSE(guard.enforce());
    EXPECT_FALSE(guard.heldElsewhere());
    EXPECT_EQ(guard.failure(), "Is a directory");
}

TEST(LockFile, LockWritesFourLinesAndUnlockRemovesThem) {
    TempDirectory dir;
    writeFile(dir / "data", "x");
    LockFile lock(dir / "data");
    EXPECT_FALSE(lock.isLocked());
    EXPECT_TRUE(lock.fileExisted());
    ASSERT_TRUE(lock.lock(TimeSpan(30), true));
    std::string text = readFile(dir / "data.lock");
    // The lines are lock time, expiry, owner and "original", the last because the data file was
    // there beforehand.
    std::string expected = lock.lockTime().toString(true, false) + "\n" +
                           lock.expiry().toString(true, false) + "\n" + lock.ownId() + "\noriginal\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(lock.expiry().value() - lock.lockTime().value(), 30);
    // A held lock is refused even to the object that holds it.
    EXPECT_FALSE(lock.lock(TimeSpan(30), true));

    LockFile other(dir / "data");
    EXPECT_TRUE(other.isLocked());
    EXPECT_TRUE(other.holding());
    EXPECT_EQ(other.lockOwner(), lock.ownId());
    EXPECT_EQ(other.expiry().value(), lock.expiry().value());
    EXPECT_NE(other.ownId(), lock.ownId());
    // Each object has its own id, and a lock that is still running can't be removed by an object
    // with another id.
    EXPECT_FALSE(other.unlock());

    EXPECT_TRUE(lock.unlock());
    EXPECT_FALSE(ZarvelTest::listDirectory(dir.path()).size() != 1);
    EXPECT_EQ(readFile(dir / "data"), "x");
}

TEST(LockFile, ExpiredLockOfAnotherOwnerIsRemoved) {
    TempDirectory dir;
    writeFile(dir / "data.lock", "20200101T000000Z\n20200101T000030Z\nsomeone else\nmissing\n");
    LockFile lock(dir / "data");
    EXPECT_FALSE(lock.fileExisted());
    // An expired lock still counts as locked, but no longer as held. That difference lets another
    // owner remove it.
    EXPECT_TRUE(lock.isLocked());
    EXPECT_FALSE(lock.holding());
    EXPECT_EQ(lock.lockOwner(), "someone else");
    EXPECT_TRUE(lock.unlock());
    EXPECT_TRUE(ZarvelTest::listDirectory(dir.path()).empty());
    EXPECT_TRUE(lock.lock(TimeSpan(5), false));
    EXPECT_TRUE(lock.unlock());
}

TEST(LockFile, DamagedLockFileNeverThrows) {
    TempDirectory dir;
    writeFile(dir / "data.lock", "garbage");
    LockFile lock(dir / "data");
    EXPECT_TRUE(lock.isLocked());
    // Unreadable text gives an expiry of 0, and the lock can be removed like an expired one.
    EXPECT_EQ(lock.expiry().value(), 0);
    EXPECT_TRUE(lock.unlock());
}

} // namespace
} // namespace Zarvel
