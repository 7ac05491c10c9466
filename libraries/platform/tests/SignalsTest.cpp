// The quit signals only post a quit request, and a broken pipe is an error, not the end
// of the process.

#include "Signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> lastSignal{0};

void recordAndPostQuit(int signalNumber) {
    lastSignal.store(signalNumber);
    ZarvelPlatform::postQuitRequest(0);
}

TEST(Signals, AbortInterruptAndTerminateOnlyPostTheQuitRequest) {
    ASSERT_TRUE(ZarvelPlatform::installQuitSignalHandlers(recordAndPostQuit));
    for (int signalNumber : {SIGABRT, SIGINT, SIGTERM}) {
        lastSignal.store(0);
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_EQ(lastSignal.load(), signalNumber);
    }
    // Still running: the signals ended nothing.
    EXPECT_TRUE(ZarvelPlatform::quitRequested());
    EXPECT_EQ(ZarvelPlatform::quitExitCode(), 0);
}

TEST(Signals, InterruptedSystemCallsAreRestarted) {
    ASSERT_TRUE(ZarvelPlatform::installQuitSignalHandlers(recordAndPostQuit));
    struct sigaction current;
    ASSERT_EQ(sigaction(SIGINT, nullptr, &current), 0);
    EXPECT_NE(current.sa_flags & SA_RESTART, 0);
    EXPECT_EQ(current.sa_handler, &recordAndPostQuit);
}

TEST(Signals, WritingToAClosedPipeFailsWithoutEndingTheProcess) {
    ASSERT_TRUE(ZarvelPlatform::installQuitSignalHandlers(recordAndPostQuit));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

// Beyond the file-size limit a write fails with EFBIG; the process goes on. Tried in a
// child, which alone gets the limit.
TEST(Signals, WritingBeyondTheFileSizeLimitFailsWithoutEndingTheProcess) {
    char path[] = "/tmp/zarvel-fsize-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{4, 4};
        const bool ignored = ZarvelPlatform::ignoreFileSizeSignal() && setrlimit(RLIMIT_FSIZE, &limit) == 0;
        const bool failed = ignored && write(descriptor, "12345678", 8) == 4 &&
                            write(descriptor, "9", 1) == -1 && errno == EFBIG;
        _exit(failed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(descriptor);
    unlink(path);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Signals, AQuitRequestKeepsItsExitCode) {
    ZarvelPlatform::postQuitRequest(3);
    EXPECT_TRUE(ZarvelPlatform::quitRequested());
    EXPECT_EQ(ZarvelPlatform::quitExitCode(), 3);
}

} // namespace
