// Threads and the thread runner: states, misuse errors, the cooperative stop, kills that
// wait a bounded time, ownership of parameters, and thread numbers.

#include "Thread.h"
#include "ThreadRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using namespace ZarvelCorelib;

namespace {

// The usual procedure: work until told to stop, with a heartbeat.
void cooperative(Thread& thread) {
    while (!thread.shouldStop()) {
        // An update refused because of a stop must not leave the procedure as an exception; after
        // the catch, the loop condition sees the stop and ends the loop normally.
        try {
            thread.update();
        } catch (const Thread::Update_NotRunning&) {
            // The stop arrived between the two calls.
        }
    }
}

void endsAtOnce(Thread&) {}

void throwsAtOnce(Thread&) {
    throw std::runtime_error("procedure failed");
}

// Ignores the stop until released.
std::atomic<bool> releaseStubborn{false};
// The Thread argument is ignored, so neither stop nor kill can end this loop. Only the flag does,
// which a test has to set before it can finish destroying the thread.
void stubborn(Thread&) {
    while (!releaseStubborn.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Polls up to 500 times with pauses of 2 ms, so a state that is never reached gives false after
// about a second or more instead of hanging the test. The state is read once more at the end to
// decide the result.
bool waitForState(const Thread& thread, int state) {
    for (int i = 0; i < 500 && thread.getState() != state; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return thread.getState() == state;
}

// Counts destructor calls to show when owned parameters are deleted. It holds only a reference, so
// the counter must be declared before the thread or runner that owns the parameter.
class CountedParameter : public Thread::Parameter {
public:
    explicit CountedParameter(std::atomic<int>& deleted) : deleted_(deleted) {}
    ~CountedParameter() override { ++deleted_; }

private:
    std::atomic<int>& deleted_;
};

// Runs one operation and returns the text of the expected error type, or "no error" if nothing was
// thrown. Other exception types pass through and fail the test. Passing true to getMessage puts
// the class name in front; with false the text starts at the space after the colon.
template <class Error> std::string messageOf(void (*operation)(Thread&), Thread& thread) {
    try {
        operation(thread);
    } catch (const Error& error) {
        return error.getMessage(true);
    }
    return "no error";
}

TEST(Thread, MisuseRaisesTheOperationsErrors) {
    Thread defined("worker", cooperative, {});
    EXPECT_EQ(defined.getState(), Thread::Defined);
    EXPECT_EQ(messageOf<Thread::Stop_NotStarted>([](Thread& t) { t.stop(); }, defined),
              "Stop_NotStarted: Trying to stop \"worker\", but the thread has not been started");
    EXPECT_EQ(messageOf<Thread::Kill_NotStarted>([](Thread& t) { t.kill(); }, defined),
              "Kill_NotStarted: Trying to kill \"worker\", but the thread has not been started");
    EXPECT_EQ(messageOf<Thread::Resume_NotSuspended>([](Thread& t) { t.resume(); }, defined),
              "Resume_NotSuspended: Trying to resume \"worker\", but the thread is not suspended");
    EXPECT_EQ(messageOf<Thread::Update_NotRunning>([](Thread& t) { t.update(); }, defined),
              "Update_NotRunning: Trying to update \"worker\", but the thread is not running");

    // A null procedure leaves the thread Undefined even though it has a name. Each operation below
    // then raises Thread_Undefined instead of its own state error.
    Thread undefined("nothing", nullptr, {});
    EXPECT_EQ(undefined.getState(), Thread::Undefined);
    // The unary plus turns each lambda into a plain function pointer, giving the braced list a
    // single element type.
    for (void (*operation)(Thread&) :
         {+[](Thread& t) { t.start(); }, +[](Thread& t) { t.stop(); }, +[](Thread& t) { t.kill(); },
          +[](Thread& t) { t.resume(); }, +[](Thread& t) { t.update(); },
          +[](Thread& t) { t.makeUndefined(true); }})
        EXPECT_EQ(messageOf<Thread::Thread_Undefined>(operation, undefined),
                  "Thread_Undefined: Thread is not defined");
}

TEST(Thread, StartsRunsAndEndsWhenToldToStop) {
    Thread thread("worker", cooperative, {});
    thread.start();
    EXPECT_EQ(thread.getState(), Thread::Running);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_NE(thread.getThreadId(), 0u);
    EXPECT_GT(thread.getStartTime(), 0u);
    EXPECT_EQ(messageOf<Thread::Start_AlreadyStarted>([](Thread& t) { t.start(); }, thread),
              "Start_AlreadyStarted: Trying to start thread \"worker\" that is already started");
    // Stop only signals; the procedure ends on its own thread a little later, so the Finished
    // state has to be waited for.
    thread.stop();
    EXPECT_TRUE(waitForState(thread, Thread::Finished));
    EXPECT_TRUE(thread.isFinished());
    EXPECT_FALSE(thread.isRunning());
    // A finished thread can be started again.
    thread.start();
    EXPECT_TRUE(thread.isRunning());
    thread.stop();
    EXPECT_TRUE(waitForState(thread, Thread::Finished));
}

TEST(Thread, KillEndsACooperativeThreadAsKilledOrUndefined) {
    Thread thread("worker", cooperative, {});
    thread.start();
    thread.kill();
    // No polling is needed here, because a successful kill returns only once the state is Killed.
    EXPECT_EQ(thread.getState(), Thread::Killed);
    EXPECT_EQ(thread.getThreadId(), 0u);
    thread.start(); // killed threads can be started again
    // With true, the running thread is ended first and is Undefined as soon as the call returns.
    thread.makeUndefined(true);
    EXPECT_EQ(thread.getState(), Thread::Undefined);

    Thread leftToEnd("worker", cooperative, {});
    leftToEnd.start();
    // With false, the procedure keeps running, and its later end leads to Undefined where it would
    // otherwise be Finished.
    leftToEnd.makeUndefined(false);
    EXPECT_TRUE(leftToEnd.isRunning());
    leftToEnd.stop();
    EXPECT_TRUE(waitForState(leftToEnd, Thread::Undefined));
}

TEST(Thread, AKillThatTheProcedureIgnoresFailsAfterABoundedWait) {
    // The flag is shared by the whole process and stays true after this test, so a repeated run
    // has to clear it first.
    releaseStubborn.store(false);
    std::atomic<int> deleted{0};
    Thread::Parameters parameters;
    parameters.push_back(std::make_unique<CountedParameter>(deleted));
    auto thread = std::make_unique<Thread>("stubborn", stubborn, std::move(parameters));
    thread->start();
    const auto before = std::chrono::steady_clock::now();
    try {
        thread->kill();
        FAIL() << "kill succeeded";
    } catch (const Thread::Kill_FailedToKill& error) {
        // Only the start of the text is compared, because the error value after it is not fixed by
        // this test.
        EXPECT_EQ(error.getMessage(false).rfind(" Failed to kill thread \"stubborn\" (error=", 0), 0u);
    }
    const auto waited = std::chrono::steady_clock::now() - before;
    // The lower bound shows that kill used its whole waiting time before giving up; the upper one
    // shows that it did give up.
    EXPECT_GE(waited, std::chrono::milliseconds(Thread::killWaitMilliseconds));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // A failed kill still leaves the stop signalled, and the procedure goes on running.
    EXPECT_EQ(thread->getState(), Thread::StopSignalled);
    // The parameters stay while the procedure runs: destroying the thread waits for it.
    std::thread releaser([] {
        // The pause gives the reset below time to begin waiting before the procedure is released.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        releaseStubborn.store(true);
    });
    // This blocks until the procedure returns, so the release has to come from another thread.
    thread.reset();
    releaser.join();
    EXPECT_EQ(deleted.load(), 1);
}

TEST(Thread, AProcedureThatThrowsJustEnds) {
    Thread thread("thrower", throwsAtOnce, {});
    thread.start();
    // An exception in the procedure ends in the same Finished state as a normal return.
    EXPECT_TRUE(waitForState(thread, Thread::Finished));
    Thread quick("quick", endsAtOnce, {});
    quick.start();
    EXPECT_TRUE(waitForState(quick, Thread::Finished));
}

TEST(Thread, DestroyingARunningThreadStopsItAndDeletesTheParameters) {
    std::atomic<int> deleted{0};
    {
        Thread::Parameters parameters;
        parameters.push_back(std::make_unique<CountedParameter>(deleted));
        parameters.push_back(std::make_unique<CountedParameter>(deleted));
        Thread thread("worker", cooperative, std::move(parameters));
        EXPECT_EQ(thread.getParameters().size(), 2u);
        thread.start();
    }
    // The inner scope has destroyed the thread without any call to stop, so both parameters must
    // be gone by now.
    EXPECT_EQ(deleted.load(), 2);
}

TEST(ThreadRunner, NumbersFollowOneProcessWideCounter) {
    ThreadRunner first, second;
    // The two runners take turns, so numbers counted per runner would not give a, a + 1, a + 2.
    // Only differences are checked, since other tests in the process may already have drawn
    // numbers.
    const int a = first.createThread("a", cooperative, {});
    const int b = second.createThread("b", cooperative, {});
    const int c = first.createThread("c", cooperative, {});
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(first.getThread(a).getName(), "a");
    EXPECT_EQ(first.getThread(a).getRunner(), &first);
    EXPECT_EQ(first.getThread(a).getState(), Thread::Defined);
}

TEST(ThreadRunner, UnknownNumbersAndNullParametersAreErrors) {
    ThreadRunner runner;
    try {
        runner.getThread(4711);
        FAIL() << "found a thread";
    } catch (const ThreadRunner::Thread_NotFound& error) {
        EXPECT_EQ(error.getMessage(false), " Trying to access thread 4711, but that thread does not exist");
    }
    try {
        runner.start(4711);
        FAIL() << "started a thread";
    } catch (const ThreadRunner::Start_FailedToStart& error) {
        // The runner wraps the lookup failure: the outer error names the failed operation, the
        // nested one the cause. getThread above throws Thread_NotFound directly.
        ASSERT_EQ(error.getNested().size(), 1u);
        EXPECT_EQ(error.getNested()[0].getClassName(), "Thread_NotFound");
        EXPECT_EQ(error.getMessage(true), "Start_FailedToStart:\nThread_NotFound: Trying to access thread "
                                          "4711, but that thread does not exist");
        EXPECT_NE(error.getSources().find("file=\"ThreadRunner.cpp\""), std::string::npos);
    }
    EXPECT_THROW(runner.stop(4711), ThreadRunner::Stop_FailedToStop);
    EXPECT_THROW(runner.kill(4711), ThreadRunner::Kill_FailedToKill);

    std::atomic<int> deleted{0};
    Thread::Parameters parameters;
    parameters.push_back(std::make_unique<CountedParameter>(deleted));
    parameters.push_back(nullptr);
    try {
        runner.createThread("x", cooperative, std::move(parameters));
        FAIL() << "accepted a null parameter";
    } catch (const ThreadRunner::CreateThread_NullParameter& error) {
        EXPECT_EQ(error.getMessage(false), " One or more of the parameters was NULL");
    }
    // The refused call still took ownership, so the one real parameter is deleted although no
    // thread was created.
    EXPECT_EQ(deleted.load(), 1);
}

TEST(ThreadRunner, RunsItsThreadsAndStopsThemWhenDestroyed) {
    std::atomic<int> deleted{0};
    {
        ThreadRunner runner;
        Thread::Parameters parameters;
        parameters.push_back(std::make_unique<CountedParameter>(deleted));
        const int running = runner.createThread("running", cooperative, std::move(parameters));
        const int signalled = runner.createThread("signalled", cooperative, {});
        const int killed = runner.createThread("killed", cooperative, {});
        // At destruction the runner holds threads that are running, signalled to stop, killed and
        // never started, and must cope with all four.
        runner.createThread("never started", cooperative, {});
        runner.start(running);
        runner.start(signalled);
        runner.start(killed);
        EXPECT_THROW(runner.start(running), ThreadRunner::Start_FailedToStart);
        runner.kill(killed);
        EXPECT_EQ(runner.getThread(killed).getState(), Thread::Killed);
        runner.stop(signalled);
        EXPECT_TRUE(runner.getThread(running).isRunning());
    }
    // Only the thread named "running" was given a parameter, hence one deletion.
    EXPECT_EQ(deleted.load(), 1);
}

} // namespace
