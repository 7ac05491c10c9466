// The quit signals only post a quit request, and a broken pipe is an error, not the end
// of the process.

#include "Signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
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

TEST(Signals, AQuitRequestKeepsItsExitCode) {
    ZarvelPlatform::postQuitRequest(3);
    EXPECT_TRUE(ZarvelPlatform::quitRequested());
    EXPECT_EQ(ZarvelPlatform::quitExitCode(), 3);
}

} // namespace
