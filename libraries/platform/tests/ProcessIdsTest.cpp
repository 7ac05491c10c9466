/*
 * Compares the thread number the library gives with the kernel's own, in the first thread, in a
 * second thread and in a forked child. The library keeps the number after the first call, so the
 * cases are chosen to catch a kept value showing up in the wrong thread or process.
 */
#include "ProcessIds.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using ZarvelPlatform::currentThreadId;

namespace {

std::uint32_t kernelThreadId() {
    // The direct system call goes around any cached value.
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

TEST(ProcessIds, ThreadIdIsTheKernelsForEachThread) {
    EXPECT_EQ(currentThreadId(), kernelThreadId());
    EXPECT_EQ(currentThreadId(), kernelThreadId()); // answered from the cache
    std::uint32_t other = 0, otherKernel = 0;
    std::thread([&] {
        other = currentThreadId();
        otherKernel = kernelThreadId();
    }).join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, currentThreadId());
}

TEST(ProcessIds, ChildOfAForkGetsItsOwnThreadId) {
    // This call fills the cache before the fork. The child starts with a copy of that memory and
    // would answer with the parent's number if the cache were not renewed.
    const std::uint32_t parent = currentThreadId();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool right = currentThreadId() == kernelThreadId() && currentThreadId() != parent &&
                           ZarvelPlatform::currentProcessId() == static_cast<std::uint32_t>(getpid());
        // The child reports through its exit status, and _exit keeps it from running the rest of
        // the tests or the parent's exit handlers.
        _exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(currentThreadId(), parent);
}

} // namespace
