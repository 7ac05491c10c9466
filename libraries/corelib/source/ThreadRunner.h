#pragma once
// A table of threads by number. The runner owns its threads from createThread until it
// is destroyed, when it makes every one of them undefined (stopping those that run) and
// deletes them. Thread numbers come from one process-wide counter starting at 1.

#include "Exception.h"
#include "Thread.h"
#include "ThreadLock.h"
#include "Throws.h"

#include <map>
#include <memory>
#include <string>

namespace ZarvelCorelib {

class ThreadRunner : public virtual Throws {
public:
    ZARVEL_ERROR_CLASS(CreateThread_NullParameter);
    ZARVEL_ERROR_CLASS(CreateThread_OutOfMemory);
    ZARVEL_ERROR_CLASS(Thread_NotFound);
    ZARVEL_ERROR_CLASS(Start_FailedToStart);
    ZARVEL_ERROR_CLASS(Stop_FailedToStop);
    ZARVEL_ERROR_CLASS(Kill_FailedToKill);

    ThreadRunner();
    ~ThreadRunner() override;
    ThreadRunner(const ThreadRunner&) = delete;
    ThreadRunner& operator=(const ThreadRunner&) = delete;

    // Makes a thread (not started) and returns its number.
    int createThread(const std::string& name, Thread::Procedure procedure, Thread::Parameters parameters);
    // Thread_NotFound when no thread has that number.
    Thread& getThread(int number);
    // Start, stop or kill the thread of that number; every error comes wrapped in the
    // runner's error class of the operation.
    void start(int number);
    void stop(int number);
    void kill(int number);

private:
    std::map<int, std::unique_ptr<Thread>> threads_;
    ThreadLock lock_;
};

} // namespace ZarvelCorelib
